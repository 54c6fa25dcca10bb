#pragma once
// A skinned character as it comes out of an X file: its bones with their
// offset matrices, its frame hierarchy, and its mesh converted once into an
// indexed blended mesh whose faces are grouped into bone combinations, each
// small enough for one draw with a matrix palette. Immutable once built.
#include "engine/com_ptr.h"
#include "utils/PointerOwner.h"
#include "utils/RefCount.h"

#include <d3dx9.h>

#include <list>
#include <string>
#include <vector>

namespace con {
class CChannel;
}

namespace xfile {
struct SxBoneFrame;
template <class Payload>
class CFrame;
}  // namespace xfile

class CBonedCharacter : public utils::ref_count {
public:
    class CBone {
    public:
        CBone(std::string const & name, D3DXMATRIX const & offsetMatrix) : offsetMatrix(offsetMatrix), name(name) {}
        D3DXMATRIX offsetMatrix;  // the skin's bone offset matrix
        std::string name;
        DWORD unused = 0;
    };

    // One draw's worth of faces and the bones of its palette.
    class CBoneComb {
    public:
        CBoneComb(DWORD attribId, ID3DXMesh * mesh) : attribId(attribId), mesh(mesh) {}
        DWORD attribId;
        ID3DXMesh * mesh;               // the drawn mesh; no reference of its own
        std::vector<CBone *> bones;     // palette order, borrowed from the bone list
        std::vector<DWORD> boneIndices; // the skin's numbers of those bones
    };

    enum eFrameKind { FRAME_ROOT = 0, FRAME_BONE = 1, FRAME_OTHER = 2 };

    // A node of the frame hierarchy. A frame owns its children; copies copy
    // the whole subtree.
    class CFrame {
    public:
        CFrame(std::string const & name, D3DXMATRIX const & matrix, int kind);
        CFrame(CFrame const & other);
        CFrame & operator=(CFrame const & other);

        std::string name;
        std::vector<CFrame *> children;
        D3DXMATRIX matrix;  // a bone's offset matrix, or the file's frame transform
        int kind;

    private:
        utils::pointer_owner<std::vector<CFrame *>> mChildrenOwner{children};
    };

    // The character owns what both lists hold; a combination's bones point
    // into the bone list.
    typedef std::list<CBone *> BoneContainer;
    typedef std::list<CBoneComb *> BoneCombContainer;

    CBonedCharacter();
    ~CBonedCharacter() override;
    CBonedCharacter(CBonedCharacter const &) = delete;
    CBonedCharacter & operator=(CBonedCharacter const &) = delete;

    // Keeps a reference to each object and converts the mesh for palette
    // skinning. Throws EDXError or EBaseError; a character holds one mesh,
    // so a second call fails too.
    void acceptSkinnedMesh(ID3DXBuffer & adjacency, ID3DXSkinInfo & skinInfo, ID3DXMesh & mesh);
    // Copies the file's frame tree below the root (the file's root frame
    // itself is not copied). True when every frame names a bone.
    bool buildHierarchy(xfile::CFrame<xfile::SxBoneFrame> & xRoot);

    bool isValid() const { return mValid; }
    CFrame & getRootNode() { return mRoot; }
    CFrame const & getRootNode() const { return mRoot; }
    BoneContainer & getBoneContainer() { return mBones; }
    BoneContainer const & getBoneContainer() const { return mBones; }
    BoneCombContainer const & getBoneCombContainer() const { return mBoneCombs; }
    unsigned getBoneCombsCount() const { return static_cast<unsigned>(mBoneCombs.size()); }
    // The first bone of that name (case matters), or null.
    CBone * getBone(std::string const & name) const;

    ID3DXMesh * getMeshSW() const { return mMeshSW.get(); }
    D3DXATTRIBUTERANGE const * getAttributeTable() const { return mAttributeTable.data(); }
    unsigned getAttributeTableSize() const { return mAttributeTableSize; }
    D3DXBONECOMBINATION const * getCombinationTable() const;
    unsigned getCombinationTableSize() const { return mNumBoneCombinations; }
    unsigned getMaxFaceInfluences() const { return mMaxFaceInfluences; }
    unsigned getMaxVertexInfluences() const { return mMaxVertexInfluences; }
    unsigned getHardwareMaxMatrices() const { return mHardwareMaxMatrices; }

    void dumpInfo(con::CChannel & channel) const;
    void dumpNames(con::CChannel & channel) const;
    void dumbCombinations(con::CChannel & channel) const;
    void dumpBoneIndices(con::CChannel & channel, bool withMatrices = false) const;

    // Bones of one draw: the character cache's palette limit.
    static unsigned paletteLimit();

protected:
    // Splitting a mesh into a part for hardware and one for software
    // palettes; the library itself never splits.
    void splitMesh() {}
    // Cuts an attribute-sorted mesh before attribute range splitAttribute:
    // meshA gets the faces and vertices before it, meshB the rest (either
    // null when its part is empty).
    HRESULT internalSplitMesh(ID3DXMesh * mesh, DWORD splitAttribute, DWORD * adjacency, DWORD optionsA,
                              DWORD optionsB, ID3DXMesh ** meshA, ID3DXMesh ** meshB);
    // The first combination with more bones than maxBones, or count.
    static unsigned getSplitAttrId(D3DXBONECOMBINATION * combinations, unsigned count, unsigned maxBones,
                                   unsigned paletteSize);
    // Palette slots of the combination that hold a bone.
    static unsigned getInfluenceNumber(D3DXBONECOMBINATION & combination, unsigned paletteSize);

    void filterChildren(std::list<CBone *> & bones, xfile::CFrame<xfile::SxBoneFrame> & xFrame, CFrame & parent);
    bool checkNodeExistance(CFrame & frame);
    void dump(con::CChannel & channel, CFrame const & frame, std::string const & prefix) const;

private:
    BoneContainer mBones;
    BoneCombContainer mBoneCombs;
    CFrame mRoot;
    bool mValid = false;
    com_ptr<ID3DXBuffer> mBoneCombinationTable;
    com_ptr<ID3DXBuffer> mAdjacency;
    com_ptr<ID3DXSkinInfo> mSkinInfo;
    com_ptr<ID3DXMesh> mSourceMesh;
    unsigned mMaxFaceInfluences = 0;
    unsigned mMaxVertexInfluences = 0;
    unsigned mHardwareMaxMatrices = 0;
    std::vector<DWORD> mAdjacencyOut;
    unsigned mNumBoneCombinations = 0;
    com_ptr<ID3DXMesh> mMeshSW;
    com_ptr<ID3DXMesh> mMeshHW;
    unsigned mAttributeTableSize = 0;
    std::vector<D3DXATTRIBUTERANGE> mAttributeTable;
    // Declared last so that they go first, the combinations before the bones
    // they point to.
    utils::pointer_owner<BoneContainer> mBonesOwner{mBones};
    utils::pointer_owner<BoneCombContainer> mBoneCombsOwner{mBoneCombs};
};
