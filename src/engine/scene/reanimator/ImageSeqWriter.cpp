/*
 * Builds and writes numbered image file names, counting frames from 0, with one counter per
 * writer.
 */
#include "engine/scene/reanimator/ImageSeqWriter.h"

namespace reanimator {

ImageSeqWriter::ImageSeqWriter(std::string const & prefix, unsigned digits, D3DXIMAGE_FILEFORMAT format)
    : mFrame(0), mDigits(digits), mFormat(format), mPrefix(prefix) {}

char const * ImageSeqWriter::extension(D3DXIMAGE_FILEFORMAT format) {
    // Indexed by the D3DXIMAGE_FILEFORMAT value. Any other value gives an empty extension, so the
    // name ends in ".".
    static char const * const names[] = {"bmp", "jpeg", "tga", "png", "dds", "ppm", "dib", "hdr", "pfm"};
    return format < sizeof names / sizeof names[0] ? names[format] : "";
}

std::string ImageSeqWriter::generateName() const {
    std::string number = std::to_string(mFrame);
    // Example: frame 7 with 4 digits gives "0007". A number longer than the digits, such as 12345,
    // is kept whole.
    if (number.size() < mDigits)
        number.insert(0, mDigits - number.size(), '0');
    return mPrefix + number + "." + extension(mFormat);
}

bool ImageSeqWriter::save(IDirect3DSurface9 & surface) {
    std::string const name = generateName();
    // The counter advances before the save, so a failed frame's name is never reused.
    ++mFrame;
    return SUCCEEDED(D3DXSaveSurfaceToFileA(name.c_str(), mFormat, &surface, nullptr, nullptr));
}

}  // namespace reanimator
