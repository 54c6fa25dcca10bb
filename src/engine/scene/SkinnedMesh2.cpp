/*
 * Draws a boned character one bone combination at a time through a vertex-shader matrix palette. A
 * reset looks up the effect's parameter handles, sizes the palette and builds one CMeshRenderer
 * per bone combination. A device loss deletes those renderers. For each segment, beforeRender
 * loads that segment's palette, and renderSegment then sets the per-draw parameters and draws the
 * segment in every effect pass.
 */
#include "engine/scene/SkinnedMesh2.h"

#include "engine/device/EffectRenderPass.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/BonedCharacter.h"
#include "engine/resource/BonedCharacterBundle.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/TextureBundle.h"
#include "engine/scene/MeshRenderer.h"

#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The bone combination of a segment, or std::out_of_range.
CBonedCharacter::CBoneComb const & combinationOf(CBonedCharacter const & character, unsigned segment) {
    CBonedCharacter::BoneCombContainer const & combinations = character.getBoneCombContainer();
    if (segment >= combinations.size())
        throw std::out_of_range("skinned mesh: segment " + std::to_string(segment) + " of " +
                                std::to_string(combinations.size()));
    // The container is walked from its start, so this costs time in proportion to the segment
    // number.
    return **std::next(combinations.begin(), segment);
}

}  // namespace

CSkinnedMesh2::CSkinnedMesh2(CCamera const & camera, CResourceId const & meshId, CResourceId const & effectId,
                             CResourceId const & textureId)
    : mCamera(&camera), mMeshId(meshId), mEffectId(effectId), mTextureId(textureId), mBoneCount(nullptr),
      mBaseTexture(nullptr), mWorldViewProj(nullptr), mViewProj(nullptr), mWorldHandle(nullptr),
      mWorldMatrixArray(nullptr) {
    // Until setWorldMatrix is called, the mesh is drawn at the identity transform.
    D3DXMatrixIdentity(&mWorld);
}

CSkinnedMesh2::~CSkinnedMesh2() {
    deleteSegments();
}

CBonedCharacter & CSkinnedMesh2::character() const {
    return *CBonedCharacterBundle::instance().getResourceById(mMeshId);
}

void CSkinnedMesh2::getEffectHandles() {
    ID3DXEffect * effect = getEffect(mEffectId.getId());
    mBoneCount = effect->GetParameterByName(nullptr, "boneCount");
    mBaseTexture = effect->GetParameterByName(nullptr, "tBase");
    mWorldViewProj = effect->GetParameterByName(nullptr, "mWorldViewProj");
    mViewProj = effect->GetParameterByName(nullptr, "mViewProj");
    mWorldHandle = effect->GetParameterByName(nullptr, "mWorld");
    mWorldMatrixArray = effect->GetParameterByName(nullptr, "mWorldMatrixArray");
}

void CSkinnedMesh2::setEffect(CResourceId const & effectId) {
    mEffectId = effectId;
    getEffectHandles();
}

void CSkinnedMesh2::deleteSegments() {
    // The vector owns its renderers through raw pointers, so they are deleted here before the
    // vector is cleared.
    for (CMeshRenderer * segment : mSegments) delete segment;
    mSegments.clear();
}

long CSkinnedMesh2::onResetDevice() {
    getEffectHandles();
    CBonedCharacter & skin = character();
    // The palette is sized to all the skin's bones here, but beforeRender resizes it to the
    // segment's own bone count.
    mPalette.resize(skin.getBoneContainer().size());
    // The old renderers are deleted first, so a second reset does not leave stale segments behind.
    deleteSegments();
    for (CBonedCharacter::CBoneComb const * combination : skin.getBoneCombContainer()) {
        // The unique_ptr frees the renderer if push_back throws, and ownership moves to the vector
        // only after the push has succeeded.
        std::unique_ptr<CMeshRenderer> renderer(new CMeshRenderer(combination->attribId, *combination->mesh));
        mSegments.push_back(renderer.get());
        renderer.release();
    }
    return CDXObjectContainer::onResetDevice();
}

long CSkinnedMesh2::onLostDevice() {
    deleteSegments();
    return CDXObjectContainer::onLostDevice();
}

void CSkinnedMesh2::beforeRender(D3DXMATRIX const * boneMatrices, unsigned maxMatrices, unsigned segment) {
    CBonedCharacter::CBoneComb const & combination = combinationOf(character(), segment);
    size_t const bones = combination.bones.size();
    mPalette.resize(bones);
    for (size_t i = 0; i < bones; ++i) {
        DWORD const skinBone = combination.boneIndices[i];
        // The pose is read only inside the maxMatrices matrices it holds.
        if (boneMatrices && i < maxMatrices && skinBone < maxMatrices)
            mPalette[i] = combination.bones[i]->offsetMatrix * boneMatrices[skinBone];
        else
            D3DXMatrixIdentity(&mPalette[i]);
    }
    getEffect(mEffectId.getId())
        ->SetMatrixArray(mWorldMatrixArray, mPalette.data(), static_cast<UINT>(mPalette.size()));
}

void CSkinnedMesh2::renderSegment(unsigned segment) {
    // The segment is checked before the effect is touched, so a bad index changes no effect state.
    if (segment >= mSegments.size())
        throw std::out_of_range("skinned mesh: segment " + std::to_string(segment) + " of " +
                                std::to_string(mSegments.size()));
    ID3DXEffect & effect = *getEffect(mEffectId.getId());
    applyEffectParameters(effect);
    // The flag 0 lets the effect save and restore the device state around the passes, unlike the
    // quad and primitive draws.
    for (CEffectRenderPass pass(effect, 0); pass; ++pass) mSegments[segment]->renderContent(getDevice());
}

void CSkinnedMesh2::applyEffectParameters(ID3DXEffect & effect) {
    // The bone count sent to the shader is the character's maximum number of vertex influences,
    // not the size of the palette.
    effect.SetInt(mBoneCount, static_cast<INT>(character().getMaxVertexInfluences()));
    effect.SetTexture(mBaseTexture, getTexture(mTextureId.getId()));
    D3DXMATRIX const & viewProjection = mCamera->getViewProjectionMatrix();
    // The world matrix comes first, as in D3DX's row-vector order: a vertex goes through world,
    // then view, then projection.
    D3DXMATRIX const worldViewProjection = mWorld * viewProjection;
    effect.SetMatrix(mWorldViewProj, &worldViewProjection);
    effect.SetMatrix(mViewProj, &viewProjection);
    effect.SetMatrix(mWorldHandle, &mWorld);
}
