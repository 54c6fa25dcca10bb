/*
 * Converts text one unit for one unit: bytes zero-extend to wide characters, and wide characters
 * keep only their low byte, so 0x263A becomes 0x3A.
 */
#include "utils/TextConversion.h"

std::wstring to_unicode(std::string const & text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

std::string to_ascii(std::wstring const & text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) narrow += static_cast<char>(static_cast<unsigned char>(c & 0xFF));
    return narrow;
}
