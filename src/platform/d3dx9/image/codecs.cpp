// Chooses the codec of a file by its content and of a save by its format.
#include "platform/d3dx9/image.h"
#include "codec.h"

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

// Formats with a signature first; TGA has none and is tried last.
Codec const * const * codecs() {
    static Codec const * const all[] = {&ddsCodec(), &pngCodec(), &jpgCodec(), &bmpCodec(), &tgaCodec(), nullptr};
    return all;
}

Codec const & codecFor(std::uint8_t const * data, std::size_t size) {
    if (!data || size == 0) throw ImageError("image data is empty");
    for (Codec const * const * c = codecs(); *c; ++c)
        if ((*c)->recognises(data, size)) return **c;
    throw ImageError("image data is in no known file format");
}

}  // namespace

FileFormat detectFormat(std::uint8_t const * data, std::size_t size) { return codecFor(data, size).fileFormat(); }

ImageInfo readImageInfo(std::uint8_t const * data, std::size_t size) {
    return codecFor(data, size).readInfo(data, size);
}

Image readImage(std::uint8_t const * data, std::size_t size) { return codecFor(data, size).read(data, size); }

std::vector<std::uint8_t> writeImage(Image const & image, FileFormat fileFormat) {
    if (image.levels.empty() || image.levels.size() != static_cast<std::size_t>(image.faces) * image.levelCount)
        throw ImageError("image has no consistent set of levels");
    for (Codec const * const * c = codecs(); *c; ++c)
        if ((*c)->fileFormat() == fileFormat) return (*c)->write(image);
    throw ImageError("saving file format " + std::to_string(static_cast<std::uint32_t>(fileFormat)) +
                     " is not supported");
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
