#pragma once
// Saves surfaces as numbered image files: prefix, the frame number padded
// with zeros to the digits, ".", the format's extension.
#include <d3dx9.h>

#include <string>

namespace reanimator {

class ImageSeqWriter {
public:
    ImageSeqWriter(std::string const & prefix, unsigned digits, D3DXIMAGE_FILEFORMAT format);

    // The name of the next frame.
    std::string generateName() const;
    // Writes the whole surface under the next name; the number advances
    // whether or not the file was written.
    bool save(IDirect3DSurface9 & surface);

    unsigned getFrame() const { return mFrame; }

    // "bmp", "jpeg", "tga", "png", "dds", "ppm", "dib", "hdr", "pfm"; empty
    // for any other format.
    static char const * extension(D3DXIMAGE_FILEFORMAT format);

private:
    unsigned mFrame;
    unsigned mDigits;
    D3DXIMAGE_FILEFORMAT mFormat;
    std::string mPrefix;
};

}  // namespace reanimator
