/*
 * Checks conversion between 32-bit ARGB values and the packed bytes of each pixel format through
 * fromArgb and toArgb. It also checks the row, level and mip-count size helpers, the resize
 * filters, and mip-chain generation.
 */
#include "support/image_builders.h"

using namespace image_test;

// Each case lists only values the format stores without loss, so fromArgb followed by toArgb must
// return them bit for bit. The level is n texels wide and one high, and its pitch equals n times
// bytesPerPixel, so no row padding is added.
TEST(PixelFormats, ExactValuesSurviveEveryUncompressedFormat) {
    struct Case {
        Format format;
        std::vector<std::uint32_t> pixels;  // values the format holds exactly
        std::uint32_t bytesPerPixel;
    };
    Case const cases[] = {
        {format::A8R8G8B8, {0x12345678, 0x00ffffff}, 4},
        {format::X8R8G8B8, {0xff345678, 0xff000000}, 4},
        {format::R8G8B8, {0xff345678, 0xffffffff}, 3},
        {format::A8B8G8R8, {0x12345678, 0x80ff0000}, 4},
        {format::R5G6B5, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xff84c284}, 2},
        {format::A1R5G5B5, {0x00ff0000, 0xff0000ff}, 2},
        {format::X1R5G5B5, {0xff840000, 0xffffffff}, 2},
        {format::A4R4G4B4, {0x1122ff00, 0xffeeddcc}, 2},
        {format::R3G3B2, {0xffff0000, 0xff2449aa}, 1},
        {format::A8R3G3B2, {0x7f00ff55, 0x00ffffff}, 2},
        {format::A2R10G10B10, {0xffff0000, 0x55ffffff}, 4},
        {format::A2B10G10R10, {0xaa00ff00, 0x00000000}, 4},
        {format::A16B16G16R16, {0x12345678, 0xff00ff00}, 8},
        {format::L8, {0xff000000, 0xff7f7f7f, 0xffffffff}, 1},
        {format::A8L8, {0x40c0c0c0, 0xff000000}, 2},
        {format::A4L4, {0x11eeeeee, 0xff000000}, 1},
        {format::L16, {0xff121212, 0xffababab}, 2},
        {format::A8, {0x12000000, 0xff000000}, 1},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.format);
        std::uint32_t const n = static_cast<std::uint32_t>(c.pixels.size());
        Level const level = fromArgb(c.format, c.pixels.data(), n, 1);
        EXPECT_EQ(level.pitch, n * c.bytesPerPixel);
        EXPECT_EQ(level.bytes.size(), n * c.bytesPerPixel);
        EXPECT_EQ(toArgb(c.format, level), c.pixels);
    }
}

TEST(PixelFormats, KnownBytesOfCommonLayouts) {
    std::uint32_t const red = 0xffff0000, halfBlue = 0x800000ff;
    // 0xf800 is full red in 5-6-5, written low byte first. A8R8G8B8 is stored the same way, so
    // blue comes first and alpha last.
    EXPECT_EQ(fromArgb(format::R5G6B5, &red, 1, 1).bytes, (std::vector<std::uint8_t>{0x00, 0xf8}));
    EXPECT_EQ(fromArgb(format::A8R8G8B8, &halfBlue, 1, 1).bytes, (std::vector<std::uint8_t>{0xff, 0, 0, 0x80}));
    // The unused byte of X8R8G8B8 is written as ones.
    EXPECT_EQ(fromArgb(format::X8R8G8B8, &halfBlue, 1, 1).bytes, (std::vector<std::uint8_t>{0xff, 0, 0, 0xff}));
    // Alpha 0x80 sets the single alpha bit and blue 0xff becomes 0x1f, giving 0x801f, which is
    // stored as 1f 80.
    EXPECT_EQ(fromArgb(format::A1R5G5B5, &halfBlue, 1, 1).bytes, (std::vector<std::uint8_t>{0x1f, 0x80}));
    // Luminance weighs green most.
    std::uint32_t const green = 0xff00ff00;
    // 149 of 255 is about 0.58 of full green.
    EXPECT_EQ(fromArgb(format::L8, &green, 1, 1).bytes, (std::vector<std::uint8_t>{149}));
}

// Block formats count in 4 x 4 blocks of 8 bytes (DXT1) or 16 bytes (DXT3, DXT5). Width 1 still
// takes one block, and width 13 takes 4 blocks of 16 = 64 bytes and 4 block rows. An 8 x 8 DXT3
// level is 2 x 2 blocks = 64 bytes. fullMipCount halves the larger side down to 1: 256 gives 9
// levels, and 12 gives 12, 6, 3, 1. An unknown FourCC has no size and throws.
TEST(PixelFormats, SizesOfLevels) {
    EXPECT_EQ(rowPitch(format::DXT1, 1), 8u);
    EXPECT_EQ(rowPitch(format::DXT5, 13), 64u);
    EXPECT_EQ(rowCount(format::DXT5, 13), 4u);
    EXPECT_EQ(rowCount(format::DXT5, 2), 1u);
    EXPECT_EQ(levelSize(format::DXT3, 8, 8), 64u);
    EXPECT_EQ(rowPitch(format::R8G8B8, 5), 15u);
    EXPECT_EQ(fullMipCount(256, 1), 9u);
    EXPECT_EQ(fullMipCount(1, 1), 1u);
    EXPECT_EQ(fullMipCount(12, 5), 4u);
    EXPECT_THROW(rowPitch(makeFourCC('A', 'B', 'C', 'D'), 4), ImageError);
}

// Box and Triangle average each 2 x 2 block. The black-and-white half gives (0 + 255 + 255 + 0) /
// 4 = 127.5, stored as 0x80, and the greys 0x10, 0x30, 0x50, 0x70 give 0x40. Point keeps one
// texel, here the lower-right one of each block.
TEST(Resampling, FiltersResizeAsNamed) {
    // 4 x 2: left half black and white, right half grey steps.
    std::vector<std::uint32_t> const pixels = {0xff000000, 0xffffffff, 0xff101010, 0xff303030,
                                               0xffffffff, 0xff000000, 0xff505050, 0xff707070};
    EXPECT_EQ(resize(pixels.data(), 4, 2, 2, 1, Filter::Box), (std::vector<std::uint32_t>{0xff808080, 0xff404040}));
    EXPECT_EQ(resize(pixels.data(), 4, 2, 2, 1, Filter::Triangle), (std::vector<std::uint32_t>{0xff808080, 0xff404040}));
    EXPECT_EQ(resize(pixels.data(), 4, 2, 2, 1, Filter::Point), (std::vector<std::uint32_t>{0xff000000, 0xff707070}));
    // No filter: the picture keeps its size in the top-left corner, the rest is zero; a smaller target crops.
    EXPECT_EQ(resize(pixels.data(), 4, 2, 5, 3, Filter::None),
              (std::vector<std::uint32_t>{0xff000000, 0xffffffff, 0xff101010, 0xff303030, 0, 0xffffffff, 0xff000000,
                                          0xff505050, 0xff707070, 0, 0, 0, 0, 0, 0}));
    // A 1 x 1 target keeps only the top-left texel.
    EXPECT_EQ(resize(pixels.data(), 4, 2, 1, 1, Filter::None), std::vector<std::uint32_t>{0xff000000});
    // Enlarging repeats texels.
    std::uint32_t const two[] = {0x11111111, 0x22222222};
    EXPECT_EQ(resize(two, 2, 1, 4, 1, Filter::Box),
              (std::vector<std::uint32_t>{0x11111111, 0x11111111, 0x22222222, 0x22222222}));
}

// generateMips with 0 builds the whole chain: 4 x 2, 2 x 1, 1 x 1. Level 1 averages each 2 x 2
// half on its own. Level 2 averages all four channels alike, so opaque black and transparent white
// give 0x80 in alpha and in each colour.
TEST(Resampling, MipChainsAverageDownToOneTexel) {
    Image image = singleLevelOf(format::A8R8G8B8,
                                {0xff000000, 0xff000000, 0x00ffffff, 0x00ffffff,  //
                                 0xff000000, 0xff000000, 0x00ffffff, 0x00ffffff},
                                4, 2);
    generateMips(image, 0);
    ASSERT_EQ(image.levelCount, 3u);
    EXPECT_EQ(toArgb(image.format, image.level(0, 1)), (std::vector<std::uint32_t>{0xff000000, 0x00ffffff}));
    EXPECT_EQ(toArgb(image.format, image.level(0, 2)), std::vector<std::uint32_t>{0x80808080});
    EXPECT_EQ(image.level(0, 2).width, 1u);
    EXPECT_EQ(image.level(0, 2).height, 1u);

    // A limited count stops early; level 0 stays as it was.
    Image limited = singleLevelOf(format::R5G6B5, pattern(16, 16, true), 16, 16);
    std::vector<std::uint8_t> const top = limited.levels[0].bytes;
    generateMips(limited, 2);
    EXPECT_EQ(limited.levelCount, 2u);
    EXPECT_EQ(limited.levels.size(), 2u);
    EXPECT_EQ(limited.levels[0].bytes, top);
    EXPECT_EQ(limited.levels[1].width, 8u);
}
