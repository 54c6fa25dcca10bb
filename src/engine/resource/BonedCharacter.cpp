/*
 * Builds a skinned character from a D3DX skinned mesh and an X file frame tree. acceptSkinnedMesh
 * converts the mesh once into an indexed blended mesh, then creates one CBone per skin bone and
 * one CBoneComb per bone combination, whose bone pointers point into the bone list. buildHierarchy
 * runs after that, because it matches frame names against the bones already made. The dump methods
 * print this state to a console channel. internalSplitMesh and its helpers cut an attribute-sorted
 * mesh in two at an attribute range, copying the raw vertex, index and attribute buffers.
 */
#include "engine/resource/BonedCharacter.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/resource/BonedCharacterBundle.h"
#include "engine/resource/xfile/XFrame.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {

DWORD const kUnusedSlot = 0xFFFFFFFF;
DWORD const kNoNeighbour = 0xFFFFFFFF;

// Frames deeper than this are left out of the name dump.
int const kMaxDumpDepth = 16;
// Nesting level of the dump call that is running, raised and lowered by dump's Level guard.
int gDumpDepth = 0;

D3DXMATRIX const kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

template <class... Args>
std::string format(char const * pattern, Args... args) {
    // snprintf truncates, so a formatted text longer than 511 characters is cut short rather than
    // overflowing.
    char text[512];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// Appends "name:" for every frame below the given one in pre-order; the given frame's own name is
// not written.
void namesInPreOrder(CBonedCharacter::CFrame const & frame, std::string & out) {
    for (CBonedCharacter::CFrame const * child : frame.children) {
        out += child->name + ":";
        namesInPreOrder(*child, out);
    }
}

}  // namespace

// Frames ------------------------------------------------------------------

CBonedCharacter::CFrame::CFrame(std::string const & name, D3DXMATRIX const & matrix, int kind)
    : name(name), matrix(matrix), kind(kind) {}

CBonedCharacter::CFrame::CFrame(CFrame const & other) : name(other.name), matrix(other.matrix), kind(other.kind) {
    // A copy that fails part way deletes the children it made with itself.
    children.reserve(other.children.size());
    // Each child is copied deeply through this same constructor, so the whole subtree is
    // duplicated.
    for (CFrame const * child : other.children) mChildrenOwner.adopt(std::make_unique<CFrame>(*child));
}

CBonedCharacter::CFrame & CBonedCharacter::CFrame::operator=(CFrame const & other) {
    if (this != &other) {
        // The copy is built first, so a copy that throws leaves this frame unchanged. After the
        // swap, the copy holds the old children, and its owner deletes them when it goes out of
        // scope.
        CFrame copy(other);
        std::swap(name, copy.name);
        std::swap(children, copy.children);
        matrix = copy.matrix;
        kind = copy.kind;
    }
    return *this;
}

// Character ---------------------------------------------------------------

CBonedCharacter::CBonedCharacter() : mRoot("root", kIdentity, FRAME_ROOT) {}

CBonedCharacter::~CBonedCharacter() = default;

unsigned CBonedCharacter::paletteLimit() {
    // A character built outside the cache (a tool, a test) gets the palette
    // every cache starts with.
    CBonedCharacterBundle const * cache = CBonedCharacterBundle::instanceOrNull();
    // For example, a cache whose palette size is 24 makes every conversion use at most 24 bone
    // matrices per combination.
    return static_cast<unsigned>(cache ? cache->getPaletteSize() : CBonedCharacterBundle::kDefaultPaletteSize);
}

void CBonedCharacter::acceptSkinnedMesh(ID3DXBuffer & adjacency, ID3DXSkinInfo & skinInfo, ID3DXMesh & mesh) {
    // A second mesh would replace buffers the first one's combinations point into.
    if (mSourceMesh) THROW_BASE_ERROR("Character already holds a skinned mesh");

    // Each object is AddRef'd before it is wrapped, in the same way that the pointers from
    // GetDevice and GetIndexBuffer, which already carry a reference, are wrapped directly. From
    // here on, any throw leaves mSourceMesh set and mValid false, so the character stays invalid
    // and refuses a later call.
    adjacency.AddRef();
    mAdjacency = com_ptr<ID3DXBuffer>(&adjacency);
    skinInfo.AddRef();
    mSkinInfo = com_ptr<ID3DXSkinInfo>(&skinInfo);
    mesh.AddRef();
    mSourceMesh = com_ptr<ID3DXMesh>(&mesh);

    IDirect3DDevice9 * rawDevice = nullptr;
    mesh.GetDevice(&rawDevice);
    com_ptr<IDirect3DDevice9> device(rawDevice);
    IDirect3DIndexBuffer9 * rawIndices = nullptr;
    HRESULT hr = mesh.GetIndexBuffer(&rawIndices);
    com_ptr<IDirect3DIndexBuffer9> indices(rawIndices);
    if (FAILED(hr) || !indices) THROW_DX_ERROR(hr, "Cannot get to index buffer from mesh");

    DWORD const faceCount = mesh.GetNumFaces();
    DWORD influences = 0;
    // Face influences need the index buffer, which is why it is fetched and checked first.
    skinInfo.GetMaxFaceInfluences(indices.get(), faceCount, &influences);
    mMaxFaceInfluences = influences;
    influences = 0;
    skinInfo.GetMaxVertexInfluences(&influences);
    mMaxVertexInfluences = influences;

    // Receives the converted mesh's adjacency: three entries per face, preset to "no neighbour".
    mAdjacencyOut.assign(static_cast<size_t>(faceCount) * 3, kNoNeighbour);

    DWORD const boneCount = skinInfo.GetNumBones();
    // The palette never exceeds the bone count. With 40 bones and a limit of 24, the palette is
    // 24; with 10 bones, it is 10.
    DWORD const paletteSize = std::min<DWORD>(boneCount, paletteLimit());
    con::getChannel("resource") << format("%u weights per vertex, %u weights per face, split by %u",
                                          mMaxVertexInfluences, mMaxFaceInfluences, paletteSize)
                                << con::endl;

    // The adjacency must cover every face; a short buffer is not read past.
    if (adjacency.GetBufferSize() < static_cast<size_t>(faceCount) * 3 * sizeof(DWORD))
        THROW_BASE_ERROR("Adjacency of the skinned mesh is shorter than its faces");
    DWORD localInfluences = 0;
    DWORD combinations = 0;
    ID3DXBuffer * rawTable = nullptr;
    ID3DXMesh * rawMesh = nullptr;
    // D3DX groups the faces so that each combination uses at most paletteSize bones and fills a
    // table of those combinations. The input adjacency is read for faceCount * 3 entries, which
    // the size check above guarantees.
    hr = skinInfo.ConvertToIndexedBlendedMesh(&mesh, D3DXMESH_MANAGED, paletteSize,
                                              static_cast<DWORD const *>(adjacency.GetBufferPointer()),
                                              mAdjacencyOut.data(), nullptr, nullptr, &localInfluences,
                                              &combinations, &rawTable, &rawMesh);
    mBoneCombinationTable = com_ptr<ID3DXBuffer>(rawTable);
    mMeshSW = com_ptr<ID3DXMesh>(rawMesh);
    // With no table, the count is 0, so no later loop reads an absent buffer.
    mNumBoneCombinations = mBoneCombinationTable ? combinations : 0;
    if (FAILED(hr) || !mMeshSW) THROW_DX_ERROR(hr, "Cannot convert to indexed blended mesh");
    if (!mBoneCombinationTable || mNumBoneCombinations == 0)
        THROW_BASE_ERROR("Mesh is not skinned (no combination table)");
    // The loop below reads mNumBoneCombinations entries from this buffer.
    if (mBoneCombinationTable->GetBufferSize() < mNumBoneCombinations * sizeof(D3DXBONECOMBINATION))
        THROW_BASE_ERROR("Bone combination table is shorter than its combinations");

    // Palette skinning wants blend indices, a normal and one texture
    // coordinate; a mesh that cannot be cloned so is kept as it is.
    DWORD const fvf = mMeshSW->GetFVF();
    // Keeps the mesh's own position format and asks for a normal, one texture coordinate and
    // UBYTE4 blend indices. If the clone fails, the converted mesh is used unchanged.
    DWORD const wanted = (fvf & D3DFVF_POSITION_MASK) | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4;
    if (wanted != fvf) {
        ID3DXMesh * clone = nullptr;
        if (SUCCEEDED(mMeshSW->CloneMeshFVF(mMeshSW->GetOptions(), wanted, device.get(), &clone)) && clone)
            mMeshSW = com_ptr<ID3DXMesh>(clone);
    }

    // Shaders read the palette indices as a colour.
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    hr = mMeshSW->GetDeclaration(declaration);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Cannot convert to indexed blended mesh, get declaration failed");
    // The declaration ends with the D3DDECL_END element, whose Stream is 0xFF.
    for (UINT i = 0; i < MAX_FVF_DECL_SIZE && declaration[i].Stream != 0xFF; ++i)
        if (declaration[i].Usage == D3DDECLUSAGE_BLENDINDICES && declaration[i].UsageIndex == 0)
            declaration[i].Type = D3DDECLTYPE_D3DCOLOR;
    hr = mMeshSW->UpdateSemantics(declaration);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Cannot convert to indexed blended mesh, update semantics failed");

    DWORD tableSize = 0;
    hr = mMeshSW->GetAttributeTable(nullptr, &tableSize);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Cannot get atrribute table size");
    // The first call gives the range count and the second call fills a vector of that size.
    mAttributeTable.assign(tableSize, D3DXATTRIBUTERANGE());
    hr = mMeshSW->GetAttributeTable(mAttributeTable.data(), &tableSize);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Cannot get attribute table info");
    mAttributeTableSize = static_cast<unsigned>(mAttributeTable.size());
    // Combination i takes the attribute id of range i.
    if (mAttributeTableSize < mNumBoneCombinations)
        THROW_BASE_ERROR(format("Attribute table of %u ranges does not cover %u bone combinations",
                                mAttributeTableSize, mNumBoneCombinations));

    // Bones are added in skin index order, so a bone's place in mBones is its skin bone number. A
    // missing name becomes an empty string, and a missing offset becomes the identity matrix.
    for (DWORD i = 0; i < boneCount; ++i) {
        char const * name = skinInfo.GetBoneName(i);
        D3DXMATRIX const * offset = skinInfo.GetBoneOffsetMatrix(i);
        mBonesOwner.adopt(std::make_unique<CBone>(name ? name : "", offset ? *offset : kIdentity));
    }

    D3DXBONECOMBINATION const * table = getCombinationTable();
    for (unsigned c = 0; c < mNumBoneCombinations; ++c) {
        // The combination's mesh pointer is borrowed from mMeshSW, which the character keeps
        // alive.
        std::unique_ptr<CBoneComb> comb(new CBoneComb(mAttributeTable[c].AttribId, mMeshSW.get()));
        DWORD const * slots = table[c].BoneId;
        // Unused slots and skin bones whose name finds no CBone are skipped, so a palette may hold
        // fewer than paletteSize bones, but bones and boneIndices always grow together. When two
        // bones share a name, getBone returns the first one, while boneIndices still keeps the
        // slot's own number.
        for (DWORD j = 0; slots && j < paletteSize; ++j) {
            if (slots[j] == kUnusedSlot) continue;
            char const * name = skinInfo.GetBoneName(slots[j]);
            CBone * bone = name ? getBone(name) : nullptr;
            if (!bone) continue;
            comb->bones.push_back(bone);
            comb->boneIndices.push_back(slots[j]);
        }
        mBoneCombsOwner.adopt(std::move(comb));
    }
    // Set only after every step has succeeded, which is what the cache checks.
    mValid = true;
}

D3DXBONECOMBINATION const * CBonedCharacter::getCombinationTable() const {
    if (!mBoneCombinationTable) return nullptr;
    return static_cast<D3DXBONECOMBINATION const *>(mBoneCombinationTable->GetBufferPointer());
}

CBonedCharacter::CBone * CBonedCharacter::getBone(std::string const & name) const {
    // A linear scan; the first bone with an exactly equal name wins.
    for (CBone * bone : mBones)
        if (bone->name == name) return bone;
    return nullptr;
}

// Hierarchy ---------------------------------------------------------------

bool CBonedCharacter::buildHierarchy(xfile::CFrame<xfile::SxBoneFrame> & xRoot) {
    // Frames are made first; the check then walks the finished tree.
    filterChildren(mBones, xRoot, mRoot);
    return checkNodeExistance(mRoot);
}

void CBonedCharacter::filterChildren(std::list<CBone *> & bones, xfile::CFrame<xfile::SxBoneFrame> & xFrame,
                                     CFrame & parent) {
    for (xfile::CFrame<xfile::SxBoneFrame> * x : xFrame.children) {
        // A file frame that names a bone takes that bone's offset matrix and becomes FRAME_BONE.
        // Any other frame keeps the file's transform and becomes FRAME_OTHER.
        auto const bone = std::find_if(bones.begin(), bones.end(), [&](CBone * b) { return b->name == x->name; });
        std::unique_ptr<CFrame> frame(bone != bones.end() ? new CFrame((*bone)->name, (*bone)->offsetMatrix, FRAME_BONE)
                                                          : new CFrame(x->name, x->transform, FRAME_OTHER));
        // The pointer is pushed before release, so if push_back throws, the unique_ptr still
        // deletes the frame.
        parent.children.push_back(frame.get());
        CFrame & made = *frame.release();
        filterChildren(bones, *x, made);
    }
}

// An iterative pre-order walk with an explicit stack, so deep trees do not recurse. The given
// frame itself is not checked. Any frame without a bone of its name, such as every FRAME_OTHER
// frame, makes the result false.
bool CBonedCharacter::checkNodeExistance(CFrame & frame) {
    unsigned missing = 0;
    // Children are pushed in reverse so that the first child is popped first.
    std::vector<CFrame const *> pending(frame.children.rbegin(), frame.children.rend());
    while (!pending.empty()) {
        CFrame const * f = pending.back();
        pending.pop_back();
        if (!getBone(f->name)) ++missing;
        pending.insert(pending.end(), f->children.rbegin(), f->children.rend());
    }
    return missing == 0;
}

// Dumps -------------------------------------------------------------------

void CBonedCharacter::dumpInfo(con::CChannel & channel) const {
    // Without an accepted mesh, these counts print as 0.
    DWORD const faces = mSourceMesh ? mSourceMesh->GetNumFaces() : 0;
    DWORD const vertices = mSourceMesh ? mSourceMesh->GetNumVertices() : 0;
    DWORD const bones = mSkinInfo ? mSkinInfo->GetNumBones() : 0;
    channel << format("-- SkinMesh properties --\nmaxFaceInfluences:\t%d\nmaxVertexInfluences:\t%d\nnumBones:\t%d\n"
                      "numFaces:\t%d\nnumVertices:\t%d\n",
                      static_cast<int>(mMaxFaceInfluences), static_cast<int>(mMaxVertexInfluences),
                      static_cast<int>(bones), static_cast<int>(faces), static_cast<int>(vertices))
            << con::endl;
    if (mMeshSW)
        channel << format("-- Mesh SW properties --\nnumFaces:\t%d\nnumVertices:\t%d\n",
                          static_cast<int>(mMeshSW->GetNumFaces()), static_cast<int>(mMeshSW->GetNumVertices()))
                << con::endl;
    if (mMeshHW)
        channel << format("-- Mesh HW properties --\nnumFaces:\t%d\nnumVertices:\t%d\n",
                          static_cast<int>(mMeshHW->GetNumFaces()), static_cast<int>(mMeshHW->GetNumVertices()))
                << con::endl;
    channel << "END" << con::endl;
}

void CBonedCharacter::dump(con::CChannel & channel, CFrame const & frame, std::string const & prefix) const {
    // Guarded before the increment: the root sees 0 and a frame at nesting level d sees d, so
    // levels 0 through 16 are printed and deeper subtrees are skipped whole.
    if (gDumpDepth > kMaxDumpDepth) return;
    struct Level {
        // The destructor lowers the depth again on every exit from this call.
        Level() { ++gDumpDepth; }
        ~Level() { --gDumpDepth; }
    } level;
    // Each level adds one "|" to the prefix, so a root child prints as "|+-name".
    channel << prefix + "+-" + frame.name << con::endl;
    for (CFrame const * child : frame.children) dump(channel, *child, prefix + "|");
}

void CBonedCharacter::dumpNames(con::CChannel & channel) const {
    dump(channel, mRoot, std::string());
    std::string names;
    namesInPreOrder(mRoot, names);
    channel << names << con::endl;
}

void CBonedCharacter::dumbCombinations(con::CChannel & channel) const {
    for (CBoneComb const * comb : mBoneCombs) {
        std::string line = ":";
        // Prints a line such as ":hip:spine:" in palette order.
        for (CBone const * bone : comb->bones) line += bone->name + ":";
        channel << line << con::endl;
    }
}

void CBonedCharacter::dumpBoneIndices(con::CChannel & channel, bool withMatrices) const {
    channel << "Bone array is laid as:" << con::endl;
    unsigned i = 0;
    for (CBone const * bone : mBones) {
        // The index is the position in the list, which acceptSkinnedMesh fills in skin bone order.
        channel << "[" + std::to_string(i++) + "] " + bone->name << con::endl;
        if (withMatrices) channel << "     " << bone->offsetMatrix << con::endl;
    }
}

// Splitting ---------------------------------------------------------------

unsigned CBonedCharacter::getInfluenceNumber(D3DXBONECOMBINATION & combination, unsigned paletteSize) {
    unsigned count = 0;
    // Only the first paletteSize slots are counted; a null BoneId gives 0.
    for (unsigned j = 0; combination.BoneId && j < paletteSize; ++j)
        if (combination.BoneId[j] != kUnusedSlot) ++count;
    return count;
}

unsigned CBonedCharacter::getSplitAttrId(D3DXBONECOMBINATION * combinations, unsigned count, unsigned maxBones,
                                         unsigned paletteSize) {
    // For example, with influence counts {3, 5, 2} and maxBones 4, the result is 1; if no
    // combination is over maxBones, the result is count.
    for (unsigned i = 0; i < count; ++i)
        if (getInfluenceNumber(combinations[i], paletteSize) > maxBones) return i;
    return count;
}

namespace {

// Locks of a mesh's buffers, undone however the split ends.
class MeshLocks {
public:
    explicit MeshLocks(ID3DXMesh & mesh) : mMesh(mesh) {}
    // Unlocks only the buffers whose lock set a pointer, so a lock that fails part way is still
    // undone.
    ~MeshLocks() {
        if (mVertices) mMesh.UnlockVertexBuffer();
        if (mIndices) mMesh.UnlockIndexBuffer();
        if (mAttributes) mMesh.UnlockAttributeBuffer();
    }
    // Locks vertices, then indices, then attributes, and stops at the first failure.
    HRESULT lock(DWORD flags) {
        HRESULT hr = mMesh.LockVertexBuffer(flags, &mVertices);
        if (SUCCEEDED(hr)) hr = mMesh.LockIndexBuffer(flags, &mIndices);
        if (SUCCEEDED(hr)) hr = mMesh.LockAttributeBuffer(flags, &mAttributes);
        return hr;
    }
    BYTE * vertices() const { return static_cast<BYTE *>(mVertices); }
    BYTE * indices() const { return static_cast<BYTE *>(mIndices); }
    DWORD * attributes() const { return mAttributes; }

private:
    ID3DXMesh & mMesh;
    void * mVertices = nullptr;
    void * mIndices = nullptr;
    DWORD * mAttributes = nullptr;
};

DWORD indexAt(BYTE const * indices, bool is32, size_t i) {
    if (is32) return reinterpret_cast<DWORD const *>(indices)[i];
    return reinterpret_cast<WORD const *>(indices)[i];
}

void setIndex(BYTE * indices, bool is32, size_t i, DWORD value) {
    if (is32)
        reinterpret_cast<DWORD *>(indices)[i] = value;
    else
        reinterpret_cast<WORD *>(indices)[i] = static_cast<WORD>(value);
}

// One part of a split: faces [faceBegin, faceEnd) and vertices
// [vertexBegin, vertexEnd) of the source, renumbered from 0.
HRESULT makePart(MeshLocks const & source, DWORD faceBegin, DWORD faceEnd, DWORD vertexBegin, DWORD vertexEnd,
                 DWORD const * adjacency, DWORD options, bool is32, DWORD fvf, UINT vertexSize,
                 IDirect3DDevice9 * device, DWORD optimisation, ID3DXMesh ** part) {
    DWORD const faces = faceEnd - faceBegin;
    DWORD const vertices = vertexEnd - vertexBegin;
    // A face reaching a vertex of the other part cannot be cut off.
    for (size_t i = static_cast<size_t>(faceBegin) * 3; i < static_cast<size_t>(faceEnd) * 3; ++i) {
        DWORD const index = indexAt(source.indices(), is32, i);
        // Every index of the part's faces must fall in its vertex range, or the part would refer
        // to vertices it does not have.
        if (index < vertexBegin || index >= vertexEnd) return D3DERR_INVALIDCALL;
    }
    std::vector<DWORD> partAdjacency(static_cast<size_t>(faces) * 3, kNoNeighbour);
    if (adjacency)
        for (size_t i = 0; i < partAdjacency.size(); ++i) {
            // Neighbours outside the part become "no neighbour"; those inside are renumbered. With
            // faceBegin 100, neighbour 102 becomes 2.
            DWORD const neighbour = adjacency[static_cast<size_t>(faceBegin) * 3 + i];
            if (neighbour != kNoNeighbour && neighbour >= faceBegin && neighbour < faceEnd)
                partAdjacency[i] = neighbour - faceBegin;
        }

    ID3DXMesh * raw = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(faces, vertices, options | (is32 ? D3DXMESH_32BIT : 0), fvf, device, &raw);
    com_ptr<ID3DXMesh> mesh(raw);
    if (FAILED(hr)) return hr;
    {
        // The target locks are released at the end of this block, so the mesh is unlocked when
        // OptimizeInplace reorders it.
        MeshLocks target(*mesh);
        hr = target.lock(0);
        if (FAILED(hr)) return hr;
        std::copy(source.vertices() + static_cast<size_t>(vertexBegin) * vertexSize,
                  source.vertices() + static_cast<size_t>(vertexEnd) * vertexSize, target.vertices());
        for (size_t i = 0; i < static_cast<size_t>(faces) * 3; ++i)
            setIndex(target.indices(), is32, i,
                     indexAt(source.indices(), is32, static_cast<size_t>(faceBegin) * 3 + i) - vertexBegin);
        std::copy(source.attributes() + faceBegin, source.attributes() + faceEnd, target.attributes());
    }
    hr = mesh->OptimizeInplace(optimisation, partAdjacency.data(), nullptr, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    *part = mesh.detach();
    return D3D_OK;
}

}  // namespace

HRESULT CBonedCharacter::internalSplitMesh(ID3DXMesh * mesh, DWORD splitAttribute, DWORD * adjacency,
                                           DWORD optionsA, DWORD optionsB, ID3DXMesh ** meshA,
                                           ID3DXMesh ** meshB) {
    // Both outputs are cleared first, so every failure leaves them null.
    if (meshA) *meshA = nullptr;
    if (meshB) *meshB = nullptr;
    if (!mesh || !meshA || !meshB) return D3DERR_INVALIDCALL;
    try {
        bool const is32 = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
        DWORD const fvf = mesh->GetFVF();
        UINT const vertexSize = D3DXGetFVFVertexSize(fvf);
        // The copy steps by the FVF vertex size, so a mesh whose stride differs is refused.
        if (vertexSize != mesh->GetNumBytesPerVertex()) return D3DERR_INVALIDCALL;
        IDirect3DDevice9 * rawDevice = nullptr;
        mesh->GetDevice(&rawDevice);
        com_ptr<IDirect3DDevice9> device(rawDevice);
        DWORD tableSize = 0;
        HRESULT hr = mesh->GetAttributeTable(nullptr, &tableSize);
        if (FAILED(hr)) return hr;
        std::vector<D3DXATTRIBUTERANGE> table(tableSize);
        hr = mesh->GetAttributeTable(table.data(), &tableSize);
        if (FAILED(hr)) return hr;

        DWORD const vertexCount = mesh->GetNumVertices();
        DWORD const faceCount = mesh->GetNumFaces();
        DWORD vertexSplit = vertexCount, faceSplit = faceCount;
        // Attribute 0 puts the whole mesh in B. An attribute at or past the table size leaves the
        // split at the end, so the whole mesh goes to A. Otherwise the cut falls at that range's
        // start; for example, FaceStart 100 and VertexStart 60 on a mesh of 300 faces and 200
        // vertices give A faces 0–99 with vertices 0–59, and B the rest.
        if (splitAttribute == 0) {
            vertexSplit = faceSplit = 0;
        } else if (splitAttribute < table.size()) {
            vertexSplit = std::min(table[splitAttribute].VertexStart, vertexCount);
            faceSplit = std::min(table[splitAttribute].FaceStart, faceCount);
        }

        MeshLocks source(*mesh);
        hr = source.lock(D3DLOCK_READONLY);
        if (FAILED(hr)) return hr;
        ID3DXMesh * a = nullptr;
        ID3DXMesh * b = nullptr;
        // An empty part is not made and its output stays null; hr still holds the earlier success.
        if (faceSplit && vertexSplit)
            hr = makePart(source, 0, faceSplit, 0, vertexSplit, adjacency, optionsA, is32, fvf, vertexSize,
                          device.get(), D3DXMESHOPT_VERTEXCACHE, &a);
        // Wrapped at once, so the first part is released if the second one fails.
        com_ptr<ID3DXMesh> first(a);
        if (SUCCEEDED(hr) && faceCount > faceSplit && vertexCount > vertexSplit)
            hr = makePart(source, faceSplit, faceCount, vertexSplit, vertexCount, adjacency, optionsB, is32, fvf,
                          vertexSize, device.get(), D3DXMESHOPT_ATTRSORT, &b);
        com_ptr<ID3DXMesh> second(b);
        if (FAILED(hr)) return hr;
        *meshA = first.detach();
        *meshB = second.detach();
        return D3D_OK;
    } catch (std::bad_alloc const &) {
        // Vector allocations are the throwing steps here, and they are reported as an HRESULT like
        // the D3DX failures.
        return E_OUTOFMEMORY;
    }
}
