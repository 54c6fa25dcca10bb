#pragma once
// The filter of the character builder: collects the frame tree, hands the
// skinned mesh and, at the end, the tree to the character.
#include "engine/resource/xfile/DataFilter.h"
#include "engine/resource/xfile/XFrame.h"

#include <memory>
#include <vector>

class CBonedCharacter;

namespace xfile {

class CBonedCharacterFilter : public IDataFilter {
public:
    typedef CFrame<SxBoneFrame> Frame;

    // The character is borrowed.
    explicit CBonedCharacterFilter(CBonedCharacter & character) : mCharacter(character) {}

    void onSkinnedMesh(ID3DXBuffer & adjacency, ID3DXSkinInfo & skin, ID3DXMesh & mesh) override;
    void onMesh(ID3DXMesh * mesh) override;
    void onFrameMatrix(D3DXMATRIX const & matrix) override;
    void onMaterial(D3DMATERIAL9 const &, std::string const &) override {}
    void onFrameBegin(std::string const & name) override;
    void onFrameEnd() override;
    void onFrameReference(std::string const &) override {}
    void onFinish() override;

    // The first frame begun, or null.
    Frame * root() const { return mRoot; }

private:
    Frame * mCurrent = nullptr;
    Frame * mRoot = nullptr;
    CBonedCharacter & mCharacter;
    std::vector<std::unique_ptr<Frame>> mFrames;
    // Frames begun and not yet ended, innermost last. A frame ended at the
    // top level leaves the root current, so later top-level frames become
    // its children.
    std::vector<Frame *> mOpen;
    bool mMeshHandedOn = false;
};

}  // namespace xfile
