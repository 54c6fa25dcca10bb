#pragma once
// Small writers of image file headers, so each test states its file byte by byte.
#include "d3dx9/image/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace image_test {

using namespace platform::d3dx9::image;

struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes & u8(std::uint32_t v) {
        data.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes & u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes & u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes & zeros(std::size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes & append(std::vector<std::uint8_t> const & more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    Bytes & append(std::initializer_list<std::uint8_t> more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
};

inline Image read(std::vector<std::uint8_t> const & file) { return readImage(file.data(), file.size()); }
inline ImageInfo info(std::vector<std::uint8_t> const & file) { return readImageInfo(file.data(), file.size()); }

// The pixel format part of a DDS header.
struct DdsPixelFormat {
    std::uint32_t flags = 0;
    std::uint32_t fourCC = 0;
    std::uint32_t bits = 0;
    std::uint32_t r = 0, g = 0, b = 0, a = 0;
};

std::uint32_t const ddsFourCC = 0x4, ddsRgb = 0x40, ddsAlphaPixels = 0x1, ddsAlpha = 0x2, ddsLuminance = 0x20000;
std::uint32_t const ddsCubeAllFaces = 0x200 | 0xfc00;

// Magic and a 124-byte header; the caller appends the data.
inline Bytes ddsHeader(std::uint32_t width, std::uint32_t height, std::uint32_t mipCount, DdsPixelFormat pf,
                       std::uint32_t caps2 = 0) {
    Bytes b;
    b.u32(makeFourCC('D', 'D', 'S', ' ')).u32(124).u32(0x1007 | (mipCount > 1 ? 0x20000 : 0));
    b.u32(height).u32(width).u32(0).u32(0).u32(mipCount).zeros(44);
    b.u32(32).u32(pf.flags).u32(pf.fourCC).u32(pf.bits).u32(pf.r).u32(pf.g).u32(pf.b).u32(pf.a);
    b.u32(0x1000 | (mipCount > 1 ? 0x400008 : 0)).u32(caps2).zeros(12);
    return b;
}

inline DdsPixelFormat fourCC(Format f) {
    DdsPixelFormat pf;
    pf.flags = ddsFourCC;
    pf.fourCC = f;
    return pf;
}

inline DdsPixelFormat argb32() { return {ddsRgb | ddsAlphaPixels, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000}; }

// A colour JPG of any size in about a hundred bytes: arithmetic-coded data
// may end at the end marker, and the decoder then supplies zero data for the
// rest of the picture.
inline std::vector<std::uint8_t> arithmeticJpg(std::uint32_t width, std::uint32_t height) {
    Bytes b;
    b.append({0xff, 0xd8});                    // start of image
    b.append({0xff, 0xdb, 0x00, 0x43, 0x00});  // one quantisation table of ones
    b.data.insert(b.data.end(), 64, 1);
    b.append({0xff, 0xc9, 0x00, 0x11, 8});     // extended sequential frame, arithmetic coding
    b.append({std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8), std::uint8_t(width), 3});
    b.append({1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    b.append({0xff, 0xda, 0x00, 0x0c, 3, 1, 0, 2, 0, 3, 0, 0, 63, 0});  // one scan of all three
    b.append({0xff, 0xd9});                    // end of image
    return b.data;
}

// A picture of distinct A8R8G8B8 values, for round trips.
inline std::vector<std::uint32_t> pattern(std::uint32_t width, std::uint32_t height, bool opaque) {
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t const a = opaque ? 0xff : (x * 37 + y * 11) & 0xff;
            pixels.push_back((a << 24) | (((x * 255) / width) << 16) | (((y * 255) / height) << 8) | ((x ^ y) * 23 & 0xff));
        }
    return pixels;
}

inline Image singleLevelOf(Format f, std::vector<std::uint32_t> const & pixels, std::uint32_t width,
                           std::uint32_t height) {
    Image image;
    image.format = f;
    image.width = width;
    image.height = height;
    image.levels.push_back(fromArgb(f, pixels.data(), width, height));
    return image;
}

}  // namespace image_test
