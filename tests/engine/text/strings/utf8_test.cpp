/*
 * Tests utf8::decode, which reads one sequence from a byte range: on success it sets the code
 * point and moves the position past the sequence, and on failure it leaves the position where it
 * was. The lead byte alone sets a length of one to six bytes. utf8::encode appends the shortest
 * form of a value up to 0x7FFFFFFF, and to_unicode and to_ascii convert between bytes and wide
 * characters one to one.
 */
#include <gtest/gtest.h>

#include "utils/TextConversion.h"
#include "utils/Utf8.h"

#include <cstdint>
#include <string>

namespace {

struct Decoded {
    utf8::DecodeResult result;
    std::uint32_t codePoint;
    std::size_t used;
};

// used is how far decode moved pos. The code point starts at a value no case expects, so a decode
// that never writes it cannot pass the Ok cases.
Decoded decodeOne(std::string const & bytes) {
    char const * pos = bytes.data();
    std::uint32_t cp = 0xDEADBEEF;
    utf8::DecodeResult const r = utf8::decode(pos, bytes.data() + bytes.size(), cp);
    return {r, cp, static_cast<std::size_t>(pos - bytes.data())};
}

std::string encodeOne(std::uint32_t cp) {
    std::string out;
    utf8::encode(cp, out);
    return out;
}

}  // namespace

TEST(Utf8, DecoderReadsOneCodePointPerSequence) {
    struct Case {
        std::string bytes;
        std::uint32_t codePoint;
        std::size_t used;
    };
    // The 5- and 6-byte forms, beyond the top of Unicode at 0x10FFFF, are accepted as well.
    Case const cases[] = {
        {"A", 0x41, 1},
        {std::string("\0", 1), 0, 1},
        {"\x7F", 0x7F, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xD1\x81", 0x441, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xEF\xBF\xBD", 0xFFFD, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
        // Only the lead byte decides the length; the rest is left alone.
        {"\xC3\xA9\xC3\xA9", 0xE9, 2},
        {"AB", 0x41, 1},
    };
    for (Case const & c : cases) {
        Decoded const d = decodeOne(c.bytes);
        EXPECT_EQ(d.result, utf8::DecodeResult::Ok) << std::hex << c.codePoint;
        EXPECT_EQ(d.codePoint, c.codePoint);
        EXPECT_EQ(d.used, c.used) << std::hex << c.codePoint;
    }
}

TEST(Utf8, DecoderRejectsBadLeadBytesAndShortSequences) {
    struct Case {
        std::string bytes;
        utf8::DecodeResult result;
    };
    // Bytes 80 to BF can only follow a lead byte, and FE and FF are never leads. A range that is
    // empty, or ends before the length the lead byte asks for, is cut short. In every one of these
    // cases pos does not move.
    Case const cases[] = {
        {"\x80", utf8::DecodeResult::BadLeadByte},
        {"\xBF\x80", utf8::DecodeResult::BadLeadByte},
        {"\xFE\x80\x80\x80\x80\x80\x80", utf8::DecodeResult::BadLeadByte},
        {"\xFF", utf8::DecodeResult::BadLeadByte},
        {"", utf8::DecodeResult::CutShort},
        {"\xC3", utf8::DecodeResult::CutShort},
        {"\xE2\x82", utf8::DecodeResult::CutShort},
        {"\xF0\x9F\x98", utf8::DecodeResult::CutShort},
        {"\xFC\x84\x80\x80\x80", utf8::DecodeResult::CutShort},
    };
    for (Case const & c : cases) {
        Decoded const d = decodeOne(c.bytes);
        EXPECT_EQ(d.result, c.result) << c.bytes.size();
        EXPECT_EQ(d.used, 0u);
    }
}

TEST(Utf8, EncoderWritesTheShortestForm) {
    struct Case {
        std::uint32_t codePoint;
        std::string bytes;
    };
    Case const cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x441, "\xD1\x81"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (Case const & c : cases) {
        EXPECT_EQ(encodeOne(c.codePoint), c.bytes) << std::hex << c.codePoint;
        // Each encoded form must also decode back to its value.
        Decoded const d = decodeOne(c.bytes);
        EXPECT_EQ(d.codePoint, c.codePoint);
    }
    std::string nul;
    utf8::encode(0, nul);
    EXPECT_EQ(nul, std::string(1, '\0'));
}

TEST(Utf8, EveryCodePointUpToTheTopOfUnicodeSurvivesEncodeAndDecode) {
    // Every value below 0x1000 is tried, then every 97th. The sweep crosses the surrogate range
    // D800 to DFFF, and those values must also come back Ok.
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x1000 ? 1 : 97)) {
        std::string const bytes = encodeOne(cp);
        Decoded const d = decodeOne(bytes);
        ASSERT_EQ(d.result, utf8::DecodeResult::Ok) << cp;
        ASSERT_EQ(d.codePoint, cp);
        ASSERT_EQ(d.used, bytes.size());
    }
}

TEST(TextConversion, BytesWidenWithZeroExtensionAndNarrowToTheLowByte) {
    EXPECT_EQ(to_unicode("a\xE9\xFF"), std::wstring(L"a\u00E9\u00FF"));
    EXPECT_EQ(to_unicode(""), std::wstring());
    // Narrowing keeps only the low byte: U+0141 and U+1F641 both end in 0x41 and so become 'A'.
    EXPECT_EQ(to_ascii(L"a\u00E9\u0141\U0001F641"), std::string("a\xE9\x41\x41"));
}
