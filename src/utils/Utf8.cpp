/*
 * Decodes and encodes one UTF-8 code point at a time and accepts lead bytes for sequences of up to
 * six bytes. decode takes the length and the payload bits from the lead byte, checks that the
 * whole sequence fits before end, then shifts in six bits per continuation byte. encode uses the
 * same length ranges in reverse.
 */
#include "utils/Utf8.h"

namespace utf8 {

DecodeResult decode(char const *& pos, char const * end, std::uint32_t & codePoint) {
    if (pos >= end) return DecodeResult::CutShort;
    std::uint32_t const lead = static_cast<unsigned char>(*pos);
    int length;
    std::uint32_t cp;
    if (lead < 0x80) {
        length = 1;
        cp = lead;
    } else if (lead < 0xC0) {
        return DecodeResult::BadLeadByte;
    } else if (lead < 0xE0) {
        length = 2;
        cp = lead & 0x3F;
    } else if (lead < 0xF0) {
        length = 3;
        cp = lead & 0x1F;
    } else if (lead < 0xF8) {
        length = 4;
        cp = lead & 0x0F;
    } else if (lead < 0xFC) {
        length = 5;
        cp = lead & 0x07;
    } else if (lead < 0xFE) {
        length = 6;
        cp = lead & 0x03;
    } else {
        return DecodeResult::BadLeadByte;
    }
    // This check comes before any continuation byte is read, so pos and codePoint stay untouched
    // on failure.
    if (end - pos < length) return DecodeResult::CutShort;
    // Example: 0xC3 0xA9 gives (0xC3 & 0x3F = 0x03) << 6 | (0xA9 & 0x7F = 0x29) = 0xE9, and encode
    // turns 0xE9 back into 0xC3, 0xA9.
    for (int i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(pos[i]) & 0x7F);
    pos += length;
    codePoint = cp;
    return DecodeResult::Ok;
}

void encode(std::uint32_t cp, std::string & out) {
    auto continuation = [&out](std::uint32_t bits) { out += static_cast<char>(0x80 | (bits & 0x3F)); };
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        continuation(cp);
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        continuation(cp >> 6);
        continuation(cp);
    } else if (cp < 0x200000) {
        out += static_cast<char>(0xF0 | ((cp >> 18) & 0x3F));
        continuation(cp >> 12);
        continuation(cp >> 6);
        continuation(cp);
    } else if (cp < 0x4000000) {
        out += static_cast<char>(0xF8 | (cp >> 24));
        continuation(cp >> 18);
        continuation(cp >> 12);
        continuation(cp >> 6);
        continuation(cp);
    } else {
        out += static_cast<char>(0xFC | (cp >> 30));
        continuation(cp >> 24);
        continuation(cp >> 18);
        continuation(cp >> 12);
        continuation(cp >> 6);
        continuation(cp);
    }
}

}  // namespace utf8
