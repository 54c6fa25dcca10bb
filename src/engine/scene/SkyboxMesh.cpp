/*
 * Draws a sky mesh with an effect so that it turns with the camera but never moves with it. The
 * mesh and texture are fetched by id from the resource bundles on every draw, so nothing is kept
 * between draws or across device loss.
 */
#include "engine/scene/SkyboxMesh.h"

#include "engine/device/EffectRenderPass.h"
#include "engine/device/LostResetContext.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/CubeTextureBundle.h"
#include "engine/resource/MeshBundle.h"
#include "engine/resource/TextureBundle.h"
#include "engine/scene/Mesh.h"

CSkyboxMesh::CSkyboxMesh(CLostResetContext & context, Params const & params)
    : mContext(&context), mParams(params) {
    D3DXMatrixIdentity(&mWorld);
    mContext->registerListener(*this);
}

CSkyboxMesh::~CSkyboxMesh() { mContext->removeListener(*this); }

// Nothing to release or rebuild here, since no device resource is held between draws.
void CSkyboxMesh::onResetDevice() {}

void CSkyboxMesh::onLostDevice() {}

void CSkyboxMesh::drawMesh(CCamera const & camera, ID3DXEffect & effect) {
    ID3DXMesh * mesh = CMeshBundle::instance().getResourceById(mParams.meshId);
    if (!mesh) return;
    IDirect3DBaseTexture9 * texture = nullptr;
    if (mParams.cubeTexture)
        texture = CCubeTextureBundle::instance().getResourceById(mParams.textureId);
    else
        texture = CTextureBundle::instance().getResourceById(mParams.textureId);

    // The view without its translation keeps the sky centred on the eye.
    D3DXMATRIX view = camera.getViewMatrix();
    // D3DX matrices use row vectors, so the translation sits in the fourth row; zeroing it leaves
    // only the camera's rotation.
    view._41 = view._42 = view._43 = 0.0f;
    D3DXMATRIX const viewProjection = view * camera.getProjectionMatrix();
    // mWorld is set to identity in the constructor and nothing here changes it, so this product
    // equals viewProjection.
    D3DXMATRIX const worldViewProjection = mWorld * viewProjection;
    effect.SetTexture("tBase", texture);
    effect.SetMatrix("mWorldViewProj", &worldViewProjection);
    effect.SetMatrix("mViewProj", &viewProjection);
    effect.SetMatrix("mWorld", &mWorld);

    CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE);
    render_mesh(*mesh, pass, 0);
}
