#pragma once
// Draws one instance of a boned character with a vertex-shader matrix
// palette: the character's blended mesh is drawn one bone combination (a
// segment) at a time, each after its palette has been computed from the
// caller's pose and loaded into the effect.
//
//     mesh.setWorldMatrix(world);
//     for (unsigned s = 0; s < mesh.getSegmentCount(); ++s) {
//         mesh.beforeRender(pose, poseCount, s);   // pose: one matrix per skin bone
//         mesh.renderSegment(s);
//     }
//
// The first onResetDevice loads the character and builds the segments.
#include "engine/device/DXObjectContainer.h"
#include "engine/resource/ResourceId.h"

#include <d3dx9.h>

#include <vector>

class CBonedCharacter;
class CCamera;
class CMeshRenderer;

class CSkinnedMesh2 : public CDXObjectContainer {
public:
    // Stores the ids; nothing is loaded before the first reset.
    CSkinnedMesh2(CCamera const & camera, CResourceId const & meshId, CResourceId const & effectId,
                  CResourceId const & textureId);
    ~CSkinnedMesh2() override;
    CSkinnedMesh2(CSkinnedMesh2 const &) = delete;
    CSkinnedMesh2 & operator=(CSkinnedMesh2 const &) = delete;

    D3DXMATRIX & getWorldMatrix() { return mWorld; }
    D3DXMATRIX const & getWorldMatrix() const { return mWorld; }
    void setWorldMatrix(D3DXMATRIX const & world) { mWorld = world; }

    CResourceId const & meshId() const { return mMeshId; }
    CResourceId const & effectId() const { return mEffectId; }
    CResourceId const & textureId() const { return mTextureId; }
    // Used from the next draw on.
    void setTexture(CResourceId const & textureId) { mTextureId = textureId; }
    // Looks the effect's parameter handles up again at once.
    void setEffect(CResourceId const & effectId);

    // One per bone combination; 0 while the device is lost.
    unsigned getSegmentCount() const { return static_cast<unsigned>(mSegments.size()); }

    // Computes the palette of a segment from the pose (indexed by the skin's
    // bone numbers) and loads it into "mWorldMatrixArray". Palette entries
    // whose bone lies outside the pose's maxMatrices matrices are the
    // identity. A segment out of range is std::out_of_range.
    void beforeRender(D3DXMATRIX const * boneMatrices, unsigned maxMatrices, unsigned segment);
    // Draws a segment in every pass of the effect.
    void renderSegment(unsigned segment);

    // The palette loaded last.
    std::vector<D3DXMATRIX> const & getPalette() const { return mPalette; }

    long onLostDevice() override;
    long onResetDevice() override;

protected:
    // "boneCount", "tBase", "mWorldViewProj", "mViewProj" and "mWorld".
    virtual void applyEffectParameters(ID3DXEffect & effect);

    CBonedCharacter & character() const;

private:
    void getEffectHandles();
    void deleteSegments();

    CCamera const * mCamera;
    D3DXMATRIX mWorld;
    std::vector<D3DXMATRIX> mPalette;
    CResourceId mMeshId;
    CResourceId mEffectId;
    CResourceId mTextureId;
    std::vector<CMeshRenderer *> mSegments;
    D3DXHANDLE mBoneCount;
    D3DXHANDLE mBaseTexture;
    D3DXHANDLE mWorldViewProj;
    D3DXHANDLE mViewProj;
    D3DXHANDLE mWorldHandle;
    D3DXHANDLE mWorldMatrixArray;
};
