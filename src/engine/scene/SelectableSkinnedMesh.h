#pragma once
// A skinned mesh that an effect can mark as selected through the stencil
// buffer: it adds "stencil_ref" (the mask) and "stencil_enabled" (a mask
// other than 0) to the effect's parameters.
#include "engine/scene/SkinnedMesh2.h"

// The three ids a selectable skinned mesh is made from.
struct SSkinnedMeshParams {
    SSkinnedMeshParams() : meshId(std::string()), effectId(std::string()), textureId(std::string()) {}
    SSkinnedMeshParams(CResourceId const & meshId, CResourceId const & effectId, CResourceId const & textureId)
        : meshId(meshId), effectId(effectId), textureId(textureId) {}

    CResourceId meshId;
    CResourceId effectId;
    CResourceId textureId;
};

class CSelectableSkinnedMesh : public CSkinnedMesh2 {
public:
    CSelectableSkinnedMesh(CCamera const & camera, SSkinnedMeshParams const & params);

    void setStencilMask(unsigned mask) { mStencilMask = mask; }
    unsigned getStencilMask() const { return mStencilMask; }
    // Kept for the game; drawing goes by the mask alone.
    void setSelected(bool selected) { mSelected = selected; }
    bool isSelected() const { return mSelected; }

protected:
    void applyEffectParameters(ID3DXEffect & effect) override;

private:
    unsigned mStencilMask;
    bool mSelected;
};
