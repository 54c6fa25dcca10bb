/*
 * Writes images into PNG, TGA, BMP, DDS, JPG, PPM and DIB files with writeImage and reads them
 * back with read, info and detectFormat. Pixels are compared as ARGB, so a change of storage
 * format on reading does not matter. PNG files of other colour types and depths come straight from
 * libpng to test the reader's expansion, and a flipped CRC bit tests checksum handling.
 */
#include "support/image_builders.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

using namespace image_test;

namespace {

// The third pattern argument is true exactly for formats without alpha, as X8R8G8B8 takes
// elsewhere in these tests.
Image picture(Format f, std::uint32_t width, std::uint32_t height) {
    return singleLevelOf(f, pattern(width, height, !hasAlpha(f)), width, height);
}

}  // namespace

// readsAs is the format the reader reports. TGA and BMP files written from X8R8G8B8 read back as
// R8G8B8, and a PNG written from R5G6B5 reads as X8R8G8B8. The pixels must still match once both
// sides are turned into ARGB.
TEST(ImageWriters, LosslessFormatsRoundTripExactly) {
    struct Case {
        FileFormat file;
        Format format;
        Format readsAs;
    };
    Case const cases[] = {
        {FileFormat::PNG, format::A8R8G8B8, format::A8R8G8B8}, {FileFormat::PNG, format::X8R8G8B8, format::X8R8G8B8},
        {FileFormat::TGA, format::A8R8G8B8, format::A8R8G8B8}, {FileFormat::TGA, format::X8R8G8B8, format::R8G8B8},
        {FileFormat::BMP, format::A8R8G8B8, format::A8R8G8B8}, {FileFormat::BMP, format::X8R8G8B8, format::R8G8B8},
        {FileFormat::DDS, format::A8R8G8B8, format::A8R8G8B8}, {FileFormat::DDS, format::R5G6B5, format::R5G6B5},
        {FileFormat::PNG, format::R5G6B5, format::X8R8G8B8},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.file)) + " / " + std::to_string(c.format));
        // Odd sizes so that BMP rows need padding.
        Image const original = picture(c.format, 37, 23);
        // At 37 texels a 24-bit row is 111 bytes, which BMP pads to 112.
        std::vector<std::uint8_t> const file = writeImage(original, c.file);
        // detectFormat must recognise each writer's output from its bytes alone.
        EXPECT_EQ(detectFormat(file.data(), file.size()), c.file);
        Image const back = read(file);
        EXPECT_EQ(back.format, c.readsAs);
        EXPECT_EQ(back.width, 37u);
        EXPECT_EQ(back.height, 23u);
        EXPECT_EQ(toArgb(back.format, back.levels.at(0)), toArgb(original.format, original.levels[0]));
    }
}

TEST(ImageWriters, JpgRoundTripStaysClose) {
    // A smooth picture, as photographs are; JPEG is lossy, so only closeness holds.
    std::uint32_t const w = 64, h = 48;
    // Red rises by 4 per column (0 to 252) and green by 5 per row (0 to 235), while blue stays
    // 0x60 and alpha is full.
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) pixels.push_back(0xff000000 | ((x * 4) << 16) | ((y * 5) << 8) | 0x60);
    std::vector<std::uint8_t> const file = writeImage(singleLevelOf(format::X8R8G8B8, pixels, w, h), FileFormat::JPG);
    EXPECT_EQ(detectFormat(file.data(), file.size()), FileFormat::JPG);
    ImageInfo const i = info(file);
    EXPECT_EQ(i.width, w);
    EXPECT_EQ(i.height, h);
    EXPECT_EQ(i.format, format::X8R8G8B8);
    EXPECT_EQ(i.fileFormat, FileFormat::JPG);

    Image const back = read(file);
    std::vector<std::uint32_t> const decoded = toArgb(back.format, back.levels.at(0));
    ASSERT_EQ(decoded.size(), pixels.size());
    long total = 0;
    int worst = 0;
    for (std::size_t p = 0; p < pixels.size(); ++p) {
        // The file has no alpha, so every decoded texel must come back opaque.
        EXPECT_EQ(decoded[p] >> 24, 0xffu);
        for (int c = 0; c < 3; ++c) {
            // c = 0, 1, 2 selects blue, green and red. The difference is taken in int so it can be
            // negative before abs.
            int const d = std::abs(static_cast<int>((decoded[p] >> (8 * c)) & 0xff) - static_cast<int>((pixels[p] >> (8 * c)) & 0xff));
            total += d;
            worst = std::max(worst, d);
        }
    }
    // The worst channel may be off by 12, and the mean over 64 x 48 x 3 = 9216 samples must stay
    // under 2.
    EXPECT_LE(worst, 12);
    EXPECT_LT(static_cast<double>(total) / (pixels.size() * 3), 2.0);
}

// The DXT1 block has both colour endpoints at 0xf800, red in 5-6-5, and all indices zero, so all
// 16 texels decode to opaque red. These single-image writers receive the decoded top level.
TEST(ImageWriters, SingleImageFormatsSaveTheTopLevelOfACompressedImage) {
    Image image;
    image.format = format::DXT1;
    image.width = image.height = 4;
    Level level = makeLevel(format::DXT1, 4, 4);
    level.bytes = {0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0};  // solid red
    image.levels.push_back(level);
    for (FileFormat f : {FileFormat::PNG, FileFormat::TGA, FileFormat::BMP}) {
        std::vector<std::uint8_t> const file = writeImage(image, f);
        Image const back = read(file);
        EXPECT_EQ(toArgb(back.format, back.levels.at(0)), std::vector<std::uint32_t>(16, 0xffff0000));
    }
}

// PPM output is the text header "P6", then width and height, then maxval 255, followed by RGB
// bytes; the 0x80 alpha of the second pixel is dropped. A DIB is the BMP without its 14-byte file
// header.
TEST(ImageWriters, PpmAndHeaderlessBitmaps) {
    std::vector<std::uint32_t> const pixels = {0xff102030, 0x80405060};
    Image const image = singleLevelOf(format::A8R8G8B8, pixels, 2, 1);
    std::vector<std::uint8_t> const ppm = writeImage(image, FileFormat::PPM);
    std::vector<std::uint8_t> const expected = {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n',
                                                0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    EXPECT_EQ(ppm, expected);

    std::vector<std::uint8_t> const bmp = writeImage(image, FileFormat::BMP);
    std::vector<std::uint8_t> const dib = writeImage(image, FileFormat::DIB);
    EXPECT_EQ(dib, std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end()));
}

TEST(ImageWriters, FormatsThatCannotBeSavedAreRefused) {
    Image const image = picture(format::A8R8G8B8, 2, 2);
    // Value 9 is cast to FileFormat to try a value with no writer. An Image with no levels is
    // refused as well.
    for (FileFormat f : {FileFormat::HDR, FileFormat::PFM, static_cast<FileFormat>(9)})
        EXPECT_THROW(writeImage(image, f), ImageError);
    Image empty;
    EXPECT_THROW(writeImage(empty, FileFormat::PNG), ImageError);
}

namespace {

// PNG files of the kinds our writer never makes, written by libpng itself.
std::vector<std::uint8_t> libpngFile(std::uint32_t width, std::uint32_t height, int colourType, int depth,
                                     std::vector<std::uint8_t> const & rows, std::vector<png_color> const & palette,
                                     std::vector<png_byte> const & transparency) {
    // libpng calls write with each block of output and passes back the vector set as its io
    // pointer. Nothing is buffered here, so flush does nothing.
    struct Sink {
        static void write(png_structp png, png_bytep data, png_size_t size) {
            auto * out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
            out->insert(out->end(), data, data + size);
        }
        static void flush(png_structp) {}
    };
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point, which must be set before any call that
    // can fail. The test then records a failure, frees both structs and returns what was written
    // so far.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng failed";
        png_destroy_write_struct(&png, &info);
        return out;
    }
    png_set_write_fn(png, &out, Sink::write, Sink::flush);
    png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and transparency chunks are written only when given. Transparency entries apply
    // to palette entries in order, and palette entries without one stay opaque.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    png_write_info(png, info);
    // Each row is taken as rows.size() / height bytes, so rows must hold height rows of equal
    // length.
    std::size_t const rowBytes = rows.size() / height;
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rows.data() + y * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

// Indices 1 then 0 give blue then red. The single transparency entry 0x80 belongs to palette entry
// 0, so red is half transparent and blue stays opaque.
TEST(PngReader, PalettesGreyAndSixteenBitChannelsAreExpanded) {
    // Palette with one half-transparent entry: A8R8G8B8.
    std::vector<png_color> const palette = {{255, 0, 0}, {0, 0, 255}};
    std::vector<std::uint8_t> const paletted =
        libpngFile(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, palette, std::vector<png_byte>{0x80});
    Image image = read(paletted);
    EXPECT_EQ(image.format, format::A8R8G8B8);
    EXPECT_EQ(toArgb(image.format, image.levels[0]), (std::vector<std::uint32_t>{0xff0000ff, 0x80ff0000}));

    // 2-bit grey: L8 with the levels spread over 0..255.
    std::vector<std::uint8_t> const grey = libpngFile(4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1b}, {}, {});
    // 0x1b packs the four 2-bit samples 0, 1, 2, 3, each scaled by 85 to 0x00, 0x55, 0xaa, 0xff.
    image = read(grey);
    EXPECT_EQ(image.format, format::L8);
    EXPECT_EQ(image.levels[0].bytes, (std::vector<std::uint8_t>{0x00, 0x55, 0xaa, 0xff}));

    // 16-bit RGB: channels scaled to 8 bits, opaque.
    std::vector<std::uint8_t> const deep =
        libpngFile(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xff, 0xff, 0x80, 0x80, 0x00, 0x00}, {}, {});
    // The 16-bit samples 0xffff, 0x8080 and 0x0000 become 0xff, 0x80 and 0x00.
    image = read(deep);
    EXPECT_EQ(image.format, format::X8R8G8B8);
    EXPECT_EQ(toArgb(image.format, image.levels[0]), (std::vector<std::uint32_t>{0xffff8000}));

    // Grey with alpha: A8L8.
    std::vector<std::uint8_t> const greyAlpha = libpngFile(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0xc0}, {}, {});
    // Grey 0x40 with alpha 0xc0 reads as A8L8 and converts to 0xc0404040.
    EXPECT_EQ(info(greyAlpha).format, format::A8L8);
    EXPECT_EQ(toArgb(format::A8L8, read(greyAlpha).levels[0]), (std::vector<std::uint32_t>{0xc0404040}));
}

TEST(PngReader, ADamagedChecksumIsAnError) {
    std::vector<std::uint8_t> file = writeImage(picture(format::X8R8G8B8, 8, 8), FileFormat::PNG);
    // The first chunk after the signature is IHDR; its CRC ends at byte 33.
    file[32] ^= 0x01;
    EXPECT_THROW(read(file), ImageError);
}
