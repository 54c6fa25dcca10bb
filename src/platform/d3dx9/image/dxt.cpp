// Decompression of DXT1-5 blocks to A8R8G8B8 texels.
#include "platform/d3dx9/image.h"

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

struct Rgb {
    std::uint32_t r, g, b;
};

Rgb expand565(std::uint32_t c) {
    std::uint32_t const r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

std::uint32_t pack(std::uint32_t a, Rgb c) { return (a << 24) | (c.r << 16) | (c.g << 8) | c.b; }

Rgb mix(Rgb x, std::uint32_t wx, Rgb y, std::uint32_t wy) {
    std::uint32_t const total = wx + wy;
    return {(x.r * wx + y.r * wy + total / 2) / total, (x.g * wx + y.g * wy + total / 2) / total,
            (x.b * wx + y.b * wy + total / 2) / total};
}

// The colour half of a block. A DXT1 block whose first colour does not
// exceed the second has three colours and transparent black; the blocks of
// the alpha formats always have four colours.
void decodeColours(std::uint8_t const * block, bool dxt1, std::uint32_t out[16]) {
    std::uint32_t const c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    Rgb const e0 = expand565(c0), e1 = expand565(c1);
    std::uint32_t palette[4];
    palette[0] = pack(0xff, e0);
    palette[1] = pack(0xff, e1);
    if (!dxt1 || c0 > c1) {
        palette[2] = pack(0xff, mix(e0, 2, e1, 1));
        palette[3] = pack(0xff, mix(e0, 1, e1, 2));
    } else {
        palette[2] = pack(0xff, mix(e0, 1, e1, 1));
        palette[3] = 0;
    }
    std::uint32_t const bits = block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<std::uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

void setAlpha(std::uint32_t & texel, std::uint32_t alpha) { texel = (texel & 0x00ffffffu) | (alpha << 24); }

}  // namespace

void decodeDxtBlock(Format f, std::uint8_t const * block, std::uint32_t out[16]) {
    if (f == format::DXT1) {
        decodeColours(block, true, out);
        return;
    }
    decodeColours(block + 8, false, out);
    if (f == format::DXT2 || f == format::DXT3) {
        for (int i = 0; i < 16; ++i) {
            std::uint32_t const nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
            setAlpha(out[i], nibble * 17);
        }
        return;
    }
    std::uint32_t const a0 = block[0], a1 = block[1];
    std::uint32_t alphas[8] = {a0, a1};
    if (a0 > a1) {
        for (std::uint32_t i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (std::uint32_t i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) setAlpha(out[i], alphas[(bits >> (3 * i)) & 7]);
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
