// Chooses the codec of a file by its content and of a save by its format.
#include "d3dx9/image/image.h"
#include "d3dx9/image/codec.h"

#include <string>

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

// Binary PPM: the picture as 8-bit RGB.
std::vector<std::uint8_t> writePpm(Image const & image) {
    std::vector<std::uint32_t> const pixels = firstPicture(image);
    std::string const header =
        "P6\n" + std::to_string(image.levels[0].width) + " " + std::to_string(image.levels[0].height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + pixels.size() * 3);
    for (std::uint32_t const p : pixels) {
        out.push_back(static_cast<std::uint8_t>(p >> 16));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p));
    }
    return out;
}

}  // namespace

FileFormat detectFormat(std::uint8_t const * data, std::size_t size) { return codecFor(data, size).fileFormat(); }

ImageInfo readImageInfo(std::uint8_t const * data, std::size_t size) {
    return codecFor(data, size).readInfo(data, size);
}

Image readImage(std::uint8_t const * data, std::size_t size, SizeLimit limit) {
    return codecFor(data, size).read(data, size, limit);
}

std::vector<std::uint8_t> writeImage(Image const & image, FileFormat fileFormat) {
    if (image.levels.empty() || image.levels.size() != static_cast<std::size_t>(image.faces) * image.levelCount)
        throw ImageError("image has no consistent set of levels");
    if (fileFormat == FileFormat::PPM) return writePpm(image);
    if (fileFormat == FileFormat::DIB) {
        // A bitmap without its 14-byte file header.
        std::vector<std::uint8_t> bitmap = bmpCodec().write(image);
        bitmap.erase(bitmap.begin(), bitmap.begin() + 14);
        return bitmap;
    }
    for (Codec const * const * c = codecs(); *c; ++c)
        if ((*c)->fileFormat() == fileFormat) return (*c)->write(image);
    throw ImageError("saving file format " + std::to_string(static_cast<std::uint32_t>(fileFormat)) +
                     " is not supported");
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
