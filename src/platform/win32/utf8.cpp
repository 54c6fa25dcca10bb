/*
 * Converts between UTF-8 strings and wide strings, holding one code point per wchar_t: widen steps
 * through the bytes with decodeUtf8, and narrow encodes each wchar_t on its own with appendUtf8.
 */
#include "win32/utf8.h"

#include <cstring>

namespace platform {
namespace win32 {

size_t decodeUtf8(unsigned char const * s, size_t available, uint32_t * code) {
    unsigned c = s[0];
    // Lead bytes 0xC2-0xDF take 1 continuation byte, 0xE0-0xEF take 2 and 0xF0-0xF7 take 3; ASCII,
    // stray continuations, 0xC0, 0xC1 and 0xF8 upward stand alone.
    size_t extra = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    *code = c;
    // A sequence cut short by the end of the data also gives its first byte alone.
    if (extra == 0 || extra >= available) return 1;
    uint32_t value = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    for (size_t k = 1; k <= extra; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 1;
        // Each continuation adds six bits: E2 82 AC gives 2, then 130, then 8364 (0x20AC), with
        // length 3.
        value = (value << 6) | (s[k] & 0x3F);
    }
    *code = value;
    return extra + 1;
}

void appendUtf8(std::string & out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::wstring widen(char const * text) {
    // UTF-8; a byte that is no part of a valid sequence stands for itself.
    std::wstring out;
    if (!text) return out;
    auto const * s = reinterpret_cast<unsigned char const *>(text);
    size_t length = std::strlen(text);
    // decodeUtf8 returns at least 1, so the loop always advances and stops at the terminator.
    for (size_t i = 0; i < length;) {
        uint32_t code;
        i += decodeUtf8(s + i, length - i, &code);
        out.push_back(static_cast<wchar_t>(code));
    }
    return out;
}

std::string narrow(std::wstring const & text) {
    std::string out;
    for (wchar_t wc : text) appendUtf8(out, static_cast<uint32_t>(wc));
    return out;
}

}  // namespace win32
}  // namespace platform
