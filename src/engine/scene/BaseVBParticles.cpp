#include "engine/scene/BaseVBParticles.h"

#include "engine/BaseError.h"
#include "engine/Camera.h"
#include "engine/EffectRenderPass.h"
#include "engine/LostResetContext.h"
#include "engine/VertexFormats.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/TextureBundle.h"
#include "engine/scene/GeometryCounters.h"
#include "engine/scene/QuadBatch.h"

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
    IDirect3DDevice9 & device = context.device();
    HRESULT result = device.CreateIndexBuffer(kMaxQuads * 6 * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                              &mIndexBuffer, nullptr);
    if (FAILED(result)) THROW_DX_ERROR(result, "failed to create particle index buffer");
    WORD * indices = nullptr;
    result = mIndexBuffer->Lock(0, 0, reinterpret_cast<void **>(&indices), 0);
    if (FAILED(result)) {
        mIndexBuffer->Release();
        THROW_DX_ERROR(result, "failed to lock particle index buffer");
    }
    for (unsigned quad = 0; quad < kMaxQuads; ++quad) {
        WORD const first = static_cast<WORD>(4 * quad);
        WORD const pattern[6] = {first, WORD(first + 1), WORD(first + 2), first, WORD(first + 3), WORD(first + 1)};
        for (WORD index : pattern) *indices++ = index;
    }
    mIndexBuffer->Unlock();
    try {
        mContext->registerListener(*this);
    } catch (...) {
        mIndexBuffer->Release();
        throw;
    }
}

CBaseVBParticles::~CBaseVBParticles() {
    mContext->removeListener(*this);
    onLostDevice();
    mIndexBuffer->Release();
}

void CBaseVBParticles::onResetDevice() {
    if (mVertexBuffer) return;
    mVertexBuffer = scene_quads::createDynamicVertexBuffer(mContext->device(), kMaxVertices, mStride,
                                                           SVertexXyzDiffuseTex1::FVF);
}

void CBaseVBParticles::onLostDevice() {
    if (!mVertexBuffer) return;
    mVertexBuffer->Release();
    mVertexBuffer = nullptr;
}

void CBaseVBParticles::renderContent(int count) {
    if (count <= 0 || !mVertexBuffer) return;
    if (static_cast<unsigned>(count) > kMaxQuads)
        THROW_BASE_ERROR("CBaseVBParticles: " + std::to_string(count) + " particles exceed the buffer of " +
                         std::to_string(kMaxQuads));
    ID3DXEffect * effect = CEffectBundle::instance().getResourceById(mEffectId);
    if (!effect) return;
    IDirect3DTexture9 * texture = CTextureBundle::instance().getResourceById(mTextureId);
    effect->SetMatrix("mWorldViewProj", &mCamera->getViewProjectionMatrix());
    effect->SetTexture("tBase", texture);

    IDirect3DDevice9 & device = mContext->device();
    device.SetVertexShader(nullptr);
    device.SetFVF(SVertexXyzDiffuseTex1::FVF);
    device.SetIndices(mIndexBuffer);
    device.SetStreamSource(0, mVertexBuffer, 0, mStride);

    UINT const vertices = 4 * static_cast<UINT>(count);
    scene_stats::countGeometry(scene_stats::Geometry::Particles, vertices, vertices * mStride);
    for (CEffectRenderPass pass(*effect, D3DXFX_DONOTSAVESTATE); pass; ++pass) {
        HRESULT result = device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices, 0, 2 * count);
        if (FAILED(result)) THROW_DX_ERROR(result, "failed to draw particles");
        scene_stats::countDrawCall(scene_stats::Geometry::Particles);
    }
}
