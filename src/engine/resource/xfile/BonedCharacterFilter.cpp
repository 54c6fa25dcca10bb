/*
 * The character filter builds a tree of frames as frames begin and end. mFrames owns every frame,
 * while parents, mOpen and mCurrent hold plain pointers. It passes the first skinned mesh to the
 * character and, in onFinish, the tree from its root.
 */
#include "engine/resource/xfile/BonedCharacterFilter.h"

#include "engine/console/Console.h"
#include "engine/resource/BonedCharacter.h"

namespace xfile {

void CBonedCharacterFilter::onSkinnedMesh(ID3DXBuffer & adjacency, ID3DXSkinInfo & skin, ID3DXMesh & mesh) {
    // Only the first skinned mesh reaches the character; later ones are logged and dropped.
    if (mMeshHandedOn) {
        con::getChannel("warning") << "Character file holds more than one skinned mesh; the one after the first is skipped"
                                   << con::endl;
        return;
    }
    mMeshHandedOn = true;
    mCharacter.acceptSkinnedMesh(adjacency, skin, mesh);
}

void CBonedCharacterFilter::onMesh(ID3DXMesh * mesh) {
    // Plain meshes are not used, so the reference handed over by the interpreter is released at
    // once.
    if (mesh) mesh->Release();
    con::getChannel("resource") << "Releasing ID3DXMesh" << con::endl;
}

void CBonedCharacterFilter::onFrameMatrix(D3DXMATRIX const & matrix) {
    if (mCurrent) mCurrent->transform = matrix;
}

void CBonedCharacterFilter::onFrameBegin(std::string const & name) {
    std::unique_ptr<Frame> made(new Frame(name));
    made->payload.word = 1;
    Frame * const frame = made.get();
    mFrames.push_back(std::move(made));
    if (mCurrent)
        mCurrent->children.push_back(frame);
    else
        mRoot = frame;
    mOpen.push_back(frame);
    mCurrent = frame;
}

void CBonedCharacterFilter::onFrameEnd() {
    if (!mOpen.empty()) mOpen.pop_back();
    // Once the outermost frame has ended, the root stays current rather than null.
    mCurrent = mOpen.empty() ? mRoot : mOpen.back();
}

void CBonedCharacterFilter::onFinish() {
    // A file without frames gives the character no hierarchy.
    if (mRoot) mCharacter.buildHierarchy(*mRoot);
}

}  // namespace xfile
