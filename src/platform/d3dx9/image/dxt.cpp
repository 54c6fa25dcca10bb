// DXT1-5 blocks to and from A8R8G8B8 texels. The encoder is a plain one:
// endpoints from the bounding box of the block's colours (and alphas), each
// texel taking the nearest value between them.
#include "d3dx9/image/image.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

struct Rgb {
    std::uint32_t r, g, b;
};

// The top bits of each channel are repeated into its low bits, so the full ranges map to 0..255.
// For example, red 31 gives 248 | 7 = 255 and green 32 gives 128 | 2 = 130.
Rgb expand565(std::uint32_t c) {
    std::uint32_t const r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

std::uint32_t pack(std::uint32_t a, Rgb c) { return (a << 24) | (c.r << 16) | (c.g << 8) | c.b; }

// A weighted average, rounded to nearest. For example, 0 with weight 2 and 255 with weight 1 gives
// (255 + 1) / 3 = 85.
Rgb mix(Rgb x, std::uint32_t wx, Rgb y, std::uint32_t wy) {
    std::uint32_t const total = wx + wy;
    return {(x.r * wx + y.r * wy + total / 2) / total, (x.g * wx + y.g * wy + total / 2) / total,
            (x.b * wx + y.b * wy + total / 2) / total};
}

// The colour half of a block. A DXT1 block whose first colour does not
// exceed the second has three colours and transparent black; the blocks of
// the alpha formats always have four colours.
void decodeColours(std::uint8_t const * block, bool dxt1, std::uint32_t out[16]) {
    // The two endpoints are little-endian 16-bit 5:6:5 values. Comparing the raw values, not the
    // expanded colours, chooses the block's mode.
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
    // Two bits per texel, with texel 0 in the lowest bits.
    std::uint32_t const bits = block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<std::uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

void setAlpha(std::uint32_t & texel, std::uint32_t alpha) { texel = (texel & 0x00ffffffu) | (alpha << 24); }

}  // namespace

// DXT1 blocks are 8 bytes. The others are 16 bytes, with alpha in the first 8 and the colour half
// in the last 8. DXT2 takes DXT3's path, DXT4 takes DXT5's, and colours are left as stored.
void decodeDxtBlock(Format f, std::uint8_t const * block, std::uint32_t out[16]) {
    if (f == format::DXT1) {
        decodeColours(block, true, out);
        return;
    }
    decodeColours(block + 8, false, out);
    if (f == format::DXT2 || f == format::DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Four bits per texel, low nibble first. Multiplying by 17 maps 0..15 onto 0..255, so
            // 15 becomes 255.
            std::uint32_t const nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
            setAlpha(out[i], nibble * 17);
        }
        return;
    }
    std::uint32_t const a0 = block[0], a1 = block[1];
    std::uint32_t alphas[8] = {a0, a1};
    // When the first alpha is larger, six values are interpolated between the two. Otherwise four
    // are, and 0 and 255 fill the last two slots. For example, a0 = 255 and a1 = 0 give alphas[2]
    // = (6 * 255 + 3) / 7 = 218.
    if (a0 > a1) {
        for (std::uint32_t i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (std::uint32_t i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    std::uint64_t bits = 0;
    // The 48 index bits give three bits per texel, texel 0 lowest.
    for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) setAlpha(out[i], alphas[(bits >> (3 * i)) & 7]);
}

namespace {

// Each channel is scaled to 5 or 6 bits, rounded to nearest. For example, 255 becomes 31, and 128
// becomes (3968 + 127) / 255 = 16.
std::uint32_t to565(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (((r * 31 + 127) / 255) << 11) | (((g * 63 + 127) / 255) << 5) | ((b * 31 + 127) / 255);
}

// The squared RGB distance; alpha is ignored.
std::uint32_t distance(std::uint32_t argb, std::uint32_t other) {
    std::uint32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
        int const d = static_cast<int>((argb >> (8 * c)) & 0xff) - static_cast<int>((other >> (8 * c)) & 0xff);
        sum += static_cast<std::uint32_t>(d * d);
    }
    return sum;
}

// The colour half: opaque texels set the endpoints. With transparent texels
// (DXT1 only) the block uses three colours and index 3 for them.
void encodeColours(std::uint32_t const texels[16], bool dxt1, bool transparency, std::uint8_t * out) {
    // lo and hi form the bounding box of the counted texels' red, green and blue values.
    std::uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        // With transparency on, a texel whose alpha is below 128 counts as transparent and is left
        // out.
        if (transparency && (texels[i] >> 24) < 128) continue;
        any = true;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t const v = (texels[i] >> (16 - 8 * c)) & 0xff;
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    }
    // A block with no counted texel gets black endpoints.
    if (!any) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    // The endpoints lie on the diagonal of the box that the colours follow:
    // a channel that falls as red rises swaps its ends.
    int covariance[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        if (transparency && (texels[i] >> 24) < 128) continue;
        int const r = static_cast<int>((texels[i] >> 16) & 0xff) - static_cast<int>((lo[0] + hi[0]) / 2);
        for (int c = 1; c < 3; ++c)
            covariance[c] += r * (static_cast<int>((texels[i] >> (16 - 8 * c)) & 0xff) - static_cast<int>((lo[c] + hi[c]) / 2));
    }
    for (int c = 1; c < 3; ++c)
        if (covariance[c] < 0) std::swap(lo[c], hi[c]);
    // The box's upper corner becomes colour 0 and its lower corner colour 1.
    std::uint32_t c0 = to565(hi[0], hi[1], hi[2]), c1 = to565(lo[0], lo[1], lo[2]);
    // A DXT1 block has four colours when colour 0 is above colour 1, else three.
    if (transparency ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    bool const fourColours = !dxt1 || c0 > c1;
    Rgb const e0 = expand565(c0), e1 = expand565(c1);
    // In the three-colour mode, slot 3 is transparent black and slot 2 is the midpoint.
    std::uint32_t candidates[4] = {pack(0xff, e0), pack(0xff, e1), pack(0xff, mix(e0, 1, e1, 1)), 0};
    if (fourColours) {
        candidates[2] = pack(0xff, mix(e0, 2, e1, 1));
        candidates[3] = pack(0xff, mix(e0, 1, e1, 2));
    }
    std::uint32_t const usable = fourColours ? 4 : 3;
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        // Transparent texels keep index 3. Opaque ones start from candidate 0, and on a tie keep
        // the lower index.
        std::uint32_t index = 3;
        if (!(transparency && (texels[i] >> 24) < 128)) {
            index = 0;
            for (std::uint32_t k = 1; k < usable; ++k)
                if (distance(texels[i], candidates[k]) < distance(texels[i], candidates[index])) index = k;
        }
        bits |= index << (2 * i);
    }
    out[0] = static_cast<std::uint8_t>(c0);
    out[1] = static_cast<std::uint8_t>(c0 >> 8);
    out[2] = static_cast<std::uint8_t>(c1);
    out[3] = static_cast<std::uint8_t>(c1 >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Always writes the larger alpha first, which selects the eight-value ramp, and uses the same
// interpolation as decodeDxtBlock. When every alpha is equal, the loop below tries no candidate
// other than 0, so every index is 0.
void encodeAlphaRamp(std::uint32_t const texels[16], std::uint8_t * out) {
    std::uint32_t lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        lo = std::min(lo, texels[i] >> 24);
        hi = std::max(hi, texels[i] >> 24);
    }
    std::uint32_t alphas[8] = {hi, lo};
    for (std::uint32_t i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * hi + i * lo + 3) / 7;
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        std::uint32_t const a = texels[i] >> 24;
        std::uint32_t best = 0;
        for (std::uint32_t k = 1; k < (hi > lo ? 8u : 1u); ++k)
            if (std::abs(static_cast<int>(alphas[k]) - static_cast<int>(a)) <
                std::abs(static_cast<int>(alphas[best]) - static_cast<int>(a)))
                best = k;
        bits |= static_cast<std::uint64_t>(best) << (3 * i);
    }
    out[0] = static_cast<std::uint8_t>(hi);
    out[1] = static_cast<std::uint8_t>(lo);
    for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

// A DXT1 block switches to transparency when any texel's alpha is below 128. The alpha formats
// encode colour into the last 8 bytes without transparency, since their alpha is stored
// separately.
void encodeDxtBlock(Format f, std::uint32_t const texels[16], std::uint8_t * out) {
    if (f == format::DXT1) {
        bool transparent = false;
        for (int i = 0; i < 16; ++i) transparent = transparent || (texels[i] >> 24) < 128;
        encodeColours(texels, true, transparent, out);
        return;
    }
    encodeColours(texels, false, false, out + 8);
    if (f == format::DXT2 || f == format::DXT3) {
        for (int i = 0; i < 8; ++i) {
            // Each 8-bit alpha is rounded to 4 bits, two texels per byte, with the even texel in
            // the low nibble. For example, 128 gives (1920 + 127) / 255 = 8.
            std::uint32_t const a0 = ((texels[2 * i] >> 24) * 15 + 127) / 255;
            std::uint32_t const a1 = ((texels[2 * i + 1] >> 24) * 15 + 127) / 255;
            out[i] = static_cast<std::uint8_t>(a0 | (a1 << 4));
        }
        return;
    }
    // DXT4, DXT5 and any other format not handled above get the interpolated alpha ramp.
    encodeAlphaRamp(texels, out);
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
