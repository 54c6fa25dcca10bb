#pragma once
// The one interface every image file format sits behind, and the bounds-
// checked byte access the own readers share.
#include "d3dx9/image/image.h"

#include <cstring>

namespace platform {
namespace d3dx9 {
namespace image {

class Codec {
public:
    virtual ~Codec() = default;
    virtual FileFormat fileFormat() const = 0;
    virtual char const * name() const = 0;
    // Whether the content looks like this format (signature or a sane header).
    virtual bool recognises(std::uint8_t const * data, std::size_t size) const = 0;
    virtual ImageInfo readInfo(std::uint8_t const * data, std::size_t size) const = 0;
    // Formats whose data can stand for far more pixels than it holds refuse
    // pictures beyond the limit; the others may leave it to the caller.
    virtual Image read(std::uint8_t const * data, std::size_t size, SizeLimit limit) const = 0;
    virtual std::vector<std::uint8_t> write(Image const & image) const = 0;
};

Codec const & ddsCodec();
Codec const & pngCodec();
Codec const & jpgCodec();
Codec const & bmpCodec();
Codec const & tgaCodec();

// Little-endian reads that never pass the end of the data.
class ByteReader {
public:
    ByteReader(std::uint8_t const * data, std::size_t size, char const * what)
        : data_(data), size_(size), what_(what) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return size_ - position_; }

    void seek(std::size_t position) {
        if (position > size_) fail("data ends before offset " + std::to_string(position));
        position_ = position;
    }
    void skip(std::size_t count) {
        if (count > remaining()) fail("data ends early");
        position_ += count;
    }
    std::uint8_t const * take(std::size_t count) {
        if (count > remaining()) fail("data ends early");
        std::uint8_t const * p = data_ + position_;
        position_ += count;
        return p;
    }
    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16() {
        std::uint8_t const * p = take(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t u32() {
        std::uint8_t const * p = take(4);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    [[noreturn]] void fail(std::string const & message) const {
        throw ImageError(std::string(what_) + ": " + message);
    }

private:
    std::uint8_t const * data_;
    std::size_t size_;
    std::size_t position_ = 0;
    char const * what_;
};

class ByteWriter {
public:
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void append(void const * data, std::size_t size) {
        std::uint8_t const * p = static_cast<std::uint8_t const *>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void zeros(std::size_t count) { bytes.insert(bytes.end(), count, 0); }

    std::vector<std::uint8_t> bytes;
};

inline std::uint32_t loadU32(std::uint8_t const * p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void storeU32(std::uint8_t * p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The channel masks of an uncompressed layout, as DDS and BMP headers give them.
struct Masks {
    std::uint32_t bits = 0;
    std::uint32_t r = 0, g = 0, b = 0, a = 0;  // r is the luminance mask of a luminance layout
    bool luminance = false;
};
bool masksOf(Format f, Masks & masks);
// The format whose layout has exactly these masks; format::Unknown if none.
Format formatOfMasks(Masks const & masks);

// Fails unless both sides are between 1 and maxDimension.
void checkDimensions(char const * what, std::uint64_t width, std::uint64_t height);

// Pixels of the one picture a single-image file holds: level 0 of face 0.
std::vector<std::uint32_t> firstPicture(Image const & image);

// A single-image file's picture as one level of tightly packed rows.
Image singlePicture(ImageInfo const & info, std::vector<std::uint8_t> pixels);

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
