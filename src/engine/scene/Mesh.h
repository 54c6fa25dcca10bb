#pragma once
// Placed static meshes: a mesh, effect and texture named by id, a world
// matrix and the one subset drawn. The resources are borrowed from the caches
// at every draw, so a cache may replace them between frames.
#include "engine/resource/ResourceId.h"

#include <d3d9.h>
#include <d3dx9.h>

class CCamera;
class CEffectRenderPass;

class CMesh {
public:
    // The camera is borrowed and must outlive the mesh.
    CMesh(CCamera const & camera, CResourceId const & meshId, CResourceId const & effectId,
          CResourceId const & textureId, DWORD attributeId);
    virtual ~CMesh();

    virtual int get_serialization_id() const;
    // "TexturedMesh_shadow.fx", shared by every plain mesh.
    virtual CResourceId const & getShadowEfxId() const;
    virtual void onLostDevice();
    virtual void onResetDevice();
    // Draws with the mesh's own effect; nothing while invisible.
    virtual void render();
    // Draws with the shadow effect; nothing while invisible.
    virtual void renderShadow();
    // Draws with the given effect; nothing while invisible.
    void renderWithEffect(ID3DXEffect & effect);

    D3DXMATRIX & getWorldMatrix() { return mWorld; }
    D3DXMATRIX const & getWorldMatrix() const { return mWorld; }
    CResourceId const & getMeshId() const { return mMeshId; }
    CResourceId const & getEffectId() const { return mEffectId; }
    CResourceId const & getTextureId() const { return mTextureId; }
    DWORD getAttrId() const { return mAttributeId; }
    bool getVisibility() const { return mVisible; }
    void setMeshId(CResourceId const & id) { mMeshId = id; }
    void setEffectId(CResourceId const & id) { mEffectId = id; }
    void setTextureId(CResourceId const & id) { mTextureId = id; }
    void setVisibility(bool visible) { mVisible = visible; }

protected:
    // "tBase", "mWorldViewProj" and "mWorld".
    virtual void applyEffectParameters(ID3DXEffect & effect);
    CCamera const & getCamera() const { return *mCamera; }

private:
    CCamera const * mCamera;
    D3DXMATRIX mWorld;
    CResourceId mMeshId;
    CResourceId mEffectId;
    CResourceId mTextureId;
    DWORD mAttributeId;
    bool mVisible;
};

// A mesh with a shadow effect of its own; an empty id draws no shadow.
class CMeshWithShadowEfx : public CMesh {
public:
    CMeshWithShadowEfx(CCamera const & camera, CResourceId const & meshId, CResourceId const & effectId,
                       CResourceId const & textureId, CResourceId const & shadowEffectId, DWORD attributeId);

    int get_serialization_id() const override;
    CResourceId const & getShadowEfxId() const override;
    void renderShadow() override;

private:
    CResourceId mShadowEffectId;
};

// One subset of the mesh drawn in every pass of an open pass walk, with the
// statistics of its buffers. Direct3D failures throw EDXError.
void render_mesh(ID3DXMesh & mesh, CEffectRenderPass & pass, unsigned attributeId);
