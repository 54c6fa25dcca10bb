/*
 * Draws one subset of a mesh resource with a textured effect under a world matrix, looking up the
 * mesh, effect and texture by id on every draw. render uses the mesh's own effect and renderShadow
 * its shadow effect; both go through renderWithEffect, which sets the parameters and hands the
 * passes to render_mesh. CMeshWithShadowEfx only swaps in its own shadow effect id and
 * serialization id. render_mesh counts the mesh's static geometry once per call and one draw call
 * per pass.
 */
#include "engine/scene/Mesh.h"

#include "engine/BaseError.h"
#include "engine/com_ptr.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/MeshBundle.h"
#include "engine/resource/TextureBundle.h"
#include "engine/scene/GeometryCounters.h"
#include "engine/StartupRegistrations.h"

namespace {

// Returns null when the resource is not loaded; each caller then skips the draw.
ID3DXMesh * meshOf(CResourceId const & id) { return CMeshBundle::instance().getResourceById(id); }

ID3DXEffect * effectOf(CResourceId const & id) { return CEffectBundle::instance().getResourceById(id); }

}  // namespace

CMesh::CMesh(CCamera const & camera, CResourceId const & meshId, CResourceId const & effectId,
             CResourceId const & textureId, DWORD attributeId)
    : mCamera(&camera),
      mMeshId(meshId),
      mEffectId(effectId),
      mTextureId(textureId),
      mAttributeId(attributeId),
      mVisible(true) {
    D3DXMatrixIdentity(&mWorld);
}

CMesh::~CMesh() {}

// Each class returns its own number, 1 here and 2 for CMeshWithShadowEfx.
int CMesh::get_serialization_id() const { return 1; }

CResourceId const & CMesh::getShadowEfxId() const { return startup::texturedMeshShadowEffect; }

void CMesh::onLostDevice() {}

void CMesh::onResetDevice() {}

void CMesh::render() {
    if (!mVisible) return;
    if (ID3DXEffect * effect = effectOf(mEffectId)) renderWithEffect(*effect);
}

void CMesh::renderShadow() {
    if (!mVisible) return;
    if (ID3DXEffect * effect = effectOf(getShadowEfxId())) renderWithEffect(*effect);
}

void CMesh::renderWithEffect(ID3DXEffect & effect) {
    // Checked again because renderWithEffect is also called directly, not only from render and
    // renderShadow.
    if (!mVisible) return;
    ID3DXMesh * mesh = meshOf(mMeshId);
    if (!mesh) return;
    // Parameters are set before the pass object is made, so they are in place when its first pass
    // begins.
    applyEffectParameters(effect);
    CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE);
    render_mesh(*mesh, pass, mAttributeId);
}

void CMesh::applyEffectParameters(ID3DXEffect & effect) {
    IDirect3DTexture9 * texture = CTextureBundle::instance().getResourceById(mTextureId);
    // Row-vector order: world, then the camera's view-projection.
    D3DXMATRIX const worldViewProjection = mWorld * mCamera->getViewProjectionMatrix();
    effect.SetTexture("tBase", texture);
    effect.SetMatrix("mWorldViewProj", &worldViewProjection);
    effect.SetMatrix("mWorld", &mWorld);
}

CMeshWithShadowEfx::CMeshWithShadowEfx(CCamera const & camera, CResourceId const & meshId,
                                       CResourceId const & effectId, CResourceId const & textureId,
                                       CResourceId const & shadowEffectId, DWORD attributeId)
    : CMesh(camera, meshId, effectId, textureId, attributeId), mShadowEffectId(shadowEffectId) {}

int CMeshWithShadowEfx::get_serialization_id() const { return 2; }

CResourceId const & CMeshWithShadowEfx::getShadowEfxId() const { return mShadowEffectId; }

void CMeshWithShadowEfx::renderShadow() {
    // A shadow effect id with no text draws no shadow instead of falling back to a lookup.
    if (mShadowEffectId.getId().empty()) return;
    CMesh::renderShadow();
}

void render_mesh(ID3DXMesh & mesh, CEffectRenderPass & pass, unsigned attributeId) {
    IDirect3DVertexBuffer9 * rawVertices = nullptr;
    HRESULT result = mesh.GetVertexBuffer(&rawVertices);
    if (FAILED(result)) THROW_DX_ERROR(result, "render_mesh: Failed to retrieve vertex buffer");
    com_ptr<IDirect3DVertexBuffer9> vertices(rawVertices);
    D3DVERTEXBUFFER_DESC vertexDesc;
    result = vertices->GetDesc(&vertexDesc);
    if (FAILED(result)) THROW_DX_ERROR(result, "render_mesh: Failed to get vertex buffer description");
    IDirect3DIndexBuffer9 * rawIndices = nullptr;
    result = mesh.GetIndexBuffer(&rawIndices);
    if (FAILED(result)) THROW_DX_ERROR(result, "render_mesh: Failed to retrieve index buffer");
    com_ptr<IDirect3DIndexBuffer9> indices(rawIndices);
    D3DINDEXBUFFER_DESC indexDesc;
    indices->GetDesc(&indexDesc);

    // A mesh described by a declaration alone has no FVF size: its own
    // vertex size stands in, and a layout of no size counts no vertices.
    UINT vertexSize = D3DXGetFVFVertexSize(vertexDesc.FVF);
    if (vertexSize == 0) vertexSize = mesh.GetNumBytesPerVertex();
    // Example: a 2400-byte buffer with a 32-byte vertex counts 75 vertices; the byte count is the
    // whole buffer's size even when only one subset is drawn.
    UINT const vertexCount = vertexSize ? vertexDesc.Size / vertexSize : 0;
    scene_stats::countGeometry(scene_stats::Geometry::Static, vertexCount, vertexDesc.Size);

    // The pass object is consumed here, so each pass draws the subset once and counts one draw
    // call.
    for (; pass; ++pass) {
        result = mesh.DrawSubset(attributeId);
        if (FAILED(result)) THROW_DX_ERROR(result, "failed to render mesh");
        scene_stats::countDrawCall(scene_stats::Geometry::Static);
    }
}
