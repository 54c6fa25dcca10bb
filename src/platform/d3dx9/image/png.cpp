// PNG through libpng. Every colour type and depth is read: greyscale comes
// out as L8 (A8L8 with transparency), colour as X8R8G8B8 (A8R8G8B8 with
// transparency); 16-bit channels are scaled to 8 bits. Saving writes 8-bit
// RGB, or RGBA for formats with alpha.
//
// libpng reports errors by longjmp, so the functions that call it keep no
// object with a destructor between setjmp and the calls that can jump.
#include "d3dx9/image/codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

// The eight bytes every PNG stream begins with; recognises compares only these, so input shorter
// than eight bytes is never claimed.
std::uint8_t const signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Deflate cannot expand data by more than this factor, so a file whose
// pixels would need more is damaged or hostile.
std::uint64_t const maxDeflateRatio = 1032;

// One Session is handed to libpng as both the error pointer and the I/O pointer, so each callback
// gets it back from the png struct; decoding fills info, pixels and rows, while encoding reads
// source, width, height and alpha and appends to output.
struct Session {
    std::uint8_t const * data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    // Filled by fail just before the jump. It stays empty only when libpng could not create its
    // structs, and callers then use a generic text.
    char message[256] = {};

    // Decoding
    bool headerOnly = false;
    ImageInfo info;
    std::vector<std::uint8_t> pixels;
    // One pointer per row into pixels, the form png_read_image wants.
    std::vector<png_bytep> rows;

    // Encoding
    std::vector<std::uint8_t> const * source = nullptr;
    std::uint32_t width = 0, height = 0;
    bool alpha = false;
    std::vector<std::uint8_t> * output = nullptr;
};

// Copies the message, cut to 255 characters by snprintf, then longjmps to the setjmp in decode or
// encode and never returns. libpng's own errors and this file's checks both end here, so every
// failure takes the same path.
void fail(png_structp png, char const * message) {
    Session * s = static_cast<Session *>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message);
    png_longjmp(png, 1);
}

void onError(png_structp png, png_const_charp message) { fail(png, message); }
// Warnings are dropped and work goes on.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    Session * s = static_cast<Session *>(png_get_io_ptr(png));
    // position never passes size, so the subtraction cannot wrap; a short read fails rather than
    // handing libpng partial bytes.
    if (count > s->size - s->position) fail(png, "data ends early");
    std::memcpy(out, s->data + s->position, count);
    s->position += count;
}

void writeBytes(png_structp png, png_bytep data, png_size_t count) {
    Session * s = static_cast<Session *>(png_get_io_ptr(png));
    bool grown = true;
    try {
        s->output->insert(s->output->end(), data, data + count);
    } catch (std::bad_alloc const &) {
        grown = false;
    }
    // The jump is taken after the catch block has ended, because longjmp out of a handler would
    // skip the exception's cleanup.
    if (!grown) fail(png, "out of memory");
}

// Output is a vector in memory, so there is nothing to flush.
void flushBytes(png_structp) {}

// Reads the header, sets the transforms and, unless only the header is
// wanted, the pixels. False with a message on failure.
bool decode(Session & s) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every fail lands here with s.message set; the structs are freed and false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &s, readBytes);
    // libpng applies these limits inside png_read_info, before the sizes below are read.
    png_set_user_limits(png, maxDimension, maxDimension);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);

    png_uint_32 const width = png_get_image_width(png, info);
    png_uint_32 const height = png_get_image_height(png, info);
    int const colourType = png_get_color_type(png, info);
    int const depth = png_get_bit_depth(png, info);
    // A tRNS chunk gives a transparent colour or palette alpha even to types without an alpha
    // channel, so it also selects an alpha format.
    bool const transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    bool const grey = !(colourType & PNG_COLOR_MASK_COLOR);
    bool const alpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
    if (width == 0 || height == 0 || width > maxDimension || height > maxDimension) fail(png, "image size is out of range");

    s.info.width = width;
    s.info.height = height;
    // For example, a palette image with tRNS has the colour bit set and transparency, so it
    // becomes A8R8G8B8.
    s.info.format = grey ? (alpha ? format::A8L8 : format::L8) : (alpha ? format::A8R8G8B8 : format::X8R8G8B8);
    s.info.fileFormat = FileFormat::PNG;
    // A header-only read stops before any transform or pixel allocation.
    if (s.headerOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }

    // Each stored row is rowbytes plus one filter byte. For 1000 by 1000 8-bit RGBA that is 4001
    // times 1000, or 4,001,000 bytes, so input of 3,876 bytes or fewer fails, since 3876 times
    // 1032 is only 4,000,032.
    std::uint64_t const stored = (static_cast<std::uint64_t>(png_get_rowbytes(png, info)) + 1) * height;
    if (stored > static_cast<std::uint64_t>(s.size) * maxDeflateRatio) fail(png, "too little data for the image size");

    if (depth == 16) png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (grey && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    if (!grey) {
        // BGR order, plus a 0xff filler after it when there is no alpha, gives the little-endian
        // byte layout of X8R8G8B8 and A8R8G8B8.
        png_set_bgr(png);
        if (!alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    // Interlaced files are read in several passes; this makes png_read_image deliver whole,
    // deinterlaced rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    std::size_t const rowBytes = static_cast<std::size_t>(width) * bitsPerPixel(s.info.format) / 8;
    // The transforms must yield exactly the chosen format's size, for example 40 bytes for 10
    // X8R8G8B8 pixels; any other size fails before pixels is filled.
    if (png_get_rowbytes(png, info) != rowBytes) fail(png, "unexpected row size");
    bool allocated = true;
    try {
        s.pixels.resize(rowBytes * height);
        s.rows.resize(height);
    } catch (std::bad_alloc const &) {
        allocated = false;
    }
    if (!allocated) fail(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) s.rows[y] = s.pixels.data() + y * rowBytes;
    png_read_image(png, s.rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes 8-bit samples without interlace; source must hold height rows of width times 3 or 4 bytes
// in R, G, B and optional A order.
bool encode(Session & s) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &s, writeBytes, flushBytes);
    png_set_IHDR(png, info, s.width, s.height, 8, s.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::size_t const rowBytes = static_cast<std::size_t>(s.width) * (s.alpha ? 4 : 3);
    // Rows are passed top first; the const_cast only adapts the pointer type to the parameter.
    for (std::uint32_t y = 0; y < s.height; ++y)
        png_write_row(png, const_cast<png_bytep>(s.source->data() + y * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A false result from decode becomes an ImageError prefixed "PNG: "; on success the Session
// carries info and pixels out.
Session decodeOrThrow(std::uint8_t const * data, std::size_t size, bool headerOnly) {
    Session s;
    s.data = data;
    s.size = size;
    s.headerOnly = headerOnly;
    if (!decode(s)) throw ImageError(std::string("PNG: ") + (s.message[0] ? s.message : "cannot start the decoder"));
    return s;
}

class PngCodec : public Codec {
public:
    FileFormat fileFormat() const override { return FileFormat::PNG; }
    char const * name() const override { return "PNG"; }

    bool recognises(std::uint8_t const * data, std::size_t size) const override {
        return size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
    }

    ImageInfo readInfo(std::uint8_t const * data, std::size_t size) const override {
        // Only the header is parsed and no pixel memory is allocated.
        return decodeOrThrow(data, size, true).info;
    }

    // The SizeLimit is not used; pixel size is bounded by maxDimension and the deflate ratio check
    // in decode.
    Image read(std::uint8_t const * data, std::size_t size, SizeLimit) const override {
        Session s = decodeOrThrow(data, size, false);
        return singlePicture(s.info, std::move(s.pixels));
    }

    std::vector<std::uint8_t> write(Image const & image) const override {
        // Each pixel is split as A in bits 24 to 31, then R, G and B; for example 0x80FF4020 gives
        // the bytes FF 40 20, followed by 80 when the format has alpha.
        std::vector<std::uint32_t> const pixels = firstPicture(image);
        Session s;
        s.width = image.levels[0].width;
        s.height = image.levels[0].height;
        s.alpha = hasAlpha(image.format);
        std::vector<std::uint8_t> rows;
        // Four bytes per pixel covers both the RGB and the RGBA case.
        rows.reserve(pixels.size() * 4);
        for (std::uint32_t const p : pixels) {
            rows.push_back(static_cast<std::uint8_t>(p >> 16));
            rows.push_back(static_cast<std::uint8_t>(p >> 8));
            rows.push_back(static_cast<std::uint8_t>(p));
            if (s.alpha) rows.push_back(static_cast<std::uint8_t>(p >> 24));
        }
        std::vector<std::uint8_t> out;
        s.source = &rows;
        s.output = &out;
        if (!encode(s)) throw ImageError(std::string("PNG: ") + (s.message[0] ? s.message : "cannot start the encoder"));
        return out;
    }
};

}  // namespace

Codec const & pngCodec() {
    // Built on the first call and shared by every later call.
    static PngCodec const codec;
    return codec;
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
