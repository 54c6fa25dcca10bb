#include "support/image_builders.h"

using namespace image_test;

namespace {

Level blockLevel(Format f, std::vector<std::uint8_t> const & block, std::uint32_t side = 4) {
    Level level = makeLevel(f, side, side);
    level.bytes = block;
    return level;
}

// Texel i takes palette index i % 4: indices 0, 1, 2, 3 along each row.
std::uint8_t const rowsOf0123[] = {0xe4, 0xe4, 0xe4, 0xe4};

}  // namespace

TEST(DxtDecompression, FourColourDxt1BlockInterpolatesThirds) {
    // White over black: colours 0 and 1, then two thirds and one third of the way.
    std::vector<std::uint8_t> block = {0xff, 0xff, 0x00, 0x00};
    block.insert(block.end(), std::begin(rowsOf0123), std::end(rowsOf0123));
    std::vector<std::uint32_t> const texels = toArgb(format::DXT1, blockLevel(format::DXT1, block));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(texels[row * 4 + 0], 0xffffffffu);
        EXPECT_EQ(texels[row * 4 + 1], 0xff000000u);
        EXPECT_EQ(texels[row * 4 + 2], 0xffaaaaaau);
        EXPECT_EQ(texels[row * 4 + 3], 0xff555555u);
    }
}

TEST(DxtDecompression, ThreeColourDxt1BlockHasTransparentBlack) {
    // Colour 0 (blue, 0x001f) does not exceed colour 1 (red, 0xf800).
    std::vector<std::uint8_t> block = {0x1f, 0x00, 0x00, 0xf8};
    block.insert(block.end(), std::begin(rowsOf0123), std::end(rowsOf0123));
    std::vector<std::uint32_t> const texels = toArgb(format::DXT1, blockLevel(format::DXT1, block));
    EXPECT_EQ(texels[0], 0xff0000ffu);
    EXPECT_EQ(texels[1], 0xffff0000u);
    EXPECT_EQ(texels[2], 0xff800080u);  // the midpoint
    EXPECT_EQ(texels[3], 0x00000000u);
}

TEST(DxtDecompression, Dxt3CarriesExplicitFourBitAlpha) {
    // Alpha nibbles 0..15 in texel order, low nibble first; colour block all index 0 (green).
    std::vector<std::uint8_t> block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0xe0, 0x07, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<std::uint32_t> const texels = toArgb(format::DXT3, blockLevel(format::DXT3, block));
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(texels[i], ((i * 17) << 24) | 0x00ff00u) << i;
}

TEST(DxtDecompression, Dxt5InterpolatesAlphaInBothModes) {
    struct Case {
        std::uint8_t a0, a1;
        std::uint32_t expected[8];  // alpha of indices 0..7
    };
    Case const cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},  // eight values: sevenths
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},   // six values, then 0 and 255
    };
    for (Case const & c : cases) {
        // Indices 0..7 for texels 0..7, then 0 for the rest (3 bits each, little-endian).
        std::uint64_t bits = 0;
        for (std::uint64_t i = 0; i < 8; ++i) bits |= i << (3 * i);
        std::vector<std::uint8_t> block = {c.a0, c.a1};
        for (int i = 0; i < 6; ++i) block.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        block.insert(block.end(), {0x1f, 0x00, 0x1f, 0x00, 0, 0, 0, 0});  // blue
        std::vector<std::uint32_t> const texels = toArgb(format::DXT5, blockLevel(format::DXT5, block));
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(texels[i], (c.expected[i] << 24) | 0xffu) << int(c.a0) << " " << i;
        EXPECT_EQ(texels[15] >> 24, c.expected[0]);
    }
}

TEST(DxtDecompression, SmallLevelsTakeTheTopLeftOfTheirBlock) {
    // One DXT1 block; a 2 x 2 level shows texels (0,0), (1,0), (0,1), (1,1).
    std::vector<std::uint8_t> block = {0xff, 0xff, 0x00, 0x00, 0x04, 0x0e, 0, 0};  // rows: 0 1 0 0 / 2 3 0 0
    Level level = makeLevel(format::DXT1, 2, 2);
    ASSERT_EQ(level.bytes.size(), 8u);
    level.bytes = block;
    EXPECT_EQ(toArgb(format::DXT1, level), (std::vector<std::uint32_t>{0xffffffff, 0xff000000, 0xffaaaaaa, 0xff555555}));
}

TEST(DxtDecompression, ConvertingADxtImageDecompressesEveryLevel) {
    Image image;
    image.format = format::DXT1;
    image.width = 8;
    image.height = 4;
    image.levelCount = 2;
    std::vector<std::uint8_t> white = {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0};
    Level top = makeLevel(format::DXT1, 8, 4);
    top.bytes = white;
    top.bytes.insert(top.bytes.end(), white.begin(), white.end());
    Level small = makeLevel(format::DXT1, 4, 2);
    small.bytes = white;
    image.levels = {top, small};

    Image const argb = convert(image, format::A8R8G8B8);
    EXPECT_EQ(argb.format, format::A8R8G8B8);
    EXPECT_EQ(toArgb(argb.format, argb.levels[0]), std::vector<std::uint32_t>(32, 0xffffffff));
    EXPECT_EQ(toArgb(argb.format, argb.levels[1]), std::vector<std::uint32_t>(8, 0xffffffff));
}

TEST(DxtCompression, BlocksDecodeBackToTheirColours) {
    // Two colours that 5-6-5 holds exactly come back exactly, in every format.
    std::vector<std::uint32_t> twoColours(16);
    for (int i = 0; i < 16; ++i) twoColours[i] = (i % 3 == 0) ? 0xffffffff : 0xff000000;
    for (Format f : {format::DXT1, format::DXT3, format::DXT5}) {
        Level const level = fromArgb(f, twoColours.data(), 4, 4);
        EXPECT_EQ(level.bytes.size(), f == format::DXT1 ? 8u : 16u);
        EXPECT_EQ(toArgb(f, level), twoColours) << f;
    }

    // DXT1 keeps transparent texels transparent (three-colour blocks).
    std::vector<std::uint32_t> holes = twoColours;
    holes[5] = holes[10] = 0x00000000;
    EXPECT_EQ(toArgb(format::DXT1, fromArgb(format::DXT1, holes.data(), 4, 4)), holes);

    // DXT5 alpha ramps between the block's extremes; DXT3 keeps four bits.
    std::vector<std::uint32_t> ramp(16);
    for (std::uint32_t i = 0; i < 16; ++i) ramp[i] = ((i * 17) << 24) | 0x00ffffff;
    for (Format f : {format::DXT3, format::DXT5}) {
        std::vector<std::uint32_t> const back = toArgb(f, fromArgb(f, ramp.data(), 4, 4));
        for (std::uint32_t i = 0; i < 16; ++i) {
            EXPECT_EQ(back[i] & 0xffffff, 0xffffffu);
            EXPECT_NEAR(static_cast<int>(back[i] >> 24), static_cast<int>(i * 17), f == format::DXT3 ? 0 : 19);
        }
    }
}

TEST(DxtCompression, GradientsStayCloseAndSmallLevelsFit) {
    // Smooth 8 x 8 ramps along a line of colour, rising and falling together.
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            std::uint32_t const v = (x + y) * 8;
            pixels.push_back(0xff000000 | (v << 16) | ((200 - v) << 8) | (0x40 + v / 2));
        }
    std::vector<std::uint32_t> const back = toArgb(format::DXT1, fromArgb(format::DXT1, pixels.data(), 8, 8));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(static_cast<int>((back[i] >> (8 * c)) & 0xff), static_cast<int>((pixels[i] >> (8 * c)) & 0xff), 10);

    // A 2 x 1 level is one block; the padding repeats the edge.
    std::uint32_t const two[] = {0xffff0000, 0xff0000ff};
    Level const small = fromArgb(format::DXT5, two, 2, 1);
    EXPECT_EQ(small.bytes.size(), 16u);
    EXPECT_EQ(toArgb(format::DXT5, small), (std::vector<std::uint32_t>{0xffff0000, 0xff0000ff}));

    // Mip chains of compressed images are generated through the encoder.
    Image image = singleLevelOf(format::DXT1, std::vector<std::uint32_t>(64, 0xff00ff00), 8, 8);
    generateMips(image, 0);
    ASSERT_EQ(image.levelCount, 4u);
    EXPECT_EQ(toArgb(format::DXT1, image.levels[3]), std::vector<std::uint32_t>{0xff00ff00});
}
