// Resampling of A8R8G8B8 pixels: resizing and mip chains.
#include "d3dx9/image/image.h"

#include <algorithm>

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

// The span of source texels [begin, end) that target texel i covers.
void span(std::uint32_t i, std::uint32_t source, std::uint32_t target, std::uint32_t & begin, std::uint32_t & end) {
    // Target texel i covers source texels from floor(i*source/target) to
    // floor((i+1)*source/target), and the 64-bit product keeps i*source from wrapping. For source
    // 5 and target 2, texel 0 covers [0,2) and texel 1 covers [2,5).
    begin = static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * source / target);
    end = static_cast<std::uint32_t>(static_cast<std::uint64_t>(i + 1) * source / target);
    // When enlarging, a span can come out empty. For example, source 2, target 5, texel 1 gives
    // [0,0), which is widened here to [0,1) so that average never divides by zero.
    if (end <= begin) end = begin + 1;
}

// Averages each 8-bit channel over the rectangle [x0,x1) x [y0,y1) of rows that are width texels
// long. The rectangle must hold at least one texel.
std::uint32_t average(std::uint32_t const * pixels, std::uint32_t width, std::uint32_t x0, std::uint32_t x1,
                      std::uint32_t y0, std::uint32_t y1) {
    std::uint64_t sum[4] = {0, 0, 0, 0};
    for (std::uint32_t y = y0; y < y1; ++y) {
        std::uint32_t const * row = pixels + static_cast<std::size_t>(y) * width;
        for (std::uint32_t x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c) sum[c] += (row[x] >> (8 * c)) & 0xff;
    }
    std::uint64_t const count = static_cast<std::uint64_t>(x1 - x0) * (y1 - y0);
    std::uint32_t out = 0;
    // Adding count/2 before dividing rounds to nearest: channel values 10 and 11 over two texels
    // give (21+1)/2 = 11.
    for (int c = 0; c < 4; ++c) out |= static_cast<std::uint32_t>((sum[c] + count / 2) / count) << (8 * c);
    return out;
}

}  // namespace

std::vector<std::uint32_t> resize(std::uint32_t const * pixels, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t newWidth, std::uint32_t newHeight, Filter filter) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(newWidth) * newHeight, 0);
    if (!width || !height) return out;
    // Equal sizes take this copying path whatever the filter, since every span there would be a
    // single texel.
    if (filter == Filter::None || (width == newWidth && height == newHeight)) {
        std::uint32_t const w = std::min(width, newWidth), h = std::min(height, newHeight);
        for (std::uint32_t y = 0; y < h; ++y)
            std::copy(pixels + static_cast<std::size_t>(y) * width, pixels + static_cast<std::size_t>(y) * width + w,
                      out.begin() + static_cast<std::size_t>(y) * newWidth);
        return out;
    }
    for (std::uint32_t y = 0; y < newHeight; ++y) {
        std::uint32_t y0, y1;
        span(y, height, newHeight, y0, y1);
        for (std::uint32_t x = 0; x < newWidth; ++x) {
            std::uint32_t & target = out[static_cast<std::size_t>(y) * newWidth + x];
            if (filter == Filter::Point) {
                // Point takes the texel under the target texel's centre: x = 0 with width 4 and
                // newWidth 2 gives 1*4/4, which is texel 1.
                std::uint32_t const sx = static_cast<std::uint32_t>((2ull * x + 1) * width / (2ull * newWidth));
                std::uint32_t const sy = static_cast<std::uint32_t>((2ull * y + 1) * height / (2ull * newHeight));
                target = pixels[static_cast<std::size_t>(sy) * width + sx];
            } else {
                // Linear, Triangle and Box all land here and give the same box average.
                std::uint32_t x0, x1;
                span(x, width, newWidth, x0, x1);
                target = average(pixels, width, x0, x1, y0, y1);
            }
        }
    }
    return out;
}

std::vector<std::uint32_t> halve(std::uint32_t const * pixels, std::uint32_t width, std::uint32_t height) {
    // Each side halves, rounding down but never below 1, so 5x1 becomes 2x1, and its second texel
    // averages source texels 2 to 4.
    return resize(pixels, width, height, std::max(1u, width / 2), std::max(1u, height / 2), Filter::Box);
}

void generateMips(Image & image, std::uint32_t levelCount) {
    std::uint32_t const full = fullMipCount(image.width, image.height);
    // A levelCount of 0, or one longer than the chain, gives the full chain.
    std::uint32_t const count = levelCount == 0 ? full : std::min(levelCount, full);
    std::vector<Level> levels;
    for (std::uint32_t face = 0; face < image.faces; ++face) {
        // This reference stays valid because image.levels is untouched until the new vector
        // replaces it, and level() still indexes with the old levelCount.
        Level const & top = image.level(face, 0);
        levels.push_back(top);
        std::vector<std::uint32_t> pixels = toArgb(image.format, top);
        std::uint32_t w = top.width, h = top.height;
        for (std::uint32_t i = 1; i < count; ++i) {
            // Each level is halved from the previous level's A8R8G8B8 pixels rather than from its
            // re-encoded bytes, so format rounding does not accumulate: 5x3 gives 2x1, then 1x1.
            pixels = halve(pixels.data(), w, h);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
            levels.push_back(fromArgb(image.format, pixels.data(), w, h));
        }
    }
    image.levels = std::move(levels);
    image.levelCount = count;
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
