#pragma once
// UTF-8 codec of the text files: one code point at a time.
#include <cstdint>
#include <string>

namespace utf8 {

enum class DecodeResult {
    Ok,
    BadLeadByte,  // 0x80-0xBF, 0xFE or 0xFF
    CutShort,     // the sequence runs past the end
};

// Decodes the code point whose lead byte is at pos and moves pos past it.
// Continuation bytes are not checked; only their top bit is dropped. On
// failure pos is left where it was.
DecodeResult decode(char const *& pos, char const * end, std::uint32_t & codePoint);

// Appends the one- to six-byte form of the code point.
void encode(std::uint32_t codePoint, std::string & out);

}  // namespace utf8
