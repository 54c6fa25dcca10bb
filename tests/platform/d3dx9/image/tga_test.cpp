/*
 * Builds small 3-by-2 TGA files in memory and checks that the reader decodes them pixel for pixel
 * across raw and run-length types, four depths and three origins. Each TgaCase lists its pixels in
 * display order. tgaFile reorders them into the stored order the descriptor implies and encodes
 * them. Each test then compares read and info against the expected format and the toArgb of the
 * single level.
 */
#include "support/image_builders.h"

#include <string>

using namespace image_test;

namespace {

// Writes blue first, then green, red and alpha. For 16 bits the top alpha bit and the top five
// bits of each colour pack as 1-5-5-5, low byte first; for example 0x00848484 gives alpha bit 0
// and 0x84 >> 3 = 16 per channel.
std::vector<std::uint8_t> pixelBytes(std::uint32_t argb, int depth) {
    std::uint8_t const a = argb >> 24, r = argb >> 16, g = argb >> 8, b = argb;
    switch (depth) {
    case 32:
        return {b, g, r, a};
    case 24:
        return {b, g, r};
    case 16: {
        std::uint32_t const v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    }
    default:
        return {b};  // greyscale: r = g = b
    }
}

// The type field is the TGA image type: 2 raw colour, 3 raw greyscale, 10 and 11 their run-length
// forms.
struct TgaCase {
    char const * name;
    int depth;
    int type;
    bool topDown;
    bool rightToLeft;
    std::vector<std::uint32_t> pixels;  // 3 x 2, top row first, left to right
    Format format;
};

// Builds the file: an image ID to skip, rows in the stored order, and for
// run-length types greedy packets (runs may cross rows).
std::vector<std::uint8_t> tgaFile(TgaCase const & c) {
    Bytes b;
    // 18-byte header: image ID length 3, no colour map, the type, an empty colour-map spec, origin
    // 0,0, width 3, height 2, depth.
    b.u8(3).u8(0).u8(c.type).zeros(5).u16(0).u16(0).u16(3).u16(2).u8(c.depth);
    // Descriptor at offset 17: the low nibble holds the alpha bits (8 for 32-bit, 1 for 16-bit),
    // 0x20 marks top-down rows and 0x10 right-to-left columns.
    b.u8((c.depth == 32 ? 8 : c.depth == 16 ? 1 : 0) | (c.topDown ? 0x20 : 0) | (c.rightToLeft ? 0x10 : 0));
    b.append({'i', 'd', '!'});
    std::vector<std::uint32_t> stored;
    for (int row = 0; row < 2; ++row) {
        // Bottom-up files store display row 1 first; right-to-left files reverse the columns
        // within each row.
        int const y = c.topDown ? row : 1 - row;
        for (int col = 0; col < 3; ++col) stored.push_back(c.pixels[y * 3 + (c.rightToLeft ? 2 - col : col)]);
    }
    if (c.type == 2 || c.type == 3) {
        for (std::uint32_t p : stored) b.append(pixelBytes(p, c.depth));
        return b.data;
    }
    for (std::size_t i = 0; i < stored.size();) {
        // The count does not stop at a row end: in the top-down repeats case, stored indices 2 to
        // 4 hold 0xff102030 and become one packet.
        std::size_t run = 1;
        while (i + run < stored.size() && stored[i + run] == stored[i]) ++run;
        if (run > 1) {
            // Run packet: high bit set, count minus one in the low seven bits, then one pixel; six
            // pixels keep the count far below 128.
            b.u8(0x80 | (run - 1)).append(pixelBytes(stored[i], c.depth));
        } else {
            b.u8(0);
            b.append(pixelBytes(stored[i], c.depth));
        }
        i += run;
    }
    return b.data;
}

// 24-bit cases use opaque values because no alpha is stored, 16-bit values use only alpha 0x00 or
// 0xff since one alpha bit is kept, and grey values have equal channels.
std::vector<std::uint32_t> const colours = {0xffff0000, 0x8000ff00, 0x000000ff, 0xffffffff, 0x40123456, 0xff000000};
std::vector<std::uint32_t> const opaque = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff123456, 0xff000000};
std::vector<std::uint32_t> const fiveBit = {0xffff0000, 0x0000ff00, 0xff0000ff, 0xffffffff, 0x00848484, 0xff000000};
std::vector<std::uint32_t> const greys = {0xff000000, 0xff404040, 0xff808080, 0xffc0c0c0, 0xffffffff, 0xff121212};
std::vector<std::uint32_t> const repeats = {0x80aabbcc, 0x80aabbcc, 0xff102030, 0xff102030, 0xff102030, 0x00ffffff};
std::vector<std::uint32_t> const greyRepeats = {0xff111111, 0xff111111, 0xff222222, 0xff222222, 0xff222222, 0xff333333};

}  // namespace

TEST(TgaReader, DecodesEveryDepthAndOriginPixelExact) {
    TgaCase const cases[] = {
        {"32-bit bottom-up", 32, 2, false, false, colours, format::A8R8G8B8},
        {"32-bit top-down", 32, 2, true, false, colours, format::A8R8G8B8},
        {"24-bit bottom-up", 24, 2, false, false, opaque, format::R8G8B8},
        {"24-bit top-down", 24, 2, true, false, opaque, format::R8G8B8},
        {"16-bit bottom-up", 16, 2, false, false, fiveBit, format::A1R5G5B5},
        {"16-bit top-down", 16, 2, true, false, fiveBit, format::A1R5G5B5},
        {"greyscale bottom-up", 8, 3, false, false, greys, format::L8},
        {"greyscale top-down", 8, 3, true, false, greys, format::L8},
        {"right to left", 24, 2, true, true, opaque, format::R8G8B8},
        {"runs 32-bit bottom-up", 32, 10, false, false, repeats, format::A8R8G8B8},
        {"runs 32-bit top-down", 32, 10, true, false, repeats, format::A8R8G8B8},
        {"runs 24-bit", 24, 10, true, false, opaque, format::R8G8B8},
        {"runs 16-bit", 16, 10, false, false, fiveBit, format::A1R5G5B5},
        {"runs greyscale", 8, 11, false, false, greyRepeats, format::L8},
    };
    for (TgaCase const & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> const file = tgaFile(c);
        EXPECT_EQ(detectFormat(file.data(), file.size()), FileFormat::TGA);
        Image const image = read(file);
        EXPECT_EQ(image.format, c.format);
        ASSERT_EQ(image.levels.size(), 1u);
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(toArgb(image.format, image.levels[0]), c.pixels);

        ImageInfo const i = info(file);
        EXPECT_EQ(i.width, 3u);
        EXPECT_EQ(i.height, 2u);
        EXPECT_EQ(i.format, c.format);
        EXPECT_EQ(i.fileFormat, FileFormat::TGA);
        EXPECT_EQ(i.mipLevels, 1u);
    }
}

TEST(TgaReader, SixteenBitsWithoutAlphaBitsAreOpaque) {
    TgaCase c{"", 16, 2, true, false, fiveBit, format::X1R5G5B5};
    std::vector<std::uint8_t> file = tgaFile(c);
    // 0x20 keeps top-down but clears the alpha-bit count, so pixel 1, stored with alpha 0, must
    // read back opaque.
    file[17] = 0x20;  // no alpha bits in the descriptor
    Image const image = read(file);
    EXPECT_EQ(image.format, format::X1R5G5B5);
    EXPECT_EQ(toArgb(image.format, image.levels[0])[1], 0xff00ff00u);
}

TEST(TgaReader, ARunPastTheLastPixelIsCutOff) {
    Bytes b;
    // No image ID; type 10, 2 by 2, 32 bits, descriptor 0x28 for top-down with 8 alpha bits.
    b.u8(0).u8(0).u8(10).zeros(5).u16(0).u16(0).u16(2).u16(2).u8(32).u8(0x28);
    // One run packet claims 128 pixels, but the reader must stop after the 4 the image holds.
    b.u8(0x80 | 127).u32(0xff336699);
    Image const image = read(b.data);
    EXPECT_EQ(toArgb(image.format, image.levels[0]), std::vector<std::uint32_t>(4, 0xff336699));
}
