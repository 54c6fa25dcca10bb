#pragma once
// The pixels of an image file (a terrain texture in practice) as 32-bit
// A8R8G8B8 values the processor can read: rows of width values, top row
// first. The image is loaded into a system-memory texture of the texture
// cache's device and stays locked while any copy of the loader holds it.
#include <memory>
#include <string>

class CTGALoader {
public:
    struct STGA {
        unsigned char header[6];
        int bytesPerPixel;
        int imageSize;  // bytes
        int reserved;
        int type;
        int height;
        int width;
        int bpp;
    };

    CTGALoader();
    // Copies share the locked texture; the last one to go unlocks and
    // releases it.
    CTGALoader(CTGALoader const & other);
    CTGALoader & operator=(CTGALoader const & other);
    ~CTGALoader();

    // Loads the image, dropping an image loaded before. True when it came
    // out as A8R8G8B8 and is locked; false for any other format (nothing is
    // kept then). The texture cache must exist; a missing cache and failed
    // Direct3D calls are EDXErrors, leaving the loader empty.
    bool load(std::string const & path);

    STGA getInfo() const { return mInfo; }
    // The locked pixels; null until a load succeeds.
    unsigned char const * getData() const { return mData; }

private:
    class LockedTexture;

    std::shared_ptr<LockedTexture> mTexture;
    STGA mInfo;
    unsigned char const * mData;
};
