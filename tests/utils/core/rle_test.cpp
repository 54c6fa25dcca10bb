/*
 * Checks a byte run-length coder: the free functions compress, decompress and elementAt work on
 * whole buffers, and CCompressedVector holds one buffer plus a flag saying whether it is packed.
 * Table cases pin the exact packed layout and check both directions. Truncated input and
 * out-of-range indexes must throw std::runtime_error. A seeded random round trip ties all three
 * functions together. The vector test walks one object from plain to packed and back to plain, so
 * its steps depend on running in order.
 */
#include <gtest/gtest.h>

#include "utils/RleCompression.h"

#include <functional>
#include <random>
#include <stdexcept>
#include <string>

using Bytes = std::vector<unsigned char>;
using namespace rle_compression;

namespace {

// Fails when f returns normally or when it throws a runtime_error with different text. Any other
// exception type escapes to the test framework, which also reports it.
void expectRuntimeError(std::function<void()> const & f, std::string const & message) {
    try {
        f();
        ADD_FAILURE() << "expected \"" << message << "\"";
    } catch (std::runtime_error const & e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

Bytes repeat(std::size_t n, unsigned char v) { return Bytes(n, v); }

Bytes concat(Bytes a, Bytes const & b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(Rle, CompressionWritesRunsLiteralsAndEscapes) {
    struct Case {
        char const * what;
        Bytes plain;
        Bytes packed;
    };
    // The cases show the packed form: 0x0F, a count of at most 255, then the value for a repeated
    // byte. Single bytes other than 0x0F stay literal, and a lone 0x0F becomes the run 0F 01 0F.
    // Worked case: 300 bytes split into 255 (0xFF) plus 45 (0x2D). Of 256 bytes, the one left over
    // goes out as a plain literal.
    Case const cases[] = {
        {"empty", {}, {}},
        {"one byte", {0x41}, {0x41}},
        {"single escape byte", {0x0F}, {0x0F, 0x01, 0x0F}},
        {"run of two", {0x41, 0x41, 0x42}, {0x0F, 0x02, 0x41, 0x42}},
        {"run of three", {0x41, 0x41, 0x41}, {0x0F, 0x03, 0x41}},
        {"literals", {0x41, 0x42, 0x41}, {0x41, 0x42, 0x41}},
        {"run of escape bytes", {0x0F, 0x0F}, {0x0F, 0x02, 0x0F}},
        {"escape among literals", {0x01, 0x0F, 0x02}, {0x01, 0x0F, 0x01, 0x0F, 0x02}},
        {"run split at 255", repeat(300, 0x41), {0x0F, 0xFF, 0x41, 0x0F, 0x2D, 0x41}},
        {"one left over after 255", repeat(256, 0x00), {0x0F, 0xFF, 0x00, 0x00}},
        {"510 is two full runs", repeat(510, 0x07), {0x0F, 0xFF, 0x07, 0x0F, 0xFF, 0x07}},
    };
    for (Case const & c : cases) {
        EXPECT_EQ(compress(c.plain), c.packed) << c.what;
        EXPECT_EQ(decompress(c.packed), c.plain) << c.what;
    }
}

TEST(Rle, DecompressionOfTruncatedRunsFails) {
    // Each buffer ends inside an escape sequence, missing either its count or its value.
    Bytes const truncated[] = {{0x0F}, {0x0F, 0x03}, {0x41, 0x42, 0x0F}, {0x0F, 0x02, 0x41, 0x0F, 0x02}};
    for (Bytes const & data : truncated) {
        EXPECT_THROW(decompress(data), std::runtime_error);
        // Positions before the cut are still readable; the cut itself is not.
        EXPECT_THROW(elementAt(data, 1000), std::runtime_error);
    }
    EXPECT_EQ(elementAt(Bytes{0x41, 0x0F, 0x02}, 0), 0x41);
    // A count of zero yields no bytes, so only the trailing literal 0x42 comes out.
    EXPECT_EQ(decompress(Bytes{0x0F, 0x00, 0x41, 0x42}), Bytes{0x42});
}

TEST(Rle, ElementAtWalksRunsAndLiterals) {
    // Unpacks to three 0x41 followed by 0x42, so indexes 0 to 3 are valid and 4 is the first out
    // of range.
    Bytes const packed = {0x0F, 0x03, 0x41, 0x42};
    EXPECT_EQ(elementAt(packed, 0), 0x41);
    EXPECT_EQ(elementAt(packed, 2), 0x41);
    EXPECT_EQ(elementAt(packed, 3), 0x42);
    expectRuntimeError([&] { elementAt(packed, 4); }, "Index out of bounds");
    expectRuntimeError([] { elementAt(Bytes{}, 0); }, "Index out of bounds");
}

TEST(Rle, RandomDataSurvivesTheRoundTrip) {
    // The fixed seed makes every round reproducible, so a failing case can be replayed.
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        Bytes plain;
        std::size_t const pieces = rng() % 40;
        for (std::size_t p = 0; p < pieces; ++p) {
            // Runs of a few values (the escape byte among them), of any length.
            unsigned char const v = static_cast<unsigned char>(rng() % 4 == 0 ? 0x0F : rng() % 6);
            // Long runs of up to 599 bytes cross the 255 split. Short runs of 1 to 3 bytes
            // exercise the literal and run-of-two paths. A length of 0 adds nothing.
            plain = concat(plain, repeat(rng() % 3 == 0 ? rng() % 600 : 1 + rng() % 3, v));
        }
        Bytes const packed = compress(plain);
        ASSERT_EQ(decompress(packed), plain);
        // The step is 1 + size/50, so about fifty positions are sampled however long the buffer
        // is.
        for (std::size_t i = 0; i < plain.size(); i += 1 + plain.size() / 50) ASSERT_EQ(elementAt(packed, i), plain[i]);
        EXPECT_THROW(elementAt(packed, plain.size()), std::runtime_error);
    }
}

TEST(CompressedVector, StateChecksAndElementAccess) {
    // Ten 0x33, then the escape byte, then 0x44: twelve bytes, indexes 0 to 11.
    Bytes const plain = concat(repeat(10, 0x33), {0x0F, 0x44});
    CCompressedVector v(plain);
    EXPECT_EQ(v.getData(), plain);
    expectRuntimeError([&] { v.decompress(); }, "Attempt to decompress uncompressed data");
    expectRuntimeError([&] { v.getDecompressedData(); }, "Attempt to decompress uncompressed data");
    EXPECT_EQ(v.elementAt(10), 0x0F);
    // Writing through the reference is allowed while the data is not packed. This 0x45 shows up in
    // the packed form below.
    v.elementAtWritable(11) = 0x45;
    expectRuntimeError([&] { v.elementAt(12); }, "Index out of bounds");
    expectRuntimeError([&] { v.elementAtWritable(12); }, "Index out of bounds");

    v.compress();
    // Ten 0x33 pack to 0F 0A 33, the escape byte packs to 0F 01 0F, and 0x45 stays a literal.
    EXPECT_EQ(v.getData(), (Bytes{0x0F, 0x0A, 0x33, 0x0F, 0x01, 0x0F, 0x45}));
    expectRuntimeError([&] { v.compress(); }, "Attempt to compress compressed data");
    expectRuntimeError([&] { v.elementAtWritable(0); }, "Non const access to compressed array");
    EXPECT_EQ(v.elementAt(9), 0x33);
    EXPECT_EQ(v.elementAt(11), 0x45);
    expectRuntimeError([&] { v.elementAt(12); }, "Index out of bounds");
    EXPECT_EQ(v.getDecompressedData().size(), 12u);

    v.decompress();
    EXPECT_EQ(v.getData()[11], 0x45);
    EXPECT_EQ(v.getData().size(), 12u);

    // compress(data) stores new bytes; setData keeps the flag as it is.
    v.compress(Bytes{0x01, 0x01});
    EXPECT_EQ(v.getData(), (Bytes{0x0F, 0x02, 0x01}));
    v.setData(Bytes{0x0F, 0x05, 0x09});
    // This succeeds only on packed data, so it also shows that compress(data) left the vector
    // marked as packed.
    EXPECT_EQ(v.getDecompressedData(), repeat(5, 0x09));
    EXPECT_EQ(CCompressedVector().getData(), Bytes{});
}
