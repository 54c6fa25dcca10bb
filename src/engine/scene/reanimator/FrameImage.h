#pragma once
// Frame images as movies load them: at their own size in the top-left corner
// of a power-of-two texture, one level, managed, unfiltered.
#include "engine/scene/reanimator/FrameStream.h"

#include <d3dx9.h>

#include <string>

namespace reanimator {

namespace frame_image {

// The texture of an image file in memory or on disk, or null; info gets the
// image's own size.
IDirect3DTexture9 * fromMemory(IDirect3DDevice9 & device, void const * bytes, unsigned size, D3DXIMAGE_INFO & info);
IDirect3DTexture9 * fromFile(IDirect3DDevice9 & device, std::string const & path, D3DXIMAGE_INFO & info);

}  // namespace frame_image

// A stream whose frames are image files: the frame size is frame 0's image
// size, read once.
class ImageFrameStream : public FrameStream {
public:
    IDirect3DTexture9 * loadFrame(int index) override;
    void getFrameInfo(int & width, int & height) override;

protected:
    // The texture of a frame and its image size, or null.
    virtual IDirect3DTexture9 * loadImage(int index, D3DXIMAGE_INFO & info) = 0;

private:
    int mWidth = 0;
    int mHeight = 0;
};

}  // namespace reanimator
