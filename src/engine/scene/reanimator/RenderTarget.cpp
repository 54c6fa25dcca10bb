/*
 * Keeps an off-screen colour texture and a matching depth-stencil surface in step with the device.
 * They are made in onResetDevice and released in onLostDevice, which the context calls once the
 * target is registered. getBackBufferSurface hands out a level of the texture. The nested Apply
 * scope binds level 0 and the target's depth-stencil surface on the device, and can save the
 * surfaces bound before and put them back.
 */
#include "engine/scene/reanimator/RenderTarget.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/device/LostResetContext.h"

namespace reanimator {

RenderTarget::RenderTarget(CLostResetContext & context, int width, int height, D3DFORMAT colorFormat,
                           D3DFORMAT depthFormat)
    : mContext(&context), mWidth(width), mHeight(height), mColorFormat(colorFormat), mDepthFormat(depthFormat),
      mTexture(nullptr), mDepthStencil(nullptr) {
    // If registration throws, the target is taken off the context and any surface already made is
    // released before the exception goes on, so a failed constructor leaves nothing registered or
    // allocated.
    try {
        mContext->registerListener(*this);
    } catch (...) {
        mContext->removeListener(*this);
        onLostDevice();
        throw;
    }
}

RenderTarget::~RenderTarget() {
    mContext->removeListener(*this);
    onLostDevice();
}

void RenderTarget::onResetDevice() {
    // Releasing first means that a second reset with no loss in between does not leave the earlier
    // surfaces behind.
    onLostDevice();
    IDirect3DDevice9 & device = mContext->device();
    // The texture has one mip level, render-target usage and the default pool, which Direct3D
    // requires for render targets and which a device loss empties.
    HRESULT hr = device.CreateTexture(static_cast<UINT>(mWidth), static_cast<UINT>(mHeight), 1,
                                      D3DUSAGE_RENDERTARGET, mColorFormat, D3DPOOL_DEFAULT, &mTexture, nullptr);
    if (FAILED(hr)) {
        mTexture = nullptr;
        THROW_DX_ERROR(hr, "Failed to create render target texture");
    }
    // No multisampling is used, and TRUE lets the device discard the depth-stencil contents once
    // another depth-stencil surface is set or the frame is presented.
    hr = device.CreateDepthStencilSurface(static_cast<UINT>(mWidth), static_cast<UINT>(mHeight), mDepthFormat,
                                          D3DMULTISAMPLE_NONE, 0, TRUE, &mDepthStencil, nullptr);
    if (FAILED(hr)) {
        // Nothing half made stays behind.
        mDepthStencil = nullptr;
        onLostDevice();
        THROW_DX_ERROR(hr, "Failed to create render target depth-stencil");
    }
}

void RenderTarget::onLostDevice() {
    if (mTexture)
        mTexture->Release();
    mTexture = nullptr;
    if (mDepthStencil)
        mDepthStencil->Release();
    mDepthStencil = nullptr;
}

com_ptr<IDirect3DSurface9> RenderTarget::getBackBufferSurface(int level) {
    IDirect3DSurface9 * surface = nullptr;
    // Without a texture the call is skipped, and D3DERR_INVALIDCALL becomes the error that is
    // thrown.
    HRESULT const hr = mTexture ? mTexture->GetSurfaceLevel(static_cast<UINT>(level), &surface) : D3DERR_INVALIDCALL;
    if (FAILED(hr) || !surface)
        THROW_DX_ERROR(hr, "Failed to get surface level");
    return com_ptr<IDirect3DSurface9>(surface);
}

RenderTarget::Apply::Apply(RenderTarget & target, bool save, int index, int swapChain)
    : mTarget(&target), mIndex(index) {
    IDirect3DDevice9 & device = target.mContext->device();
    if (save) {
        IDirect3DSurface9 * backBuffer = nullptr;
        // index picks both the back buffer fetched here and, further down, the render-target slot
        // that is bound and later restored.
        HRESULT hr = device.GetBackBuffer(static_cast<UINT>(swapChain), static_cast<UINT>(index),
                                          D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        if (FAILED(hr))
            THROW_DX_ERROR(hr, "Failed to get back buffer");
        mSavedBackBuffer = com_ptr<IDirect3DSurface9>(backBuffer);
        IDirect3DSurface9 * depthStencil = nullptr;
        hr = device.GetDepthStencilSurface(&depthStencil);
        if (FAILED(hr))
            THROW_DX_ERROR(hr, "Failed to get depth/stencil surface");
        mSavedDepthStencil = com_ptr<IDirect3DSurface9>(depthStencil);
    }
    mSurface = target.getBackBufferSurface(0);
    HRESULT hr = device.SetRenderTarget(static_cast<DWORD>(index), mSurface.get());
    if (FAILED(hr))
        THROW_DX_ERROR(hr, "Failed to set render target");
    hr = device.SetDepthStencilSurface(target.mDepthStencil);
    if (FAILED(hr))
        THROW_DX_ERROR(hr, "Failed to set depth/stencil target");
}

RenderTarget::Apply::~Apply() {
    IDirect3DDevice9 & device = mTarget->mContext->device();
    // Without the save flag both saved pointers are empty, so nothing is restored.
    if (mSavedBackBuffer && FAILED(device.SetRenderTarget(static_cast<DWORD>(mIndex), mSavedBackBuffer.get())))
        con::getChannel("error") << "Failed to restore render target" << con::endl;
    if (mSavedDepthStencil && FAILED(device.SetDepthStencilSurface(mSavedDepthStencil.get())))
        con::getChannel("error") << "Failed to restore depth/stencil target" << con::endl;
}

}  // namespace reanimator
