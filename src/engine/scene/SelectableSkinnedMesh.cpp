/*
 * Builds the skinned base from the params' three ids, with a stencil mask of 0 and not selected.
 * The stencil values are set after the base parameters on every segment draw.
 */
#include "engine/scene/SelectableSkinnedMesh.h"

CSelectableSkinnedMesh::CSelectableSkinnedMesh(CCamera const & camera, SSkinnedMeshParams const & params)
    : CSkinnedMesh2(camera, params.meshId, params.effectId, params.textureId), mStencilMask(0), mSelected(false) {}

void CSelectableSkinnedMesh::applyEffectParameters(ID3DXEffect & effect) {
    CSkinnedMesh2::applyEffectParameters(effect);
    effect.SetInt("stencil_ref", static_cast<INT>(mStencilMask));
    effect.SetBool("stencil_enabled", mStencilMask != 0 ? TRUE : FALSE);
}
