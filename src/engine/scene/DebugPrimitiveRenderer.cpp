/*
 * Draws queued debug spheres and boxes by scaling two unit meshes made once at construction, a
 * 4-by-4 sphere of radius 1 and a box of side 1. queueSphere and the two box calls only append to
 * lists; renderQueuedPrimitives looks up the effect each time, runs its passes and draws every
 * queued shape in each pass through drawShape. Nothing is removed by drawing, so the caller calls
 * resetPrimitives when a new set of shapes is wanted.
 */
#include "engine/scene/DebugPrimitiveRenderer.h"

#include "engine/BaseError.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/EffectBundle.h"

#include <cmath>

CDebugPrimitiveRenderer::CDebugPrimitiveRenderer(IDirect3DDevice9 & device, CResourceId const & effectId)
    : mDevice(&device), mEffectId(effectId) {
    // Radius 1 lets the sphere's scale be its radius on all three axes, and the box's side of 1
    // lets its scale be its size.
    HRESULT result = D3DXCreateSphere(&device, 1.0f, 4, 4, mSphere.put(), nullptr);
    if (FAILED(result)) {
        mSphere.detach();
        THROW_DX_ERROR(result, "CDebugPrimitiveRenderer: failed to create sphere mesh");
    }
    result = D3DXCreateBox(&device, 1.0f, 1.0f, 1.0f, mBox.put(), nullptr);
    if (FAILED(result)) {
        mBox.detach();
        THROW_DX_ERROR(result, "CDebugPrimitiveRenderer: failed to create box mesh");
    }
}

void CDebugPrimitiveRenderer::queueSphere(D3DXVECTOR3 const & centre, float radius, unsigned color) {
    mSpheres.push_back(SSphere{centre, radius, color});
}

void CDebugPrimitiveRenderer::queueAABox(D3DXVECTOR3 const & min, D3DXVECTOR3 const & max, unsigned color) {
    // Example: min (2,0,0) and max (0,4,2) give extent (-2,4,2), centre (1,2,1) and size (2,4,2);
    // fabs makes the corner order irrelevant.
    D3DXVECTOR3 const extent = max - min;
    D3DXVECTOR3 const size(std::fabs(extent.x), std::fabs(extent.y), std::fabs(extent.z));
    queueAABoxCenter(min + 0.5f * extent, size, color);
}

void CDebugPrimitiveRenderer::queueAABoxCenter(D3DXVECTOR3 const & centre, D3DXVECTOR3 const & size,
                                               unsigned color) {
    mBoxes.push_back(SBox{centre, size, color});
}

void CDebugPrimitiveRenderer::resetPrimitives() {
    mSpheres.clear();
    mBoxes.clear();
}

void CDebugPrimitiveRenderer::renderQueuedPrimitives(CCamera & camera) {
    // With nothing queued the effect is not even looked up; a missing effect skips drawing but
    // keeps the queues.
    if (mSpheres.empty() && mBoxes.empty()) return;
    ID3DXEffect * effect = CEffectBundle::instance().getResourceById(mEffectId);
    if (!effect) return;
    D3DXMATRIX const & viewProjection = camera.getViewProjectionMatrix();
    // Every sphere, then every box, is drawn once in each pass of the effect; a failed draw throws
    // out of the loop.
    for (CEffectRenderPass pass(*effect, D3DXFX_DONOTSAVESTATE); pass; ++pass) {
        for (SSphere const & sphere : mSpheres) {
            D3DXVECTOR3 const scale(sphere.radius, sphere.radius, sphere.radius);
            drawShape(*effect, *mSphere, sphere.centre, scale, sphere.color, viewProjection);
        }
        for (SBox const & box : mBoxes) drawShape(*effect, *mBox, box.centre, box.size, box.color, viewProjection);
    }
}

void CDebugPrimitiveRenderer::drawShape(ID3DXEffect & effect, ID3DXMesh & mesh, D3DXVECTOR3 const & centre,
                                        D3DXVECTOR3 const & scale, unsigned color,
                                        D3DXMATRIX const & viewProjection) {
    D3DXMATRIX scaling, translation;
    D3DXMatrixScaling(&scaling, scale.x, scale.y, scale.z);
    D3DXMatrixTranslation(&translation, centre.x, centre.y, centre.z);
    // Row vectors: scaling about the origin first, then the move to the centre, then the camera.
    D3DXMATRIX const worldViewProjection = scaling * translation * viewProjection;
    effect.SetMatrix("mWorldViewProj", &worldViewProjection);
    effect.SetInt("cColor", static_cast<INT>(color));
    // Parameters changed inside an active pass reach the device only when committed, so this comes
    // before each draw.
    effect.CommitChanges();
    HRESULT result = mesh.DrawSubset(0);
    if (FAILED(result)) THROW_DX_ERROR(result, "CDebugPrimitiveRenderer: failed to draw shape");
}
