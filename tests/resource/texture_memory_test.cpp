/*
 * Checks estimateTextureMemory against byte counts worked out by hand. Each mip level halves the
 * width and height, down to a floor of one. Compressed formats count whole 4x4 blocks, and formats
 * the estimate does not know give zero. A table of cases drives the first test, and the second
 * checks the per-texel size of each format.
 */
#include <gtest/gtest.h>

#include "engine/resource/TextureMemory.h"

namespace {

// Packs four characters into a DWORD with the first character in the lowest byte, which is how the
// DXT codes below are built.
constexpr DWORD fourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(a) | (static_cast<DWORD>(b) << 8) | (static_cast<DWORD>(c) << 16) |
           (static_cast<DWORD>(d) << 24);
}

// Direct3D format codes.
enum : DWORD {
    R8G8B8 = 20, A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23, A1R5G5B5 = 25, A4R4G4B4 = 26, R3G3B2 = 27, A8 = 28,
    A2B10G10R10 = 31, G16R16 = 34, A16B16G16R16 = 36, A8P8 = 40, P8 = 41, L8 = 50, A8L8 = 51, A4L4 = 52,
    V8U8 = 60, L6V5U5 = 61, X8L8V8U8 = 62, Q8W8V8U8 = 63, V16U16 = 64, A2W10V10U10 = 67,
    DXT1 = fourCC('D', 'X', 'T', '1'), DXT2 = fourCC('D', 'X', 'T', '2'), DXT3 = fourCC('D', 'X', 'T', '3'),
    DXT4 = fourCC('D', 'X', 'T', '4'), DXT5 = fourCC('D', 'X', 'T', '5'),
    R16F = 111, A32B32G32R32F = 116, D24S8 = 75,
};

}  // namespace

// For DXT1 at 16x16 over five levels, the 16x16, 8x8 and 4x4 levels give 16, 4 and 1 blocks, and
// the 2x2 and 1x1 levels still take one block each, so 23 blocks at 8 bytes. Levels past 1x1 keep
// counting as 1x1, so 40 levels on a 1x1 L8 texture give 40 bytes.
TEST(TextureMemory, EstimateSumsEveryLevelsBlocks) {
    struct Case {
        char const * what;
        DWORD format;
        UINT width, height;
        DWORD levels;
        unsigned bytes;
    } const cases[] = {
        {"32-bit, one level", A8R8G8B8, 256, 256, 1, 256 * 256 * 4},
        {"32-bit, full chain", X8R8G8B8, 4, 4, 3, (16 + 4 + 1) * 4},
        {"24-bit", R8G8B8, 8, 2, 1, 48},
        {"16-bit, non-square chain", R5G6B5, 8, 2, 4, (16 + 4 + 2 + 1) * 2},
        {"8-bit", L8, 10, 10, 1, 100},
        {"64-bit", A16B16G16R16, 2, 2, 2, (4 + 1) * 8},
        {"DXT1 rounds levels up to one block", DXT1, 16, 16, 5, (16 + 4 + 1 + 1 + 1) * 8},
        {"DXT5", DXT5, 8, 8, 1, 4 * 16},
        {"DXT below one block", DXT3, 2, 2, 1, 16},
        {"no levels", A8R8G8B8, 64, 64, 0, 0},
        {"unknown format", R16F, 64, 64, 1, 0},
        {"float formats are not counted", A32B32G32R32F, 64, 64, 7, 0},
        {"depth formats are not counted", D24S8, 64, 64, 1, 0},
        {"more levels than the size has", A8, 2, 2, 4, 4 + 1 + 1 + 1},
        {"absurd level count stays defined", L8, 1, 1, 40, 40},
    };
    for (Case const & c : cases)
        EXPECT_EQ(estimateTextureMemory(c.format, c.width, c.height, c.levels), c.bytes) << c.what;
}

TEST(TextureMemory, BytesPerTexelOfEachKnownFormat) {
    struct Case {
        DWORD format;
        unsigned bytesPerTexel;
    } const cases[] = {
        {R8G8B8, 3},   {A8R8G8B8, 4}, {X8R8G8B8, 4}, {A2B10G10R10, 4}, {G16R16, 4},    {X8L8V8U8, 4},
        {Q8W8V8U8, 4}, {V16U16, 4},   {A2W10V10U10, 4}, {A1R5G5B5, 2}, {A4R4G4B4, 2}, {A8P8, 2},
        {A8L8, 2},     {V8U8, 2},     {L6V5U5, 2},  {R3G3B2, 1},      {A8, 1},        {P8, 1},
        {A4L4, 1},     {A16B16G16R16, 8},
    };
    // A single 4x4 level holds 16 texels, so the total is 16 times the texel size.
    for (Case const & c : cases) EXPECT_EQ(estimateTextureMemory(c.format, 4, 4, 1), 16 * c.bytesPerTexel) << c.format;
    // An 8x4 level is two 4x4 blocks, at 16 bytes each here and 8 bytes each for DXT1.
    for (DWORD dxt : {DXT2, DXT3, DXT4, DXT5}) EXPECT_EQ(estimateTextureMemory(dxt, 8, 4, 1), 2u * 16u);
    EXPECT_EQ(estimateTextureMemory(DXT1, 8, 4, 1), 2u * 8u);
}
