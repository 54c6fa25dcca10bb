#pragma once
// Shared body of the image reader fuzz targets: describe, decode, and run
// every decoded level through the pixel conversion, which checks that the
// levels have the sizes their format needs.
#include "d3dx9/image/image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace image_fuzz {

namespace img = platform::d3dx9::image;

inline void readAnything(std::uint8_t const * data, std::size_t size) {
    bool described = true;
    img::ImageInfo info;
    try {
        info = img::readImageInfo(data, size);
    } catch (img::ImageError const &) {
        described = false;
    }
    img::Image image;
    try {
        image = img::readImage(data, size);
    } catch (img::ImageError const &) {
        return;
    }
    // A file that decodes must also describe itself, and the same way.
    if (!described || info.width != image.width || info.height != image.height || info.format != image.format)
        std::abort();
    if (image.levels.size() != static_cast<std::size_t>(image.faces) * image.levelCount) std::abort();
    for (img::Level const & level : image.levels) {
        if (level.bytes.size() != img::levelSize(image.format, level.width, level.height)) std::abort();
        if (img::isConvertible(image.format) && level.width * level.height <= 4096)
            img::toArgb(image.format, level);
    }
}

// Reads the input only when it is of the one kind, so the time goes to
// that kind's decoder.
inline void readOnly(img::FileFormat kind, std::uint8_t const * data, std::size_t size) {
    try {
        if (img::detectFormat(data, size) != kind) return;
    } catch (img::ImageError const &) {
        return;
    }
    readAnything(data, size);
}

}  // namespace image_fuzz
