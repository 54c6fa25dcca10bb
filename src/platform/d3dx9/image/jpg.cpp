// JPG through libjpeg. Greyscale images come out as L8, colour ones as
// X8R8G8B8; CMYK is refused. Huffman-coded data that ends early, at the end
// of the file or at a marker, is an error rather than a grey-filled picture.
// Arithmetic-coded data may legally end early, so a few bytes can stand for
// the largest picture a header can name: sides beyond the caller's limit are
// refused before anything is allocated. Saving writes baseline RGB at
// quality 90.
//
// libjpeg reports errors by longjmp, so the functions that call it keep no
// object with a destructor between setjmp and the calls that can jump.
#include "d3dx9/image/codec.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

int const quality = 90;
// Working memory of one decoder (progressive images keep every coefficient).
long const memoryLimit = 512L << 20;
// Progressive files can hold any number of scans; real ones have a few dozen.
int const scanLimit = 1000;

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr c) {
    ErrorManager * e = reinterpret_cast<ErrorManager *>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

void onMessage(j_common_ptr c, int level) {
    if (level < 0 && (c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER)) onError(c);
}

void onProgress(j_common_ptr c) {
    if (c->is_decompressor) {
        j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(c);
        if (d->input_scan_number > scanLimit) {
            ErrorManager * e = reinterpret_cast<ErrorManager *>(c->err);
            std::snprintf(e->message, sizeof e->message, "too many scans");
            std::longjmp(e->jump, 1);
        }
    }
}

struct Session {
    std::uint8_t const * data = nullptr;
    std::size_t size = 0;
    bool headerOnly = false;
    SizeLimit limit;
    ImageInfo info;
    std::vector<std::uint8_t> pixels;

    std::vector<std::uint8_t> const * source = nullptr;
    std::uint32_t width = 0, height = 0;
    unsigned char * buffer = nullptr;
    unsigned long bufferSize = 0;

    ErrorManager error;
    jpeg_progress_mgr progress;
};

[[noreturn]] void refuse(j_decompress_ptr cinfo, char const * why, std::uint32_t width, std::uint32_t height) {
    ErrorManager * e = reinterpret_cast<ErrorManager *>(cinfo->err);
    std::snprintf(e->message, sizeof e->message, "%u x %u %s", static_cast<unsigned>(cinfo->image_width),
                  static_cast<unsigned>(cinfo->image_height), why);
    if (width && height) {
        std::size_t const used = std::strlen(e->message);
        std::snprintf(e->message + used, sizeof e->message - used, " (%u x %u)", static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    }
    std::longjmp(e->jump, 1);
}

// The whole picture in one allocation; a failure to get it is libjpeg's
// out-of-memory error, so that the decoder is released on the way out.
void allocate(j_decompress_ptr cinfo, std::vector<std::uint8_t> & pixels, std::size_t total) {
    bool done = true;
    try {
        pixels.resize(total);
    } catch (std::bad_alloc const &) {
        done = false;
    }
    if (!done) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

bool decode(Session & s) {
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = onError;
    s.error.manager.emit_message = onMessage;
    s.error.message[0] = 0;
    if (setjmp(s.error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = memoryLimit;
    s.progress.progress_monitor = onProgress;
    cinfo.progress = &s.progress;
    jpeg_mem_src(&cinfo, s.data, static_cast<unsigned long>(s.size));
    jpeg_read_header(&cinfo, TRUE);

    if (cinfo.image_width == 0 || cinfo.image_height == 0) refuse(&cinfo, "has no pixels", 0, 0);
    if (cinfo.image_width > maxDimension || cinfo.image_height > maxDimension)
        refuse(&cinfo, "is larger than any picture", maxDimension, maxDimension);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    bool const grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    s.info.width = cinfo.image_width;
    s.info.height = cinfo.image_height;
    s.info.format = grey ? format::L8 : format::X8R8G8B8;
    s.info.fileFormat = FileFormat::JPG;
    if (s.headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    if (cinfo.image_width > s.limit.width || cinfo.image_height > s.limit.height)
        refuse(&cinfo, "is larger than the largest picture allowed", s.limit.width, s.limit.height);

    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    std::size_t const rowBytes = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
    if (rowBytes != static_cast<std::size_t>(s.info.width) * bitsPerPixel(s.info.format) / 8)
        ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    allocate(&cinfo, s.pixels, rowBytes * cinfo.output_height);
    // As many rows per call as the decoder can give at once.
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        JDIMENSION const count = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = s.pixels.data() + rowBytes * (cinfo.output_scanline + i);
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    // Whatever follows the last row (normally just the end marker) is not needed.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool encode(Session & s) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = onError;
    s.error.message[0] = 0;
    if (setjmp(s.error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &s.buffer, &s.bufferSize);
    cinfo.image_width = s.width;
    cinfo.image_height = s.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::size_t const rowBytes = static_cast<std::size_t>(s.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(s.source->data() + rowBytes * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void decodeOrThrow(Session & s, std::uint8_t const * data, std::size_t size, bool headerOnly, SizeLimit limit) {
    s.data = data;
    s.size = size;
    s.headerOnly = headerOnly;
    s.limit = limit;
    if (!decode(s)) throw ImageError(std::string("JPG: ") + s.error.message);
}

class JpgCodec : public Codec {
public:
    FileFormat fileFormat() const override { return FileFormat::JPG; }
    char const * name() const override { return "JPG"; }

    bool recognises(std::uint8_t const * data, std::size_t size) const override {
        return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
    }

    ImageInfo readInfo(std::uint8_t const * data, std::size_t size) const override {
        Session s;
        decodeOrThrow(s, data, size, true, SizeLimit());
        return s.info;
    }

    Image read(std::uint8_t const * data, std::size_t size, SizeLimit limit) const override {
        Session s;
        decodeOrThrow(s, data, size, false, limit);
        return singlePicture(s.info, std::move(s.pixels));
    }

    std::vector<std::uint8_t> write(Image const & image) const override {
        std::vector<std::uint32_t> const pixels = firstPicture(image);
        std::vector<std::uint8_t> rows;
        rows.reserve(pixels.size() * 3);
        for (std::uint32_t const p : pixels) {
            rows.push_back(static_cast<std::uint8_t>(p >> 16));
            rows.push_back(static_cast<std::uint8_t>(p >> 8));
            rows.push_back(static_cast<std::uint8_t>(p));
        }
        Session s;
        s.source = &rows;
        s.width = image.levels[0].width;
        s.height = image.levels[0].height;
        bool const done = encode(s);
        std::vector<std::uint8_t> out;
        if (done) out.assign(s.buffer, s.buffer + s.bufferSize);
        std::free(s.buffer);
        if (!done) throw ImageError(std::string("JPG: ") + s.error.message);
        return out;
    }
};

}  // namespace

Codec const & jpgCodec() {
    static JpgCodec const codec;
    return codec;
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
