/*
 * Builds BMP files in memory from a BmpLayout and stored rows, then reads them back through read
 * and info. The tests check that both report the expected format and that the pixels expand to the
 * right ARGB values. Cases cover 24-bit rows stored bottom-up and top-down, 32-bit pixels without
 * masks, bit-field masks after a short header or inside a long one, and palettes of 8, 4 and 1
 * bits per pixel.
 */
#include "support/image_builders.h"

using namespace image_test;

namespace {

// Unless set, the layout has no compression and a 40-byte info header.
struct BmpLayout {
    std::int32_t width;
    std::int32_t height;  // negative: top-down
    std::uint32_t bits;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    std::vector<std::uint32_t> masks;    // r, g, b (, a)
};

// rows: stored rows, already padded, in file order.
std::vector<std::uint8_t> bmpFile(BmpLayout const & s, std::vector<std::vector<std::uint8_t>> const & rows) {
    // Compression 3 with a 40-byte header puts three masks (12 bytes) right after the header; a
    // longer header holds its masks inside it.
    std::uint32_t const extraMasks = (s.headerSize == 40 && s.compression == 3) ? 12 : 0;
    // Pixel data starts after the 14-byte file header, the info header, any trailing masks and the
    // palette. For example, a 40-byte header with four palette entries gives 14 + 40 + 0 + 16 =
    // 70.
    std::uint32_t const offset = 14 + s.headerSize + extraMasks + 4 * static_cast<std::uint32_t>(s.palette.size());
    Bytes b;
    b.u8('B').u8('M').u32(0).u32(0).u32(offset);
    b.u32(s.headerSize).u32(s.width).u32(s.height).u16(1).u16(s.bits).u32(s.compression);
    // Image size 0, 2835 pixels per metre on both axes, the palette size as the colours used, and
    // 0 important colours.
    b.u32(0).u32(2835).u32(2835).u32(static_cast<std::uint32_t>(s.palette.size())).u32(0);
    for (std::uint32_t m : s.masks) b.u32(m);
    // Pads with zeros up to the end of the header and any trailing masks. For a 108-byte header
    // holding four masks, 70 bytes are written, so 52 zeros reach 122.
    b.zeros(14 + s.headerSize + extraMasks - b.data.size());
    for (std::uint32_t c : s.palette) b.u32(c);
    for (auto const & row : rows) b.append(row);
    return b.data;
}

// read and info must agree on the format before the first level is expanded to ARGB.
std::vector<std::uint32_t> pixelsOf(std::vector<std::uint8_t> const & file, Format expected) {
    Image const image = read(file);
    EXPECT_EQ(image.format, expected);
    EXPECT_EQ(info(file).format, expected);
    return toArgb(image.format, image.levels.at(0));
}

}  // namespace

TEST(BmpReader, TwentyFourBitRowsInBothOrders) {
    // 3 x 2: top row red, green, blue; bottom row white, black, grey. Rows pad to 12 bytes.
    std::vector<std::uint8_t> const top = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> const bottom = {255, 255, 255, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0};
    std::vector<std::uint32_t> const expected = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff000000, 0xff808080};

    // A positive height stores the bottom row first, so the rows go bottom, top; a negative height
    // takes them top, bottom.
    EXPECT_EQ(pixelsOf(bmpFile({3, 2, 24, 0, 40, {}, {}}, {bottom, top}), format::R8G8B8), expected);
    EXPECT_EQ(pixelsOf(bmpFile({3, -2, 24, 0, 40, {}, {}}, {top, bottom}), format::R8G8B8), expected);
}

TEST(BmpReader, ThirtyTwoBitsWithoutFieldsIgnoreTheFourthByte) {
    // Bytes run blue, green, red, then the unused fourth, so 1, 2, 3 become 0xff030201.
    std::vector<std::uint8_t> const row = {1, 2, 3, 0, 4, 5, 6, 0x77};
    EXPECT_EQ(pixelsOf(bmpFile({2, 1, 32, 0, 40, {}, {}}, {row}), format::X8R8G8B8),
              (std::vector<std::uint32_t>{0xff030201, 0xff060504}));
}

TEST(BmpReader, BitFieldsChooseTheFormat) {
    // 5-6-5 with masks after a short header.
    std::vector<std::uint8_t> const row565 = {0x00, 0xf8, 0xe0, 0x07};
    BmpLayout s565{2, 1, 16, 3, 40, {}, {0xf800, 0x07e0, 0x001f}};
    EXPECT_EQ(pixelsOf(bmpFile(s565, {row565}), format::R5G6B5), (std::vector<std::uint32_t>{0xffff0000, 0xff00ff00}));

    // 32 bits with an alpha mask inside a long header.
    std::vector<std::uint8_t> const row = {0x10, 0x20, 0x30, 0x40};
    BmpLayout sAlpha{1, 1, 32, 3, 108, {}, {0xff0000, 0xff00, 0xff, 0xff000000}};
    EXPECT_EQ(pixelsOf(bmpFile(sAlpha, {row}), format::A8R8G8B8), (std::vector<std::uint32_t>{0x40302010}));
}

TEST(BmpReader, PalettisedImagesExpandThroughThePalette) {
    std::vector<std::uint32_t> const palette = {0x000000, 0xff0000, 0x00ff00, 0x0000ff};
    // 8 bits: indices 3, 2, 1 (row padded to 4 bytes); an index past the palette reads black.
    EXPECT_EQ(pixelsOf(bmpFile({4, 1, 8, 0, 40, palette, {}}, {{3, 2, 1, 9}}), format::X8R8G8B8),
              (std::vector<std::uint32_t>{0xff0000ff, 0xff00ff00, 0xffff0000, 0xff000000}));
    // 4 bits, high nibble first.
    EXPECT_EQ(pixelsOf(bmpFile({3, 1, 4, 0, 40, palette, {}}, {{0x12, 0x30, 0, 0}}), format::X8R8G8B8),
              (std::vector<std::uint32_t>{0xffff0000, 0xff00ff00, 0xff0000ff}));
    // 1 bit, most significant bit first, two rows bottom-up.
    std::vector<std::uint32_t> const mono = {0x000000, 0xffffff};
    // The file stores the bottom row first. The top row, 0x40, has bits 0 1 0 (black, white,
    // black), and the bottom row, 0xa0, has bits 1 0 1 (white, black, white).
    EXPECT_EQ(pixelsOf(bmpFile({3, 2, 1, 0, 40, mono, {}}, {{0xa0, 0, 0, 0}, {0x40, 0, 0, 0}}), format::X8R8G8B8),
              (std::vector<std::uint32_t>{0xff000000, 0xffffffff, 0xff000000, 0xffffffff, 0xff000000, 0xffffffff}));
}
