#pragma once
// An off-screen colour texture with a depth-stencil surface of its own, for
// capturing frames. Both live between a device reset and the next loss.
//
//     RenderTarget target(context, 1024, 768, D3DFMT_A8R8G8B8, D3DFMT_D24S8);
//     ImageSeqWriter writer("shots/frame", 4, D3DXIFF_PNG);
//     { RenderTarget::Apply scope(target, true, 0, 0); drawTheScene(); }
//     writer.save(*target.getBackBufferSurface(0));
#include "engine/com_ptr.h"
#include "engine/device/LostResetListener.h"

#include <d3d9.h>

class CLostResetContext;

namespace reanimator {

class RenderTarget : public ILostResetListener {
public:
    // Registers with the context, which creates the surfaces while the
    // device is usable. Creation failures are EDXError.
    RenderTarget(CLostResetContext & context, int width, int height, D3DFORMAT colorFormat, D3DFORMAT depthFormat);
    ~RenderTarget() override;
    RenderTarget(RenderTarget const &) = delete;
    RenderTarget & operator=(RenderTarget const &) = delete;

    // A level of the colour texture; EDXError without one.
    com_ptr<IDirect3DSurface9> getBackBufferSurface(int level);

    IDirect3DTexture9 * getTexture() const { return mTexture; }
    IDirect3DSurface9 * getDepthStencil() const { return mDepthStencil; }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }

    void onResetDevice() override;
    void onLostDevice() override;

    // Draws go to the target while it lives. With the save flag the back
    // buffer and depth-stencil surface in use are put back at its end;
    // without it the target stays bound. Failures are EDXError; a failure
    // to restore is logged on "error" (a destructor does not throw).
    class Apply {
    public:
        Apply(RenderTarget & target, bool save, int index, int swapChain);
        ~Apply();
        Apply(Apply const &) = delete;
        Apply & operator=(Apply const &) = delete;

    private:
        RenderTarget * mTarget;
        com_ptr<IDirect3DSurface9> mSavedBackBuffer;
        com_ptr<IDirect3DSurface9> mSavedDepthStencil;
        int mIndex;
        com_ptr<IDirect3DSurface9> mSurface;
    };

private:
    CLostResetContext * mContext;
    int mWidth;
    int mHeight;
    D3DFORMAT mColorFormat;
    D3DFORMAT mDepthFormat;
    IDirect3DTexture9 * mTexture;
    IDirect3DSurface9 * mDepthStencil;
};

}  // namespace reanimator
