// Bad and hostile files end in an Error, never a crash, an over-read, a hang
// or an allocation sized by a count the file made up.
#include "support/xfile_fixtures.h"

#include <gtest/gtest.h>

using namespace platform::xfile;
using namespace xfixture;

namespace {

// One hostile input: a label for failure messages, the file bytes, and the ErrorKind its parse
// must throw.
struct Case {
    char const * what;
    Bytes file;
    ErrorKind kind;
};

// Puts body after a text-format header that declares 32-bit floats, so each text case only spells
// out its body.
Bytes text(std::string const & body) { return withHeader("txt ", "0032", bytesOf(body)); }

// Writes each value in words through putWord, appends tail unchanged, and puts the result after a
// binary-format header with 32-bit floats; the binary cases build their token streams by hand with
// it.
Bytes binary(std::initializer_list<unsigned> words, Bytes tail = {}) {
    Bytes body;
    for (unsigned w : words) putWord(body, w);
    body.insert(body.end(), tail.begin(), tail.end());
    return withHeader("bin ", "0032", body);
}

// Packs the values one after another through putDword, for use as the tail of a binary case.
Bytes dwords(std::initializer_list<uint32_t> values) {
    Bytes b;
    for (uint32_t v : values) putDword(b, v);
    return b;
}

// Opens depth frames and then closes them all, so the text is balanced and only its depth can be
// at fault; depth 2 gives "Frame {Frame {}}".
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "Frame {";
    for (int i = 0; i < depth; ++i) s += "}";
    return s;
}

// Templates of templates that hold nothing: the element loops must stay bounded.
std::string emptyElementsTower() {
    // Z's array has zero elements, so a Z reads no input. W holds 1000 X, each X holds 1000 Y, and
    // each Y holds 1000 Z: a billion elements that consume nothing. The expected BadArraySize
    // means the element count has to be bounded before any looping.
    std::string s = "template Z { <0A000000-0000-0000-0000-000000000001> array DWORD none[0]; }\n"
                    "template Y { <0A000000-0000-0000-0000-000000000002> array Z z[1000]; }\n"
                    "template X { <0A000000-0000-0000-0000-000000000003> array Y y[1000]; }\n"
                    "template W { <0A000000-0000-0000-0000-000000000004> array X x[1000]; }\n";
    // Room enough after the object for the size checks, not for a billion loops.
    return s + "W { }" + std::string(20000, ' ');
}

// Declares length templates: T0 holds a DWORD and each later Ti holds one T(i-1), so the last one
// nests length levels deep. No object uses them, so the Parse error expected for length 200 has to
// come from the declarations alone.
std::string templateChain(int length) {
    std::string s = "template T0 { <0B000000-0000-0000-0000-000000000000> DWORD v; }\n";
    for (int i = 1; i < length; ++i) {
        char guid[40];
        // Pads i to twelve digits to give each template its own GUID; for example, i = 7 gives
        // 0B000000-0000-0000-0000-000000000007.
        std::snprintf(guid, sizeof guid, "0B000000-0000-0000-0000-%012d", i);
        s += "template T" + std::to_string(i) + " { <" + guid + "> T" + std::to_string(i - 1) + " inner; }\n";
    }
    return s;
}

// Header cases come first, then text bodies, then binary bodies. Each case breaks a valid file in
// one way, so the expected kind pins down which check has to fire.
std::vector<Case> cases() {
    return {
        {"empty file", {}, ErrorKind::BadFileType},
        {"header cut short", bytesOf("xof 0303txt"), ErrorKind::BadFileType},
        {"wrong magic", bytesOf("xog 0303txt 0032"), ErrorKind::BadFileType},
        {"unknown format", bytesOf("xof 0303abc 0032"), ErrorKind::BadFileType},
        {"unknown version", bytesOf("xof 0203txt 0032"), ErrorKind::BadFileVersion},
        {"unknown float size", bytesOf("xof 0303txt 0016"), ErrorKind::BadFloatSize},

        {"unterminated string", text("TextureFilename { \"abc"), ErrorKind::Parse},
        {"malformed GUID", text("Frame A { <1234-5678> }"), ErrorKind::Parse},
        {"stray character", text("Frame A { @ }"), ErrorKind::Parse},
        {"unknown template", text("Monster A { }"), ErrorKind::UnknownTemplate},
        {"missing data", text("Vector { 1.0; 2.0; }"), ErrorKind::Parse},
        {"too much data", text("Vector { 1.0; 2.0; 3.0; 4.0; }"), ErrorKind::Parse},
        {"string for a number", text("Vector { \"one\"; 2.0; 3.0; }"), ErrorKind::Parse},
        {"fraction for an integer", text("MeshFace { 1.5; }"), ErrorKind::Parse},
        {"integer out of range", text("MeshFace { 99999999999; }"), ErrorKind::Parse},
        {"file ends inside an object", text("Frame A { Frame B { }"), ErrorKind::Parse},
        {"huge array count", text("Mesh { 4000000000; 1.0; }"), ErrorKind::BadArraySize},
        {"huge array count of empty elements", text("template E { <0C000000-0000-0000-0000-000000000001> array DWORD a[0]; }"
                                                    "template F { <0C000000-0000-0000-0000-000000000002> DWORD n; array E e[n]; }"
                                                    "F { 4000000000; }"),
         ErrorKind::BadArraySize},
        {"billion empty elements", text(emptyElementsTower()), ErrorKind::BadArraySize},
        {"objects nested without end", text(nested(100000)), ErrorKind::Parse},
        {"templates nested without end", text(templateChain(200)), ErrorKind::Parse},
        {"template without GUID", text("template A { DWORD a; }"), ErrorKind::Parse},
        {"unsupported member type", text("template U { <0D000000-0000-0000-0000-000000000001> UNICODE u; } U { \"x\"; }"),
         ErrorKind::Parse},

        {"name longer than the file", binary({1}, dwords({0xFFFFFFF0u})), ErrorKind::Parse},
        {"string longer than the file", binary({1}, Bytes{4, 0, 0, 0, 'M', 'e', 's', 'h', 10, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0x7F}),
         ErrorKind::Parse},
        {"integer list longer than the file", binary({1}, Bytes{4, 0, 0, 0, 'M', 'e', 's', 'h', 10, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0x3F}),
         ErrorKind::Parse},
        {"float list longer than the file", binary({1}, Bytes{6, 0, 0, 0, 'V', 'e', 'c', 't', 'o', 'r', 10, 0, 7, 0, 3, 0, 0, 0, 0, 0}),
         ErrorKind::Parse},
        {"GUID cut short", binary({5}, Bytes{1, 2, 3}), ErrorKind::Parse},
        {"half a token", withHeader("bin ", "0032", Bytes{1}), ErrorKind::Parse},
        {"unknown token", binary({99}), ErrorKind::Parse},
        {"array count beyond the lists", binary({1}, Bytes{4, 0, 0, 0, 'M', 'e', 's', 'h', 10, 0, 6, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 11, 0}),
         ErrorKind::BadArraySize},
    };
}

// A case that parses without throwing is reported as accepted. A thrown Error must carry the
// listed kind, and its message is printed with the label.
TEST(XFileHostile, BadFilesFailWithTheirErrorKind) {
    for (Case const & c : cases()) {
        try {
            parse(c.file.data(), c.file.size(), standardTemplates());
            ADD_FAILURE() << c.what << " was accepted";
        } catch (Error const & e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
        }
    }
}

// Parses every prefix of four encodings of one small model. Each prefix must end in Error, so no
// cut point may crash the parser or make it read past the buffer.
TEST(XFileHostile, EveryTruncationOfAGoodFileFailsCleanly) {
    // Ends at its last brace, so that every shorter prefix is incomplete.
    std::string const body = R"(Frame Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }
 Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "a.png"; } } }
 }
})";
    // The same model as plain text, as binary tokens, and as each of those two compressed.
    Bytes forms[] = {text(body), withHeader("bin ", "0032", encodeBinaryBody(body)), compress("tzip", "0032", bytesOf(body)),
                     compress("bzip", "0032", encodeBinaryBody(body))};
    for (Bytes const & full : forms) {
        ASSERT_NO_THROW(parse(full.data(), full.size(), standardTemplates()));
        // Bytes 8 to 11 hold the format, so byte 9 is 'x' for "txt ", 'i' for "bin " and 'z' for
        // both compressed formats.
        bool compressed = full[9] == 'z';  // "tzip", "bzip"
        // Cut to an exact-size heap copy, so reading one byte too far shows up.
        for (size_t n = 0; n < full.size(); ++n) {
            // The n-byte block holds only the prefix. For n = 0 one byte is still allocated so the
            // pointer is valid, while parse is told the size is 0.
            std::unique_ptr<unsigned char[]> cut(new unsigned char[n ? n : 1]);
            std::memcpy(cut.get(), full.data(), n);
            // Only the uncompressed forms accept 16 bytes. A compressed header alone is still
            // incomplete, so it falls through to the throw check.
            if (n == 16 && !compressed) {
                // A bare header is an empty file.
                EXPECT_TRUE(parse(cut.get(), n, standardTemplates())->roots().empty());
                continue;
            }
            // Every other prefix, the empty one included, must throw; n is printed to show where
            // the cut was.
            EXPECT_THROW(parse(cut.get(), n, standardTemplates()), Error) << n;
        }
    }
}

}  // namespace
