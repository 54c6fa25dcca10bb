// Pixel formats: sizes, and conversion of every uncompressed format to and
// from A8R8G8B8 through the channel masks of its layout.
#include "d3dx9/image/image.h"
#include "d3dx9/image/codec.h"

#include <algorithm>

namespace platform {
namespace d3dx9 {
namespace image {

// Convert one 4x4 DXT block to and from 16 A8R8G8B8 texels in row order (index y * 4 + x), as
// toArgb and fromArgb use them.
void decodeDxtBlock(Format f, std::uint8_t const * block, std::uint32_t out[16]);
void encodeDxtBlock(Format f, std::uint32_t const texels[16], std::uint8_t * out);

namespace {

// Describes where each channel of an uncompressed format sits in a pixel read as a little-endian
// integer of bits/8 bytes. A zero mask means the format lacks that channel.
struct Layout {
    Format format;
    std::uint32_t bits;
    std::uint32_t a, r, g, b;  // for luminance formats r holds the luminance mask
    std::uint32_t fill;        // unused bits written as ones (the X of X8R8G8B8)
    bool luminance;
};

// These are the formats that toArgb and fromArgb handle through masks, and formatOfMasks searches
// this table in order. G16R16 has no blue mask, so its blue reads as full intensity.
Layout const layouts[] = {
    {format::R8G8B8, 24, 0, 0xff0000, 0xff00, 0xff, 0, false},
    {format::A8R8G8B8, 32, 0xff000000, 0xff0000, 0xff00, 0xff, 0, false},
    {format::X8R8G8B8, 32, 0, 0xff0000, 0xff00, 0xff, 0xff000000, false},
    {format::R5G6B5, 16, 0, 0xf800, 0x07e0, 0x001f, 0, false},
    {format::X1R5G5B5, 16, 0, 0x7c00, 0x03e0, 0x001f, 0x8000, false},
    {format::A1R5G5B5, 16, 0x8000, 0x7c00, 0x03e0, 0x001f, 0, false},
    {format::A4R4G4B4, 16, 0xf000, 0x0f00, 0x00f0, 0x000f, 0, false},
    {format::R3G3B2, 8, 0, 0xe0, 0x1c, 0x03, 0, false},
    {format::A8, 8, 0xff, 0, 0, 0, 0, false},
    {format::A8R3G3B2, 16, 0xff00, 0xe0, 0x1c, 0x03, 0, false},
    {format::X4R4G4B4, 16, 0, 0x0f00, 0x00f0, 0x000f, 0xf000, false},
    {format::A2B10G10R10, 32, 0xc0000000, 0x000003ff, 0x000ffc00, 0x3ff00000, 0, false},
    {format::A8B8G8R8, 32, 0xff000000, 0xff, 0xff00, 0xff0000, 0, false},
    {format::X8B8G8R8, 32, 0, 0xff, 0xff00, 0xff0000, 0xff000000, false},
    {format::G16R16, 32, 0, 0x0000ffff, 0xffff0000, 0, 0, false},
    {format::A2R10G10B10, 32, 0xc0000000, 0x3ff00000, 0x000ffc00, 0x000003ff, 0, false},
    {format::L8, 8, 0, 0xff, 0, 0, 0, true},
    {format::A8L8, 16, 0xff00, 0xff, 0, 0, 0, true},
    {format::A4L4, 8, 0xf0, 0x0f, 0, 0, 0, true},
    {format::L16, 16, 0, 0xffff, 0, 0, 0, true},
};

// Linear search that returns nullptr for the DXT formats, A16B16G16R16, P8 and unknown formats.
Layout const * layoutOf(Format f) {
    for (Layout const & l : layouts)
        if (l.format == f) return &l;
    return nullptr;
}

// Bytes per 4x4 block, or 0 for any other format; isCompressed relies on that 0.
std::uint32_t dxtBlockBytes(Format f) {
    if (f == format::DXT1) return 8;
    if (f == format::DXT2 || f == format::DXT3 || f == format::DXT4 || f == format::DXT5) return 16;
    return 0;
}

// One channel of a mask: where it sits and how to scale it to and from 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint64_t max = 0;

    // shift is the position of the lowest set bit and max is the channel's largest value, so
    // 0xf800 gives shift 11 and max 31. A zero mask leaves max at 0, which is why callers use to8
    // only on channels with a non-zero mask.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    std::uint32_t to8(std::uint32_t pixel) const {
        std::uint64_t v = (pixel & mask) >> shift;
        // Scales 0..max to 0..255 with rounding to nearest: a 5-bit 16 gives (16*255+15)/31 = 132.
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
    std::uint32_t from8(std::uint32_t v8) const {
        // The inverse scaling: 132 gives (132*31+127)/255 = 16, so a 5-bit value survives the
        // round trip.
        return static_cast<std::uint32_t>(((v8 * max + 127) / 255) << shift) & mask;
    }
};

// Built once per toArgb or fromArgb call, so the mask shifts are found once rather than for every
// pixel.
struct Unpacker {
    Channel a, r, g, b;
    std::uint32_t bytes;
    bool luminance;
    explicit Unpacker(Layout const & l)
        : a(l.a), r(l.r), g(l.g), b(l.b), bytes(l.bits / 8), luminance(l.luminance) {}
};

// Assembles a 1- to 4-byte pixel little-endian: R8G8B8 bytes B, G, R become 0xRRGGBB, which
// matches its masks.
std::uint32_t loadPixel(std::uint8_t const * p, std::uint32_t bytes) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

void storePixel(std::uint8_t * p, std::uint32_t bytes, std::uint32_t v) {
    for (std::uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The weights 77, 150 and 29 sum to 256, so white stays (255*256+128)>>8 = 255 and the result
// always fits in 8 bits.
std::uint32_t luminanceOf(std::uint32_t argb) {
    std::uint32_t r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    return (r * 77 + g * 150 + b * 29 + 128) >> 8;
}

[[noreturn]] void unsupported(Format f) {
    throw ImageError("pixel format " + std::to_string(f) + " is not supported");
}

}  // namespace

bool isCompressed(Format f) { return dxtBlockBytes(f) != 0; }

bool isConvertible(Format f) { return layoutOf(f) || isCompressed(f) || f == format::A16B16G16R16; }

// P8 has a size but no layout, and A16B16G16R16 gets its size outside the table.
std::uint32_t bitsPerPixel(Format f) {
    if (Layout const * l = layoutOf(f)) return l->bits;
    if (f == format::A16B16G16R16) return 64;
    if (f == format::P8) return 8;
    return 0;
}

bool hasAlpha(Format f) {
    if (Layout const * l = layoutOf(f)) return l->a != 0;
    return f == format::A16B16G16R16 || f == format::DXT1 || f == format::DXT2 || f == format::DXT3 ||
           f == format::DXT4 || f == format::DXT5;
}

std::uint32_t rowPitch(Format f, std::uint32_t width) {
    // Counts whole blocks per row, at least one: DXT1 at width 10 takes 3 blocks, 24 bytes, and
    // width 0 still takes one block.
    if (std::uint32_t block = dxtBlockBytes(f)) return std::max(1u, (width + 3) / 4) * block;
    std::uint32_t bits = bitsPerPixel(f);
    // A format with no known size throws ImageError instead of yielding a zero pitch.
    if (!bits) unsupported(f);
    // Rounds up to whole bytes, so R8G8B8 at width 10 gives 30 bytes.
    return (width * bits + 7) / 8;
}

std::uint32_t rowCount(Format f, std::uint32_t height) {
    // DXT rows are block rows, at least one: height 5 gives 2.
    return isCompressed(f) ? std::max(1u, (height + 3) / 4) : height;
}

std::uint64_t levelSize(Format f, std::uint32_t width, std::uint32_t height) {
    return static_cast<std::uint64_t>(rowPitch(f, width)) * rowCount(f, height);
}

Level makeLevel(Format f, std::uint32_t width, std::uint32_t height) {
    Level level;
    level.width = width;
    level.height = height;
    level.pitch = rowPitch(f, width);
    level.bytes.assign(static_cast<std::size_t>(levelSize(f, width, height)), 0);
    return level;
}

std::uint32_t fullMipCount(std::uint32_t width, std::uint32_t height) {
    std::uint32_t count = 1;
    // Adds one level per halving of the longer side until it reaches 1, so 256x64 gives 9 levels
    // and 1x1 gives 1.
    for (std::uint32_t side = std::max(width, height); side > 1; side /= 2) ++count;
    return count;
}

std::vector<std::uint32_t> toArgb(Format f, Level const & level) {
    std::uint32_t const w = level.width, h = level.height;
    // The bytes must cover pitch times rows, and each row must hold a full row of pixels, because
    // the loops below index by pitch with no further checks. A zero height needs no pitch.
    if (level.bytes.size() < static_cast<std::uint64_t>(level.pitch) * rowCount(f, h) ||
        (h && level.pitch < rowPitch(f, w)))
        throw ImageError("level data is smaller than its size");
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);

    if (isCompressed(f)) {
        std::uint32_t const blockBytes = dxtBlockBytes(f);
        std::uint32_t block[16];
        // Blocks that hang past the right or bottom edge are decoded whole, but only the texels
        // inside width and height are kept.
        for (std::uint32_t by = 0; by < rowCount(f, h); ++by) {
            std::uint8_t const * row = level.bytes.data() + static_cast<std::size_t>(by) * level.pitch;
            for (std::uint32_t bx = 0; bx * 4 < w; ++bx) {
                decodeDxtBlock(f, row + bx * blockBytes, block);
                for (std::uint32_t y = 0; y < 4 && by * 4 + y < h; ++y)
                    for (std::uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x)
                        out[static_cast<std::size_t>(by * 4 + y) * w + bx * 4 + x] = block[y * 4 + x];
            }
        }
        return out;
    }

    if (f == format::A16B16G16R16) {
        for (std::uint32_t y = 0; y < h; ++y) {
            std::uint8_t const * p = level.bytes.data() + static_cast<std::size_t>(y) * level.pitch;
            for (std::uint32_t x = 0; x < w; ++x, p += 8) {
                std::uint32_t c[4];
                // Each 16-bit channel scales to 8 bits with rounding, so 65535 gives 255 and 32768
                // gives 128. The channels lie in memory as R, G, B, A, each little-endian.
                for (int i = 0; i < 4; ++i) c[i] = ((p[2 * i] | (p[2 * i + 1] << 8)) * 255u + 32767) / 65535;
                out[static_cast<std::size_t>(y) * w + x] = (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
            }
        }
        return out;
    }

    Layout const * layout = layoutOf(f);
    if (!layout) unsupported(f);

    // The two 32-bit ARGB layouts copy straight through, and X8R8G8B8 is forced opaque whatever
    // its unused byte holds.
    if (f == format::A8R8G8B8 || f == format::X8R8G8B8) {
        std::uint32_t const alpha = f == format::X8R8G8B8 ? 0xff000000u : 0;
        for (std::uint32_t y = 0; y < h; ++y) {
            std::uint8_t const * p = level.bytes.data() + static_cast<std::size_t>(y) * level.pitch;
            std::uint32_t * o = out.data() + static_cast<std::size_t>(y) * w;
            for (std::uint32_t x = 0; x < w; ++x) o[x] = loadU32(p + 4 * x) | alpha;
        }
        return out;
    }

    Unpacker const u(*layout);
    // Colour channels a format lacks read as 0 for alpha-only formats and as
    // full intensity otherwise; a missing alpha is opaque.
    std::uint32_t const missing = f == format::A8 ? 0 : 0xff;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t const * p = level.bytes.data() + static_cast<std::size_t>(y) * level.pitch;
        std::uint32_t * o = out.data() + static_cast<std::size_t>(y) * w;
        for (std::uint32_t x = 0; x < w; ++x, p += u.bytes) {
            std::uint32_t const v = loadPixel(p, u.bytes);
            std::uint32_t const a = u.a.mask ? u.a.to8(v) : 0xff;
            std::uint32_t r, g, b;
            if (u.luminance) {
                // Luminance formats keep their level in the r mask and copy it to all three colour
                // channels: A8L8 0x8040 gives 0x80404040.
                r = g = b = u.r.to8(v);
            } else {
                r = u.r.mask ? u.r.to8(v) : missing;
                g = u.g.mask ? u.g.to8(v) : missing;
                b = u.b.mask ? u.b.to8(v) : missing;
            }
            o[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return out;
}

Level fromArgb(Format f, std::uint32_t const * pixels, std::uint32_t width, std::uint32_t height) {
    // The level starts zero-filled, so bits that no mask covers stay zero unless fill sets them.
    Level level = makeLevel(f, width, height);
    if (isCompressed(f)) {
        // An empty level has no texels to encode, and a zero side would make height - 1 or width -
        // 1 wrap.
        if (!width || !height) return level;
        // Blocks past the edge of a small level repeat its last row and column.
        std::uint32_t const blockBytes = dxtBlockBytes(f);
        std::uint32_t texels[16];
        for (std::uint32_t by = 0; by < rowCount(f, height); ++by)
            for (std::uint32_t bx = 0; bx * 4 < width; ++bx) {
                // For a 2x3 level, every block reads column min(x,1) and row min(y,2).
                for (std::uint32_t y = 0; y < 4; ++y)
                    for (std::uint32_t x = 0; x < 4; ++x)
                        texels[y * 4 + x] = pixels[static_cast<std::size_t>(std::min(by * 4 + y, height - 1)) * width +
                                                   std::min(bx * 4 + x, width - 1)];
                encodeDxtBlock(f, texels, level.bytes.data() + static_cast<std::size_t>(by) * level.pitch + bx * blockBytes);
            }
        return level;
    }

    if (f == format::A16B16G16R16) {
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t * p = level.bytes.data() + static_cast<std::size_t>(y) * level.pitch;
            for (std::uint32_t x = 0; x < width; ++x, p += 8) {
                std::uint32_t const v = pixels[static_cast<std::size_t>(y) * width + x];
                // Ordered R, G, B, A to match the byte order toArgb reads.
                std::uint32_t const c[4] = {(v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff, v >> 24};
                for (int i = 0; i < 4; ++i) {
                    p[2 * i] = static_cast<std::uint8_t>(c[i]);  // v * 257 in little-endian halves
                    p[2 * i + 1] = static_cast<std::uint8_t>(c[i]);
                }
            }
        }
        return level;
    }

    Layout const * layout = layoutOf(f);
    if (!layout) unsupported(f);
    Unpacker const u(*layout);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t * p = level.bytes.data() + static_cast<std::size_t>(y) * level.pitch;
        std::uint32_t const * in = pixels + static_cast<std::size_t>(y) * width;
        // Copies directly, as toArgb does; fill sets the X byte of X8R8G8B8 to 0xff and is 0 for
        // A8R8G8B8.
        if (f == format::A8R8G8B8 || f == format::X8R8G8B8) {
            for (std::uint32_t x = 0; x < width; ++x) storeU32(p + 4 * x, in[x] | layout->fill);
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x, p += u.bytes) {
            std::uint32_t const v = in[x];
            // fill sets the unused bits to ones, such as bit 15 of X1R5G5B5. Each present channel
            // is then rescaled and ORed into place.
            std::uint32_t out = layout->fill;
            if (u.a.mask) out |= u.a.from8(v >> 24);
            if (u.luminance) {
                // Colour is reduced to a single luminance value before it is scaled into the r
                // mask, so L16 stores 255 as 65535.
                out |= u.r.from8(luminanceOf(v));
            } else {
                if (u.r.mask) out |= u.r.from8((v >> 16) & 0xff);
                if (u.g.mask) out |= u.g.from8((v >> 8) & 0xff);
                if (u.b.mask) out |= u.b.from8(v & 0xff);
            }
            storePixel(p, u.bytes, out);
        }
    }
    return level;
}

Image convert(Image const & image, Format to) {
    // The same format returns a plain copy, so DXT data is neither decoded nor encoded again.
    if (to == image.format) return image;
    Image out = image;
    out.format = to;
    // faces and levelCount carry over from the copy, and each level goes through A8R8G8B8 at its
    // own size.
    for (std::size_t i = 0; i < image.levels.size(); ++i) {
        Level const & level = image.levels[i];
        std::vector<std::uint32_t> const pixels = toArgb(image.format, level);
        out.levels[i] = fromArgb(to, pixels.data(), level.width, level.height);
    }
    return out;
}

bool masksOf(Format f, Masks & masks) {
    Layout const * l = layoutOf(f);
    if (!l) return false;
    masks.bits = l->bits;
    masks.r = l->r;
    masks.g = l->g;
    masks.b = l->b;
    masks.a = l->a;
    masks.luminance = l->luminance;
    return true;
}

// Every field except fill must match exactly, so masks that describe no table entry give Unknown.
Format formatOfMasks(Masks const & m) {
    for (Layout const & l : layouts)
        if (l.bits == m.bits && l.luminance == m.luminance && l.r == m.r && l.g == m.g && l.b == m.b && l.a == m.a)
            return l.format;
    return format::Unknown;
}

// Both sides must lie in 1..maxDimension, and the 64-bit parameters let header values wider than
// 32 bits be tested without wrapping.
void checkDimensions(char const * what, std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0 || width > maxDimension || height > maxDimension)
        throw ImageError(std::string(what) + ": image size " + std::to_string(width) + "x" +
                         std::to_string(height) + " is out of range");
}

// levels[0] is level 0 of face 0 in the face-major order.
std::vector<std::uint32_t> firstPicture(Image const & image) {
    if (image.levels.empty()) throw ImageError("image has no levels");
    return toArgb(image.format, image.levels[0]);
}

// Builds one face with one level, keeping the default faces and levelCount of 1. The pitch follows
// from the format, so toArgb can later check the moved bytes against it.
Image singlePicture(ImageInfo const & info, std::vector<std::uint8_t> pixels) {
    Image image;
    image.format = info.format;
    image.width = info.width;
    image.height = info.height;
    Level level;
    level.width = info.width;
    level.height = info.height;
    level.pitch = rowPitch(image.format, level.width);
    level.bytes = std::move(pixels);
    image.levels.push_back(std::move(level));
    return image;
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
