// TGA: true-colour (16, 24 and 32 bits) and greyscale (8 bits, 16 with
// alpha) images, plain or run-length encoded, stored from either corner.
// The pixel bytes of a TGA already have the little-endian layout of the
// matching D3D format; only row order and compression differ.
#include "d3dx9/image/codec.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

std::size_t const headerSize = 18;

struct Header {
    std::uint32_t idLength, colourMapType, imageType;
    std::uint32_t colourMapLength, colourMapEntryBits;
    std::uint32_t width, height, depth, descriptor;
};

Header readHeader(ByteReader & in) {
    Header h;
    h.idLength = in.u8();
    h.colourMapType = in.u8();
    h.imageType = in.u8();
    in.u16();  // first colour map entry
    h.colourMapLength = in.u16();
    h.colourMapEntryBits = in.u8();
    in.u16();  // x origin
    in.u16();  // y origin
    h.width = in.u16();
    h.height = in.u16();
    h.depth = in.u8();
    h.descriptor = in.u8();
    return h;
}

bool greyscale(Header const & h) { return h.imageType == 3 || h.imageType == 11; }
bool encoded(Header const & h) { return h.imageType == 10 || h.imageType == 11; }

bool plausible(Header const & h) {
    if (h.colourMapType > 1 || (h.descriptor & 0xc0) || h.width == 0 || h.height == 0) return false;
    switch (h.imageType) {
    case 2:
    case 10:
        return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    case 3:
    case 11:
        return h.depth == 8 || h.depth == 16;
    case 1:
    case 9:  // colour-mapped: recognised so that the refusal is clear
        return h.depth == 8 || h.depth == 16;
    default:
        return false;
    }
}

Format formatOf(Header const & h) {
    if (greyscale(h)) return h.depth == 8 ? format::L8 : format::A8L8;
    switch (h.depth) {
    case 32:
        return format::A8R8G8B8;
    case 24:
        return format::R8G8B8;
    case 16:
        return (h.descriptor & 0x0f) ? format::A1R5G5B5 : format::X1R5G5B5;
    default:
        return format::X1R5G5B5;
    }
}

Header parse(ByteReader & in) {
    Header const h = readHeader(in);
    if (!plausible(h)) in.fail("not a TGA file");
    if (h.imageType == 1 || h.imageType == 9) in.fail("colour-mapped images are not supported");
    checkDimensions("TGA", h.width, h.height);
    in.skip(h.idLength);
    if (h.colourMapType == 1) in.skip(static_cast<std::size_t>(h.colourMapLength) * ((h.colourMapEntryBits + 7) / 8));
    return h;
}

// Run-length packets: a header byte whose top bit marks a run of one pixel
// repeated, else that many raw pixels; packets may cross rows.
void decodeRuns(ByteReader & in, std::uint8_t * out, std::size_t pixels, std::uint32_t bpp) {
    std::size_t done = 0;
    while (done < pixels) {
        std::uint32_t const packet = in.u8();
        std::size_t const count = std::min<std::size_t>((packet & 0x7f) + 1, pixels - done);
        if (packet & 0x80) {
            std::uint8_t const * pixel = in.take(bpp);
            for (std::size_t i = 0; i < count; ++i) std::memcpy(out + (done + i) * bpp, pixel, bpp);
        } else {
            std::memcpy(out + done * bpp, in.take(count * bpp), count * bpp);
            // A raw packet running past the last pixel: its surplus is dropped.
            std::size_t const surplus = (packet & 0x7f) + 1 - count;
            in.skip(std::min(surplus * bpp, in.remaining()));
        }
        done += count;
    }
}

class TgaCodec : public Codec {
public:
    FileFormat fileFormat() const override { return FileFormat::TGA; }
    char const * name() const override { return "TGA"; }

    bool recognises(std::uint8_t const * data, std::size_t size) const override {
        if (size < headerSize) return false;
        ByteReader in(data, size, "TGA");
        return plausible(readHeader(in));
    }

    ImageInfo readInfo(std::uint8_t const * data, std::size_t size) const override {
        ByteReader in(data, size, "TGA");
        Header const h = parse(in);
        ImageInfo info;
        info.width = h.width;
        info.height = h.height;
        info.format = formatOf(h);
        info.fileFormat = FileFormat::TGA;
        return info;
    }

    Image read(std::uint8_t const * data, std::size_t size, SizeLimit) const override {
        ByteReader in(data, size, "TGA");
        Header const h = parse(in);
        Format const f = formatOf(h);
        std::uint32_t const bpp = (h.depth + 7) / 8;
        std::size_t const pixels = static_cast<std::size_t>(h.width) * h.height;
        // Enough data must be there before the pixels are allocated: every
        // pixel, or for runs one packet of up to 128 pixels each.
        std::size_t const least = encoded(h) ? (pixels + 127) / 128 * (1 + bpp) : pixels * bpp;
        if (least > in.remaining()) in.fail("data ends before the last pixel");

        std::vector<std::uint8_t> stored(pixels * bpp);
        if (encoded(h))
            decodeRuns(in, stored.data(), pixels, bpp);
        else
            std::memcpy(stored.data(), in.take(stored.size()), stored.size());

        Image image;
        image.format = f;
        image.width = h.width;
        image.height = h.height;
        Level level = makeLevel(f, h.width, h.height);
        bool const bottomUp = !(h.descriptor & 0x20);
        bool const rightToLeft = (h.descriptor & 0x10) != 0;
        std::size_t const rowBytes = static_cast<std::size_t>(h.width) * bpp;
        for (std::uint32_t y = 0; y < h.height; ++y) {
            std::uint8_t const * from = stored.data() + (bottomUp ? h.height - 1 - y : y) * rowBytes;
            std::uint8_t * to = level.bytes.data() + y * rowBytes;
            if (!rightToLeft) {
                std::memcpy(to, from, rowBytes);
            } else {
                for (std::uint32_t x = 0; x < h.width; ++x)
                    std::memcpy(to + x * bpp, from + (h.width - 1 - x) * bpp, bpp);
            }
        }
        image.levels.push_back(std::move(level));
        return image;
    }

    // 32 bits with alpha, 24 without, top row first.
    std::vector<std::uint8_t> write(Image const & image) const override {
        Level const & top = image.levels.at(0);
        std::vector<std::uint32_t> const pixels = firstPicture(image);
        bool const alpha = hasAlpha(image.format);
        ByteWriter out;
        out.u8(0);
        out.u8(0);
        out.u8(2);
        out.zeros(5);
        out.u16(0);
        out.u16(0);
        out.u16(top.width);
        out.u16(top.height);
        out.u8(alpha ? 32 : 24);
        out.u8(alpha ? 0x28 : 0x20);
        out.bytes.reserve(out.bytes.size() + pixels.size() * 4);
        for (std::uint32_t const p : pixels) {
            out.u8(p);
            out.u8(p >> 8);
            out.u8(p >> 16);
            if (alpha) out.u8(p >> 24);
        }
        return std::move(out.bytes);
    }
};

}  // namespace

Codec const & tgaCodec() {
    static TgaCodec const codec;
    return codec;
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
