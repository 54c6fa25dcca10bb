/*
 * Builds one-level managed textures from image bytes or files, and gives image-based frame streams
 * their frame size. The size is read from frame 0 once and cached in the stream.
 */
#include "engine/scene/reanimator/FrameImage.h"

namespace reanimator {
namespace frame_image {

IDirect3DTexture9 * fromMemory(IDirect3DDevice9 & device, void const * bytes, unsigned size, D3DXIMAGE_INFO & info) {
    IDirect3DTexture9 * texture = nullptr;
    // With D3DX_DEFAULT the texture takes the image's size, and info receives the image's own
    // size. On failure the HRESULT is dropped and null is returned.
    HRESULT const hr = D3DXCreateTextureFromFileInMemoryEx(&device, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                           D3DX_FILTER_NONE, 0, &info, nullptr, &texture);
    return SUCCEEDED(hr) ? texture : nullptr;
}

IDirect3DTexture9 * fromFile(IDirect3DDevice9 & device, std::string const & path, D3DXIMAGE_INFO & info) {
    IDirect3DTexture9 * texture = nullptr;
    HRESULT const hr = D3DXCreateTextureFromFileExA(&device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                    D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                    D3DX_FILTER_NONE, 0, &info, nullptr, &texture);
    return SUCCEEDED(hr) ? texture : nullptr;
}

}  // namespace frame_image

IDirect3DTexture9 * ImageFrameStream::loadFrame(int index) {
    // loadImage requires an info to fill, but only the texture is returned.
    D3DXIMAGE_INFO info{};
    return loadImage(index, info);
}

void ImageFrameStream::getFrameInfo(int & width, int & height) {
    // A 0 x 0 size means not read yet. After a failed load, 320 x 240 is cached, so frame 0 is not
    // tried again on later calls.
    if (mWidth == 0 && mHeight == 0) {
        D3DXIMAGE_INFO info{};
        if (IDirect3DTexture9 * first = loadImage(0, info)) {
            mWidth = static_cast<int>(info.Width);
            mHeight = static_cast<int>(info.Height);
            // The texture was loaded only to measure the image and is released at once.
            first->Release();
        } else {
            mWidth = 320;
            mHeight = 240;
        }
    }
    width = mWidth;
    height = mHeight;
}

}  // namespace reanimator
