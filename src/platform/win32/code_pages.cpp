// 8-bit and wide text: the 8-bit side is UTF-8.
#include "windows.h"
#include "win32/utf8.h"

#include <cstring>
#include <string>

namespace {

// CP_ACP is treated the same as CP_UTF8: the 8-bit side is UTF-8 for both.
bool knownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

template <class Char>
int deliver(std::basic_string<Char> const & text, Char * out, int size) {
    // A size of 0 asks for the needed count; nothing is written, and out may be null.
    if (size == 0) return static_cast<int>(text.size());
    if (!out || static_cast<size_t>(size) < text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // No terminator is added here. With a length of -1 the input's terminator was converted with
    // the rest, so it is already part of text.
    std::memcpy(out, text.data(), text.size() * sizeof(Char));
    return static_cast<int>(text.size());
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR wide, int wideSize) {
    if (!knownCodePage(codePage) || !text || length < -1 || length == 0 || wideSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 includes the terminating null, so the count returned includes it too.
    size_t const count = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    auto const * bytes = reinterpret_cast<unsigned char const *>(text);
    std::wstring out;
    for (size_t i = 0; i < count;) {
        uint32_t code;
        // decodeUtf8 returns the number of bytes it consumed. Each decoded code point becomes
        // exactly one wide character.
        i += platform::win32::decodeUtf8(bytes + i, count - i, &code);
        out.push_back(static_cast<wchar_t>(code));
    }
    return deliver(out, wide, wideSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int length, LPSTR text, int textSize, LPCSTR,
                        BOOL * usedDefaultChar) {
    if (!knownCodePage(codePage) || !wide || length < -1 || length == 0 || textSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    size_t count = 0;
    // As with MultiByteToWideChar, a length of -1 counts the terminator as well.
    if (length == -1) {
        while (wide[count]) ++count;
        ++count;
    } else {
        count = static_cast<size_t>(length);
    }
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = static_cast<uint32_t>(wide[i]);
        // What UTF-8 cannot hold becomes the replacement character.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        // Each wide character is encoded on its own, so the two halves of a surrogate pair each
        // become U+FFFD (EF BF BD). usedDefaultChar is never set to TRUE.
        platform::win32::appendUtf8(out, code);
    }
    return deliver(out, text, textSize);
}
