/*
 * Holds the device buffers for quad-based particles and draws them. A shared index buffer, built
 * once, encodes six indices per quad for up to kMaxQuads quads. The vertex buffer follows the
 * device's lost and reset cycle through the listener callbacks. renderContent binds both buffers
 * to the effect named by mEffectId and draws the first count quads, which a derived class must
 * already have written.
 */
#include "engine/scene/BaseVBParticles.h"

#include "engine/BaseError.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/device/LostResetContext.h"
#include "engine/device/VertexFormats.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/TextureBundle.h"
#include "engine/scene/GeometryCounters.h"
#include "engine/scene/QuadBatch.h"

// The final int parameter is ignored. The camera and value references are stored as pointers, so
// both objects must outlive the particles.
CBaseVBParticles::CBaseVBParticles(CLostResetContext & context, CResourceId const & textureId,
                                   CResourceId const & effectId, CCamera const & camera, float const & value, int)
    : mContext(&context),
      mIndexBuffer(nullptr),
      mVertexBuffer(nullptr),
      mCamera(&camera),
      mValue(&value),
      mTextureId(textureId),
      mEffectId(effectId),
      mStride(sizeof(SVertexXyzDiffuseTex1)) {
    // Quad i: the triangles (4i, 4i + 1, 4i + 2) and (4i, 4i + 3, 4i + 1).
    static scene_quads::QuadPattern const pattern = {0, 1, 2, 0, 3, 1};
    // The index buffer does not depend on the device's lost or reset state, so it is made once
    // here rather than in onResetDevice.
    com_ptr<IDirect3DIndexBuffer9> indices = scene_quads::createQuadIndexBuffer(context.device(), kMaxQuads, pattern);
    // Registering makes the vertex buffer and may throw; the holder releases
    // the index buffer then.
    mContext->registerListener(*this);
    // The raw pointer is taken only after registration succeeds. From here on, the destructor's
    // Release owns it.
    mIndexBuffer = indices.detach();
}

CBaseVBParticles::~CBaseVBParticles() {
    mContext->removeListener(*this);
    // Reusing onLostDevice releases the vertex buffer only if it exists.
    onLostDevice();
    mIndexBuffer->Release();
}

void CBaseVBParticles::onResetDevice() {
    // Does nothing if the buffer already exists, so a repeated reset, or registration followed by
    // a reset, does not leak or recreate it.
    if (mVertexBuffer) return;
    mVertexBuffer = scene_quads::createDynamicVertexBuffer(mContext->device(), kMaxVertices, mStride,
                                                           SVertexXyzDiffuseTex1::FVF)
                        .detach();
}

void CBaseVBParticles::onLostDevice() {
    if (!mVertexBuffer) return;
    mVertexBuffer->Release();
    mVertexBuffer = nullptr;
}

void CBaseVBParticles::renderContent(int count) {
    // A lost device (no vertex buffer) or a non-positive count draws nothing and is not an error.
    if (count <= 0 || !mVertexBuffer) return;
    if (static_cast<unsigned>(count) > kMaxQuads)
        THROW_BASE_ERROR("CBaseVBParticles: " + std::to_string(count) + " particles exceed the buffer of " +
                         std::to_string(kMaxQuads));
    ID3DXEffect * effect = CEffectBundle::instance().getResourceById(mEffectId);
    // A missing effect silently skips the draw. A missing texture is passed on as null.
    if (!effect) return;
    IDirect3DTexture9 * texture = CTextureBundle::instance().getResourceById(mTextureId);
    effect->SetMatrix("mWorldViewProj", &mCamera->getViewProjectionMatrix());
    effect->SetTexture("tBase", texture);

    IDirect3DDevice9 & device = mContext->device();
    // Clearing the vertex shader and setting the FVF ensures the fixed vertex layout is used in
    // place of any state left behind by earlier draws.
    device.SetVertexShader(nullptr);
    device.SetFVF(SVertexXyzDiffuseTex1::FVF);
    device.SetIndices(mIndexBuffer);
    device.SetStreamSource(0, mVertexBuffer, 0, mStride);

    // Four vertices and two triangles per quad. For example, count 3 draws 12 vertices as 6
    // triangles, starting at index 0.
    UINT const vertices = 4 * static_cast<UINT>(count);
    // Geometry is counted once per call, but draw calls are counted once per pass.
    scene_stats::countGeometry(scene_stats::Geometry::Particles, vertices, vertices * mStride);
    for (CEffectRenderPass pass(*effect, D3DXFX_DONOTSAVESTATE); pass; ++pass) {
        HRESULT result = device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices, 0, 2 * count);
        if (FAILED(result)) THROW_DX_ERROR(result, "failed to draw particles");
        scene_stats::countDrawCall(scene_stats::Geometry::Particles);
    }
}
