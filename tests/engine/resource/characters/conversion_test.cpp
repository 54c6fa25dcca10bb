// The character's conversion step against skins whose conversion gives
// unusual meshes, and the split helpers a derived character may use.
#include "support/character_fixture.h"

#include "engine/animation/Skeleton.h"
#include "engine/BaseError.h"

#include <cstring>

using namespace chartest;

namespace {

// A skin that converts through a real one, then changes the result.
class AlteredSkin : public ID3DXSkinInfo {
public:
    // ShortAttributeTable removes the converted mesh's last attribute range; SecondBlendIndices
    // clones the mesh with a second set of UBYTE4 blend indices at usage index 1.
    enum Change { ShortAttributeTable, SecondBlendIndices };

    // Holds a reference on the real skin for as long as it exists and releases it in the
    // destructor.
    AlteredSkin(ID3DXSkinInfo * real, Change change) : mReal(real), mChange(change) { mReal->AddRef(); }
    ~AlteredSkin() { mReal->Release(); }

    // No interface query is needed by the character, so every query is refused.
    HRESULT QueryInterface(REFIID, void ** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count only goes up and down; nothing is freed at zero, because the object lives on the
    // stack.
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override { return --mRefs; }  // lives on the test's stack

    // Each member apart from the conversion forwards to the real skin, so the character sees real
    // bones, names and influences.
    HRESULT SetBoneInfluence(DWORD b, DWORD n, const DWORD * v, const FLOAT * w) override {
        return mReal->SetBoneInfluence(b, n, v, w);
    }
    DWORD GetNumBoneInfluences(DWORD b) override { return mReal->GetNumBoneInfluences(b); }
    HRESULT GetBoneInfluence(DWORD b, DWORD * v, FLOAT * w) override { return mReal->GetBoneInfluence(b, v, w); }
    HRESULT GetMaxVertexInfluences(DWORD * n) override { return mReal->GetMaxVertexInfluences(n); }
    DWORD GetNumBones() override { return mReal->GetNumBones(); }
    HRESULT GetMaxFaceInfluences(LPDIRECT3DINDEXBUFFER9 ib, DWORD faces, DWORD * n) override {
        return mReal->GetMaxFaceInfluences(ib, faces, n);
    }
    HRESULT SetBoneName(DWORD b, LPCSTR name) override { return mReal->SetBoneName(b, name); }
    LPCSTR GetBoneName(DWORD b) override { return mReal->GetBoneName(b); }
    HRESULT SetBoneOffsetMatrix(DWORD b, const D3DXMATRIX * m) override { return mReal->SetBoneOffsetMatrix(b, m); }
    D3DXMATRIX * GetBoneOffsetMatrix(DWORD b) override { return mReal->GetBoneOffsetMatrix(b); }

    HRESULT ConvertToIndexedBlendedMesh(LPD3DXMESH mesh, DWORD options, DWORD paletteSize, const DWORD * adjacencyIn,
                                        DWORD * adjacencyOut, DWORD * faceRemap, LPD3DXBUFFER * vertexRemap,
                                        DWORD * maxVertexInfluences, DWORD * numBoneCombinations,
                                        LPD3DXBUFFER * boneCombinationTable, LPD3DXMESH * newMesh) override {
        // The real conversion runs first; a failure is returned before anything is changed.
        HRESULT hr = mReal->ConvertToIndexedBlendedMesh(mesh, options, paletteSize, adjacencyIn, adjacencyOut,
                                                        faceRemap, vertexRemap, maxVertexInfluences,
                                                        numBoneCombinations, boneCombinationTable, newMesh);
        if (FAILED(hr)) return hr;
        // On success *newMesh holds the converted mesh, which the caller will own.
        ID3DXMesh * converted = *newMesh;
        if (mChange == ShortAttributeTable) {
            DWORD size = 0;
            // The first call, with null, gets the range count; the second fills the table.
            converted->GetAttributeTable(nullptr, &size);
            std::vector<D3DXATTRIBUTERANGE> table(size);
            converted->GetAttributeTable(table.data(), &size);
            // Writes back one range fewer, e.g. 3 ranges become 2, and returns that call's result
            // as the conversion's result.
            return converted->SetAttributeTable(table.data(), size - 1);
        }
        // A second set of palette indices after the first.
        D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
        converted->GetDeclaration(declaration);
        // Finds the end marker, Stream 0xFF, so the new element can go in its place.
        int end = 0;
        while (declaration[end].Stream != 0xFF) ++end;
        // The offset is the current vertex size, so the new 4-byte element sits after every
        // existing one.
        declaration[end] = {0, static_cast<WORD>(converted->GetNumBytesPerVertex()), D3DDECLTYPE_UBYTE4,
                            D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 1};
        // The declaration must end with a marker, or it is not terminated.
        declaration[end + 1] = D3DDECL_END();
        IDirect3DDevice9 * device = nullptr;
        // GetDevice adds a reference, which is released once the clone is made.
        converted->GetDevice(&device);
        ID3DXMesh * clone = nullptr;
        hr = converted->CloneMesh(converted->GetOptions(), declaration, device, &clone);
        device->Release();
        // The caller receives the clone instead, so the converted mesh's reference is given up
        // here.
        converted->Release();
        *newMesh = clone;
        return hr;
    }

private:
    ID3DXSkinInfo * mReal;
    Change mChange;
    // Starts at 1 for the stack object that owns it.
    ULONG mRefs = 1;
};

// Builds the mesh and skin directly, not from an X file, so acceptSkinnedMesh can be given the
// altered skin.
class Conversion : public CharacterTest {
protected:
    // The strip's mesh (position, normal, one texture coordinate), its skin
    // and an adjacency of no neighbours.
    void makeStrip(Strip const & strip) {
        DWORD const faces = static_cast<DWORD>(strip.faces.size());
        DWORD const count = static_cast<DWORD>(strip.vertices.size());
        // No 32-bit flag is passed, so the index buffer holds WORD indices.
        ASSERT_EQ(D3DXCreateMeshFVF(faces, count, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device,
                                    &mesh),
                  D3D_OK);
        BYTE * v = nullptr;
        mesh->LockVertexBuffer(0, (void **)&v);
        // The whole buffer is zeroed, so normals and texture coordinates are 0; only the 12
        // position bytes of each vertex are then copied at the mesh's stride.
        std::memset(v, 0, count * mesh->GetNumBytesPerVertex());
        for (DWORD k = 0; k < count; ++k) std::memcpy(v + k * mesh->GetNumBytesPerVertex(), &strip.vertices[k], 12);
        mesh->UnlockVertexBuffer();
        WORD * indices = nullptr;
        mesh->LockIndexBuffer(0, (void **)&indices);
        for (DWORD f = 0; f < faces; ++f)
            for (int c = 0; c < 3; ++c) indices[f * 3 + c] = static_cast<WORD>(strip.faces[f][c]);
        mesh->UnlockIndexBuffer();
        // One skin bone for each strip bone, with that bone's name and its vertices and weights.
        ASSERT_EQ(D3DXCreateSkinInfoFVF(count, mesh->GetFVF(), static_cast<DWORD>(strip.skin.size()), &skin), D3D_OK);
        for (DWORD b = 0; b < strip.skin.size(); ++b) {
            auto const & bone = strip.skin[b];
            skin->SetBoneName(b, bone.name.c_str());
            skin->SetBoneInfluence(b, static_cast<DWORD>(bone.vertices.size()), bone.vertices.data(),
                                   bone.weights.data());
        }
        // Three DWORDs per face, every byte 0xFF, so each entry is 0xFFFFFFFF: no neighbour on any
        // edge.
        ASSERT_EQ(D3DXCreateBuffer(faces * 3 * sizeof(DWORD), &adjacency), D3D_OK);
        std::memset(adjacency->GetBufferPointer(), 0xFF, adjacency->GetBufferSize());
    }

    // Tests that fail early or never call makeStrip leave these null, hence the checks.
    void TearDown() override {
        if (mesh) mesh->Release();
        if (skin) skin->Release();
        if (adjacency) adjacency->Release();
        CharacterTest::TearDown();
    }

    ID3DXMesh * mesh = nullptr;
    ID3DXSkinInfo * skin = nullptr;
    ID3DXBuffer * adjacency = nullptr;
};

TEST_F(Conversion, AttributeTableMustCoverTheCombinations) {
    // Thirty bones exceed one palette, so there are several combinations, and dropping the last
    // range leaves one uncovered.
    makeStrip(Strip(30));
    AlteredSkin altered(skin, AlteredSkin::ShortAttributeTable);
    CharacterPtr character(new CBonedCharacter);
    try {
        character->acceptSkinnedMesh(*adjacency, altered, *mesh);
        FAIL() << "a short attribute table must be refused";
    } catch (EBaseError const & e) {
        EXPECT_NE(std::string(e.what()).find("does not cover"), std::string::npos) << e.what();
    }
    // The refused character stays invalid and keeps no combinations.
    EXPECT_FALSE(character->isValid());
    EXPECT_TRUE(character->getBoneCombContainer().empty());
}

TEST_F(Conversion, OnlyTheFirstPaletteIndicesBecomeAColour) {
    // Four bones give a single palette; the only change is the extra index element.
    makeStrip(Strip(4));
    AlteredSkin altered(skin, AlteredSkin::SecondBlendIndices);
    CharacterPtr character(new CBonedCharacter);
    character->acceptSkinnedMesh(*adjacency, altered, *mesh);
    ASSERT_TRUE(character->isValid());
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(character->getMeshSW()->GetDeclaration(declaration), D3D_OK);
    int seen = 0;
    // Both blend-index elements survive; only the one at usage index 0 is turned into D3DCOLOR,
    // while the one at index 1 keeps UBYTE4.
    for (int k = 0; declaration[k].Stream != 0xFF; ++k) {
        if (declaration[k].Usage != D3DDECLUSAGE_BLENDINDICES) continue;
        ++seen;
        EXPECT_EQ(declaration[k].Type, declaration[k].UsageIndex == 0 ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4);
    }
    EXPECT_EQ(seen, 2);
    // One mesh per character: a second conversion is refused.
    EXPECT_THROW(character->acceptSkinnedMesh(*adjacency, *skin, *mesh), EBaseError);
}

TEST_F(Conversion, CharacterKeepsItsReferencesUntilReleased) {
    makeStrip(Strip(3));
    CharacterPtr character(new CBonedCharacter);
    character->acceptSkinnedMesh(*adjacency, *skin, *mesh);
    ASSERT_TRUE(character->isValid());
    // AddRef then Release returns the count: 2 means the test's reference plus the character's.
    mesh->AddRef();
    EXPECT_EQ(mesh->Release(), 2u);
    skin->AddRef();
    EXPECT_EQ(skin->Release(), 2u);
    skin->Release();  // the character holds the last one now
    skin = nullptr;
    character.reset();
    mesh->AddRef();
    // Once the character is gone only the test's reference to the mesh is left.
    EXPECT_EQ(mesh->Release(), 1u);
}

TEST_F(Conversion, SkeletonKeepsOnlyTheCharactersBones) {
    Strip strip(2);
    strip.skin[0].name = "A";
    strip.skin[1].name = "D";
    makeStrip(strip);
    CharacterPtr character(new CBonedCharacter);
    character->acceptSkinnedMesh(*adjacency, *skin, *mesh);
    ASSERT_TRUE(character->isValid());

    // Node indices: A(0) has child B(1), which has child D(2); D(3) and d(4) stand alone. The
    // character's bones are A and D.
    brelix::anim_hierarchy hierarchy("body");
    for (auto const & node : std::vector<std::pair<char const *, std::vector<int>>>{
             {"A", {1}}, {"B", {2}}, {"D", {}}, {"D", {}}, {"d", {}}}) {
        hierarchy.nodes().emplace_back();
        hierarchy.nodes().back().name = node.first;
        hierarchy.nodes().back().children = node.second;
    }
    // Fills each node's parent from the child lists.
    hierarchy.link_parents();
    CSkeleton skeleton(hierarchy);
    skeleton.cleanNotSkinnedNodes(*character);
    // B goes with its whole subtree, though the D below it is a bone; "d" is not "D".
    auto const & nodes = skeleton.hierarchy().nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].name, "A");
    EXPECT_TRUE(nodes[0].children.empty());
    EXPECT_EQ(nodes[1].name, "D");
    // The D that remains is the one at index 3, which never had a parent; the D under B went with
    // B.
    EXPECT_EQ(nodes[1].parent, -1);
    // The local matrices shrink with the nodes, one per kept node.
    EXPECT_EQ(skeleton.localMatrices().size(), 2u);
}

// Split helpers ------------------------------------------------------------

class SplittingCharacter : public CBonedCharacter {
public:
    using CBonedCharacter::getInfluenceNumber;
    using CBonedCharacter::getSplitAttrId;
    using CBonedCharacter::internalSplitMesh;
};

TEST(SplitHelpers, CountPaletteSlotsInUse) {
    DWORD none = 0xFFFFFFFF;
    // 0xFFFFFFFF marks an unused slot; each row is one combination's four slots.
    DWORD slots[3][4] = {{0, 1, none, none}, {2, 3, 4, 5}, {6, none, 7, none}};
    D3DXBONECOMBINATION combinations[3] = {};
    for (int c = 0; c < 3; ++c) combinations[c].BoneId = slots[c];
    // Counts used slots among the first n: {0,1,none,none} gives 2, and n = 0 gives 0.
    EXPECT_EQ(SplittingCharacter::getInfluenceNumber(combinations[0], 4), 2u);
    EXPECT_EQ(SplittingCharacter::getInfluenceNumber(combinations[1], 4), 4u);
    EXPECT_EQ(SplittingCharacter::getInfluenceNumber(combinations[1], 0), 0u);
    // The expected values match the first combination with more slots in use than the limit: with
    // a limit of 2 that is combination 1 (4 slots); with a limit of 4 none exceeds it and the
    // count, 3, comes back.
    EXPECT_EQ(SplittingCharacter::getSplitAttrId(combinations, 3, 2, 4), 1u);
    EXPECT_EQ(SplittingCharacter::getSplitAttrId(combinations, 3, 4, 4), 3u);
}

TEST_F(Conversion, SplitCutsBeforeAnAttributeRange) {
    // Two quads, each of its own vertices and attribute.
    std::vector<float> const xs = {0, 0, 1, 1, 5, 5, 6, 6};
    ASSERT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), D3D_OK);
    D3DXVECTOR3 * v = nullptr;
    mesh->LockVertexBuffer(0, (void **)&v);
    for (int k = 0; k < 8; ++k) v[k] = D3DXVECTOR3(xs[k], static_cast<float>(k % 2), 0);
    mesh->UnlockVertexBuffer();
    WORD * indices = nullptr;
    mesh->LockIndexBuffer(0, (void **)&indices);
    WORD const faces[12] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
    std::memcpy(indices, faces, sizeof faces);
    mesh->UnlockIndexBuffer();
    DWORD * attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    DWORD const ids[4] = {0, 0, 1, 1};
    std::memcpy(attributes, ids, sizeof ids);
    mesh->UnlockAttributeBuffer();
    // Each range is {AttribId, FaceStart, FaceCount, VertexStart, VertexCount}: faces 0-1 with
    // vertices 0-3, then faces 2-3 with vertices 4-7.
    D3DXATTRIBUTERANGE const table[2] = {{0, 0, 2, 0, 4}, {1, 2, 2, 4, 4}};
    ASSERT_EQ(mesh->SetAttributeTable(table, 2), D3D_OK);
    // Faces 0 and 1 border each other, as do faces 2 and 3; every other edge has no neighbour.
    DWORD adjacencyIn[12] = {1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF,
                             3, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 2, 0xFFFFFFFF};

    SplittingCharacter character;
    struct Case {
        DWORD split;
        DWORD facesA, facesB;
    } const cases[] = {{0, 0, 4}, {1, 2, 2}, {2, 4, 0}, {9, 4, 0}};
    for (Case const & c : cases) {
        // Both start non-null, so an empty half must be written back as null to count as zero
        // faces.
        ID3DXMesh * a = reinterpret_cast<ID3DXMesh *>(1);
        ID3DXMesh * b = reinterpret_cast<ID3DXMesh *>(1);
        ASSERT_EQ(character.internalSplitMesh(mesh, c.split, adjacencyIn, D3DXMESH_MANAGED, D3DXMESH_SYSTEMMEM, &a, &b),
                  D3D_OK);
        EXPECT_EQ(a ? a->GetNumFaces() : 0u, c.facesA) << c.split;
        EXPECT_EQ(b ? b->GetNumFaces() : 0u, c.facesB) << c.split;
        if (c.split == 1) {
            // The second half takes the second options value, SYSTEMMEM here.
            EXPECT_EQ(b->GetOptions() & D3DXMESH_SYSTEMMEM, static_cast<DWORD>(D3DXMESH_SYSTEMMEM));
            // The second half holds only its own quad: 4 vertices, the lowest at x 5, and indices
            // rebased below 4.
            EXPECT_EQ(b->GetNumVertices(), 4u);
            D3DXVECTOR3 * moved = nullptr;
            b->LockVertexBuffer(D3DLOCK_READONLY, (void **)&moved);
            float minX = 100;
            for (int k = 0; k < 4; ++k) minX = std::min(minX, moved[k].x);
            b->UnlockVertexBuffer();
            EXPECT_EQ(minX, 5.0f);
            WORD * rebased = nullptr;
            b->LockIndexBuffer(D3DLOCK_READONLY, (void **)&rebased);
            for (int k = 0; k < 6; ++k) EXPECT_LT(rebased[k], 4);
            b->UnlockIndexBuffer();
        }
        if (a) a->Release();
        if (b) b->Release();
    }
    ID3DXMesh * a = nullptr;
    ID3DXMesh * b = nullptr;
    // A null mesh is refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(character.internalSplitMesh(nullptr, 1, adjacencyIn, 0, 0, &a, &b), D3DERR_INVALIDCALL);
}

}  // namespace
