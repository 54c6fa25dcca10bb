// The compressed forms, made with zlib: text ("tzip") and binary ("bzip").
#include "support/xfile_fixtures.h"

#include <gtest/gtest.h>

using namespace platform::xfile;
using namespace xfixture;

namespace {

// A mesh big enough to span several 32 KB blocks, so later blocks lean on the history of earlier ones.
std::string bigMesh(int side) {
    // Builds a text mesh of side × side grid vertices, each written as x;y + 0.5;0, with commas
    // between them and ';;' after the last. It then adds (side - 1)² four-sided faces, so side 60
    // gives 3600 vertices and 3481 faces.
    std::string s = "Frame Scene {\n Mesh Grid {\n  " + std::to_string(side * side) + ";\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            s += "  " + std::to_string(x) + ".000000;" + std::to_string(y) + ".500000;0.000000;" +
                 ((x == side - 1 && y == side - 1) ? ";\n" : ",\n");
    int faces = (side - 1) * (side - 1);
    s += "  " + std::to_string(faces) + ";\n";
    int n = 0;
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // a is the face's corner at (x, y). The face runs a, a + 1, a + side + 1, a + side,
            // once round one grid square.
            int a = y * side + x;
            s += "  4;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + side + 1) + "," +
                 std::to_string(a + side) + ";" + (++n == faces ? ";\n" : ",\n");
        }
    // Closes the mesh and then the frame.
    return s + " }\n}\n";
}

// Wraps the same body as an uncompressed file, text as it is or binary through encodeBinaryBody,
// with "0032" in the header in both forms.
Bytes flat(bool binary, std::string const & body) {
    return binary ? withHeader("bin ", "0032", encodeBinaryBody(body)) : withHeader("txt ", "0032", bytesOf(body));
}

// Compresses the body in pieces of blockSize bytes under the matching compressed format name.
Bytes packed(bool binary, std::string const & body, size_t blockSize = 32768) {
    return binary ? compress("bzip", "0032", encodeBinaryBody(body), blockSize) : compress("tzip", "0032", bytesOf(body), blockSize);
}

TEST(XFileCompressed, ReadsLikeTheUncompressedFile) {
    std::string body = bigMesh(60);
    for (bool binary : {false, true}) {
        Bytes plain = flat(binary, body);
        Bytes zipped = packed(binary, body);
        // The plain file must be larger than two blocks of 32768 bytes, or the test would not
        // cross block boundaries.
        ASSERT_GT(plain.size(), 2 * 32768u) << "the fixture must span blocks";
        auto a = parse(plain.data(), plain.size(), standardTemplates());
        auto b = parse(zipped.data(), zipped.size(), standardTemplates());
        EXPECT_TRUE(b->compressed());
        // The first root is the Scene frame and its first child is the Grid mesh. The compressed
        // and plain parses must give identical mesh data.
        Object const & meshA = *a->roots().at(0)->children.at(0).object;
        Object const & meshB = *b->roots().at(0)->children.at(0).object;
        EXPECT_EQ(meshA.data, meshB.data) << binary;
        DataReader r(meshB);
        // The mesh data begins with the vertex count, 60 × 60 = 3600.
        EXPECT_EQ(r.dword(), 3600u);
    }
}

TEST(XFileCompressed, SmallBlocksCarryTheHistoryAcross) {
    std::string body = bigMesh(12);
    // Blocks of 512 bytes split even this 144-vertex mesh into many blocks.
    Bytes zipped = packed(false, body, 512);
    auto doc = parse(zipped.data(), zipped.size(), standardTemplates());
    Bytes plain = flat(false, body);
    auto reference = parse(plain.data(), plain.size(), standardTemplates());
    EXPECT_EQ(doc->roots().at(0)->children.at(0).object->data, reference->roots().at(0)->children.at(0).object->data);
}

TEST(XFileCompressed, DamagedContainersFailAsCompressionErrors) {
    std::string body = bigMesh(8);
    Bytes good = packed(false, body);
    // Copies the valid file before changing it, so each case damages only its own copy.
    auto damaged = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Each case pairs a label with one damaged or truncated copy of the valid file, with faults
    // ranging from the header through the blocks to trailing bytes.
    struct Case {
        char const * what;
        Bytes file;
    } const cases[] = {
        {"no size", Bytes(good.begin(), good.begin() + 18)},
        {"total too small", damaged([](Bytes & b) { b[16] = 20; b[17] = b[18] = b[19] = 0; })},
        {"total too large", damaged([](Bytes & b) { b[19] = 0x10; })},
        {"block claims more than 32 KB", damaged([](Bytes & b) { b[20] = 0x01; b[21] = 0x90; })},
        {"block runs past the end", damaged([](Bytes & b) { b[22] = 0xFF; b[23] = 0x7F; })},
        {"missing signature", damaged([](Bytes & b) { b[24] = 'X'; })},
        {"garbage deflate data", damaged([](Bytes & b) { for (size_t i = 26; i < b.size(); ++i) b[i] = 0xFF; })},
        {"truncated block", Bytes(good.begin(), good.end() - 5)},
        {"trailing half header", damaged([](Bytes & b) { b.push_back(1); b.push_back(0); })},
    };
    // Each file must throw an Error of kind BadCompression. A parse that succeeds is reported as a
    // failure that names the case.
    for (Case const & c : cases) {
        try {
            parse(c.file.data(), c.file.size(), standardTemplates());
            ADD_FAILURE() << c.what << " was accepted";
        } catch (Error const & e) {
            EXPECT_EQ(e.kind(), ErrorKind::BadCompression) << c.what << ": " << e.what();
        }
    }
}

}  // namespace
