#pragma once
// Where a movie's frames come from: one image per frame, loaded on request.
#include <d3d9.h>

namespace reanimator {

class FrameStream {
public:
    virtual ~FrameStream() {}
    // A new texture of the frame that the caller releases, or null when the
    // index is out of range or the image cannot be decoded.
    virtual IDirect3DTexture9 * loadFrame(int index) = 0;
    // The image size of the frames, read from frame 0 on the first call;
    // 320 x 240 when frame 0 cannot be loaded.
    virtual void getFrameInfo(int & width, int & height) = 0;
    virtual unsigned getFrameCount() const = 0;
};

}  // namespace reanimator
