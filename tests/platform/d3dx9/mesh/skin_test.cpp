/*
 * Checks ID3DXSkinInfo and its conversion to indexed blended meshes. The tests set bone names,
 * offset matrices and influences and read them back, count the most influences per vertex and per
 * face, and run ConvertToIndexedBlendedMesh. The fixture's stripSkin gives every face of a strip
 * exactly three bones, so a palette can be chosen that holds many faces, one face, or too few
 * bones for a face. The blended-mesh tests read the vertex buffer raw and trace each vertex's
 * weights and palette indices back to its source column through the vertex remap.
 */
#include "MeshFixture.h"

#include <algorithm>
#include <set>
#include <string>

using namespace meshtest;

namespace {

// Position, normal and one texture coordinate: the source layout that the blended mesh extends
// with blend weights and indices.
const DWORD kSourceFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

class Skin : public MeshTest {
protected:
    // A strip of quads whose vertex column x is held by bone x (weight 0.75)
    // and bone x + 1 (0.25): each face reaches three bones.
    ID3DXSkinInfo * stripSkin(DWORD quads) {
        // Two vertices per column, 2x and 2x + 1, and one bone more than there are columns. Bone x
        // holds column x at 0.75 and column x - 1 at 0.25, so bone 0 and the last bone hold one
        // column each. Example: 2 quads give 3 columns, 6 vertices and 4 bones.
        DWORD columns = quads + 1;
        ID3DXSkinInfo * skin = nullptr;
        EXPECT_EQ(D3DXCreateSkinInfoFVF(2 * columns, kSourceFvf, columns + 1, &skin), D3D_OK);
        for (DWORD bone = 0; bone <= columns; ++bone) {
            std::vector<DWORD> vertices;
            std::vector<float> weights;
            for (DWORD x = 0; x < columns; ++x) {
                // Column x belongs only to bones x and x + 1.
                if (x != bone && x + 1 != bone) continue;
                vertices.insert(vertices.end(), {2 * x, 2 * x + 1});
                float w = x == bone ? 0.75f : 0.25f;
                weights.insert(weights.end(), {w, w});
            }
            EXPECT_EQ(skin->SetBoneInfluence(bone, static_cast<DWORD>(vertices.size()), vertices.data(),
                                             weights.data()),
                      D3D_OK);
            // Names run bone0, bone1 and so on; the caller takes over the returned skin.
            skin->SetBoneName(bone, ("bone" + std::to_string(bone)).c_str());
        }
        return skin;
    }
};

}  // namespace

TEST_F(Skin, BonesKeepNamesOffsetsAndInfluences) {
    Held<ID3DXSkinInfo> skin;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(4, kSourceFvf, 3, skin.out()), D3D_OK);
    EXPECT_EQ(skin->GetNumBones(), 3u);
    // A bone has no name until one is set.
    EXPECT_EQ(skin->GetBoneName(1), nullptr);
    ASSERT_EQ(skin->SetBoneName(1, "Bip01_Spine"), D3D_OK);
    EXPECT_STREQ(skin->GetBoneName(1), "Bip01_Spine");

    D3DXMATRIX offset(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    ASSERT_EQ(skin->SetBoneOffsetMatrix(2, &offset), D3D_OK);
    ASSERT_NE(skin->GetBoneOffsetMatrix(2), nullptr);
    EXPECT_EQ(*skin->GetBoneOffsetMatrix(2), offset);

    DWORD vertices[] = {0, 3};
    float weights[] = {0.5f, 1.0f};
    ASSERT_EQ(skin->SetBoneInfluence(0, 2, vertices, weights), D3D_OK);
    // A count of 1 takes only the first pair of each array, vertex 0 at 0.5.
    ASSERT_EQ(skin->SetBoneInfluence(2, 1, vertices, weights), D3D_OK);
    EXPECT_EQ(skin->GetNumBoneInfluences(0), 2u);
    DWORD backVertices[2];
    float backWeights[2];
    ASSERT_EQ(skin->GetBoneInfluence(0, backVertices, backWeights), D3D_OK);
    EXPECT_EQ(backVertices[1], 3u);
    EXPECT_EQ(backWeights[0], 0.5f);
    DWORD most = 0;
    ASSERT_EQ(skin->GetMaxVertexInfluences(&most), D3D_OK);
    EXPECT_EQ(most, 2u);   // vertex 0: bones 0 and 2

    // Bones and vertices beyond the skin are refused.
    DWORD beyond[] = {4};
    // With 4 vertices (0-3) and 3 bones (0-2), vertex 4 and bone 3 are refused, and the getters
    // for bone 3 return null.
    EXPECT_EQ(skin->SetBoneInfluence(0, 1, beyond, weights), D3DERR_INVALIDCALL);
    EXPECT_EQ(skin->SetBoneInfluence(3, 1, vertices, weights), D3DERR_INVALIDCALL);
    EXPECT_EQ(skin->SetBoneName(3, "x"), D3DERR_INVALIDCALL);
    EXPECT_EQ(skin->GetBoneName(3), nullptr);
    EXPECT_EQ(skin->GetBoneOffsetMatrix(3), nullptr);
}

TEST_F(Skin, FaceInfluencesCountTheBonesOfAFace) {
    Held<ID3DXSkinInfo> skin(stripSkin(3));
    Held<ID3DXMesh> mesh(makeMesh(stripPositions(3), stripIndices(3), std::vector<DWORD>(6, 0), kSourceFvf));
    Held<IDirect3DIndexBuffer9> ib;
    ASSERT_EQ(mesh->GetIndexBuffer(ib.out()), D3D_OK);
    DWORD face = 0, vertex = 0;
    ASSERT_EQ(skin->GetMaxFaceInfluences(ib.get(), mesh->GetNumFaces(), &face), D3D_OK);
    ASSERT_EQ(skin->GetMaxVertexInfluences(&vertex), D3D_OK);
    // A face spans columns x and x + 1, so it reaches bones x, x + 1 and x + 2, three in all,
    // while each vertex has two.
    EXPECT_EQ(face, 3u);
    EXPECT_EQ(vertex, 2u);
    // More faces than the buffer holds is an error, not a read past it.
    EXPECT_EQ(skin->GetMaxFaceInfluences(ib.get(), 7, &face), D3DERR_INVALIDCALL);
}

TEST_F(Skin, BlendedMeshCombinationsFitThePalette) {
    struct Case {
        DWORD quads, palette;
    } cases[] = {{6, 4}, {28, 24}, {6, 8}, {6, 3}};
    // stripSkin(quads) has quads + 2 bones. The palettes run from 3, just one face's bones, to 8,
    // every bone of a 6-quad skin, and one case has 30 bones for a palette of 24.
    for (auto const & c : cases) {
        SCOPED_TRACE(testing::Message() << c.quads + 2 << " bones, palette " << c.palette);
        Held<ID3DXSkinInfo> skin(stripSkin(c.quads));
        // Two materials: the first half of the quads and the second.
        std::vector<DWORD> materials(2 * c.quads);
        for (DWORD f = 0; f < materials.size(); ++f) materials[f] = f < c.quads ? 0 : 1;
        auto positions = stripPositions(c.quads);
        Held<ID3DXMesh> source(makeMesh(positions, stripIndices(c.quads), materials, kSourceFvf));

        std::vector<DWORD> faceRemap(source->GetNumFaces());
        Held<ID3DXBuffer> vertexRemap, table;
        Held<ID3DXMesh> blended;
        DWORD influences = 0, count = 0;
        ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(source.get(), D3DXMESH_MANAGED, c.palette, nullptr, nullptr,
                                                    faceRemap.data(), vertexRemap.out(), &influences, &count,
                                                    table.out(), blended.out()),
                  D3D_OK);
        // Every vertex has two bones, so there are two influences.
        EXPECT_EQ(influences, 2u);
        // One weight stored, the second implied; palette indices as UBYTE4.
        EXPECT_EQ(blended->GetFVF(),
                  static_cast<DWORD>(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1));
        EXPECT_EQ(blended->GetNumFaces(), source->GetNumFaces());
        ASSERT_GE(count, 2u);   // the two materials never share a combination
        // Each combination takes its struct plus palette DWORDs of bone ids in the same buffer.
        ASSERT_EQ(table->GetBufferSize(), count * (sizeof(D3DXBONECOMBINATION) + c.palette * sizeof(DWORD)));
        auto * combinations = static_cast<D3DXBONECOMBINATION const *>(table->GetBufferPointer());

        auto ranges = tableOf(blended.get());
        ASSERT_EQ(ranges.size(), count);
        auto attributes = attributesOf(blended.get());
        auto indices = indicesOf(blended.get());
        auto newPositions = vectorsOf(blended.get());
        auto * remap = static_cast<DWORD const *>(vertexRemap->GetBufferPointer());
        BYTE * vertices = nullptr;
        ASSERT_EQ(blended->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void **>(&vertices)), D3D_OK);
        // With XYZB2 and UBYTE4, a vertex is a 12-byte position, its one stored weight at byte 12
        // and four index bytes at byte 16, followed by the normal and texture coordinate.
        DWORD stride = blended->GetNumBytesPerVertex();
        for (DWORD i = 0; i < count; ++i) {
            D3DXBONECOMBINATION const & combination = combinations[i];
            std::set<DWORD> used;
            for (DWORD slot = 0; slot < c.palette; ++slot) {
                // Unused slots hold 0xFFFFFFFF.
                if (combination.BoneId[slot] == 0xFFFFFFFF) continue;
                // Used slots come first.
                EXPECT_EQ(used.size(), slot);
                // The set also catches a bone listed twice, since a duplicate would leave
                // used.size() behind slot.
                used.insert(combination.BoneId[slot]);
            }
            EXPECT_LE(used.size(), c.palette);
            // The mesh's subset i is the combination's faces.
            EXPECT_EQ(ranges[i].AttribId, i);
            EXPECT_EQ(ranges[i].FaceStart, combination.FaceStart);
            EXPECT_EQ(ranges[i].FaceCount, combination.FaceCount);
            EXPECT_EQ(ranges[i].VertexStart, combination.VertexStart);
            for (DWORD f = combination.FaceStart; f < combination.FaceStart + combination.FaceCount; ++f) {
                EXPECT_EQ(attributes[f], i);
                // faceRemap gives the source face, whose material must be the combination's
                // AttribId, so a combination never mixes materials.
                EXPECT_EQ(materials[faceRemap[f]], combination.AttribId);
                for (int k = 0; k < 3; ++k) {
                    DWORD v = indices[f * 3 + k];
                    ASSERT_GE(v, combination.VertexStart);
                    ASSERT_LT(v, combination.VertexStart + combination.VertexCount);
                    EXPECT_EQ(newPositions[v], positions[remap[v]]);
                    // The vertex's palette slots name its own bones: column x, bones x and x + 1.
                    DWORD column = remap[v] / 2;
                    BYTE const * blend = vertices + v * stride;
                    float weight;
                    std::memcpy(&weight, blend + 12, 4);
                    BYTE const * slots = blend + 16;
                    // Slot 0 is bone x at 0.75 and slot 1 is bone x + 1, whose 0.25 is implied, so
                    // the stored weight is 0.75.
                    EXPECT_EQ(combination.BoneId[slots[0]], column);
                    EXPECT_EQ(combination.BoneId[slots[1]], column + 1);
                    EXPECT_FLOAT_EQ(weight, 0.75f);
                }
            }
        }
        blended->UnlockVertexBuffer();
    }
}

TEST_F(Skin, StrongestFourInfluencesAreKept) {
    Held<ID3DXSkinInfo> skin;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(3, D3DFVF_XYZ, 5, skin.out()), D3D_OK);
    // Vertex 0 is held by five bones, bone 4 the weakest.
    const float weights[] = {0.25f, 0.3f, 0.2f, 0.15f, 0.1f};
    for (DWORD bone = 0; bone < 5; ++bone) {
        DWORD vertex = 0;
        // Each call gives one bone one influence on vertex 0 with that bone's weight; vertices 1
        // and 2 get none.
        skin->SetBoneInfluence(bone, 1, &vertex, &weights[bone]);
    }
    Held<ID3DXMesh> source(makeMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2}, {0}));
    Held<ID3DXBuffer> table;
    Held<ID3DXMesh> blended;
    DWORD influences = 0, count = 0;
    ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(source.get(), D3DXMESH_MANAGED, 5, nullptr, nullptr, nullptr, nullptr,
                                                &influences, &count, table.out(), blended.out()),
              D3D_OK);
    // Five bones on one vertex are cut to four.
    EXPECT_EQ(influences, 4u);
    EXPECT_EQ(blended->GetFVF(), static_cast<DWORD>(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4));
    ASSERT_EQ(count, 1u);
    auto * combination = static_cast<D3DXBONECOMBINATION const *>(table->GetBufferPointer());
    EXPECT_EQ(combination->BoneId[4], 0xFFFFFFFFu);   // bone 4 dropped

    float const * v = nullptr;
    ASSERT_EQ(blended->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void **>(const_cast<float **>(&v))), D3D_OK);
    // XYZB4 puts three weights at floats 3-5 after the position, and the four UBYTE4 index bytes
    // at float 6, which is byte 24.
    BYTE const * slots = reinterpret_cast<BYTE const *>(v + 6);
    // Strongest first, weights scaled to sum to one: 0.3, 0.25, 0.2 stored, 0.15 implied.
    EXPECT_EQ(combination->BoneId[slots[0]], 1u);
    EXPECT_EQ(combination->BoneId[slots[1]], 0u);
    EXPECT_EQ(combination->BoneId[slots[2]], 2u);
    EXPECT_EQ(combination->BoneId[slots[3]], 3u);
    // The kept weights sum to 0.3 + 0.25 + 0.2 + 0.15 = 0.9, so each is divided by 0.9: 0.333,
    // 0.278, 0.222, and the implied fourth is 0.167.
    EXPECT_NEAR(v[3], 0.3f / 0.9f, 1e-6f);
    EXPECT_NEAR(v[4], 0.25f / 0.9f, 1e-6f);
    EXPECT_NEAR(v[5], 0.2f / 0.9f, 1e-6f);
    blended->UnlockVertexBuffer();
}

TEST_F(Skin, FaceBeyondThePaletteIsRefused) {
    Held<ID3DXSkinInfo> skin(stripSkin(2));
    Held<ID3DXMesh> source(makeMesh(stripPositions(2), stripIndices(2), std::vector<DWORD>(4, 0), kSourceFvf));
    ID3DXBuffer * table = nullptr;
    ID3DXMesh * blended = nullptr;
    DWORD count = 0;
    // Every stripSkin face needs three bones, more than a palette of 2, so the conversion fails
    // and leaves the table and mesh pointers null.
    EXPECT_EQ(skin->ConvertToIndexedBlendedMesh(source.get(), D3DXMESH_MANAGED, 2, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, &count, &table, &blended),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(blended, nullptr);
}

TEST_F(Skin, BlendedMeshTakesTheEngineVertexFormat) {
    // As the boned character prepares its mesh: normals, one texture
    // coordinate, palette indices read as a colour.
    Held<ID3DXSkinInfo> skin(stripSkin(2));
    // The source has positions only; the normal and texture coordinate come from the clone below.
    Held<ID3DXMesh> source(makeMesh(stripPositions(2), stripIndices(2), std::vector<DWORD>(4, 0), D3DFVF_XYZ));
    std::vector<DWORD> adjacencyOut(12);
    Held<ID3DXBuffer> table;
    Held<ID3DXMesh> blended;
    DWORD count = 0;
    ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(source.get(), D3DXMESH_MANAGED, 4, nullptr, adjacencyOut.data(),
                                                nullptr, nullptr, nullptr, &count, table.out(), blended.out()),
              D3D_OK);
    // stripSkin(2) has 4 bones, which all fit a palette of 4, so one combination holds every face.
    EXPECT_EQ(count, 1u);
    // One combination in order: adjacency is the strip's own.
    EXPECT_EQ(adjacencyOut, (std::vector<DWORD>{0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 2, 0xFFFFFFFF, 1, 0xFFFFFFFF, 3, 2,
                                                 0xFFFFFFFF, 0xFFFFFFFF}));
    // Keeps the blended position part (position and blend weight), then adds a normal, one texture
    // coordinate and UBYTE4 indices.
    DWORD fvf = (blended->GetFVF() & D3DFVF_POSITION_MASK) | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4;
    Held<ID3DXMesh> clone;
    ASSERT_EQ(blended->CloneMeshFVF(blended->GetOptions(), fvf, device, clone.out()), D3D_OK);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(clone->GetDeclaration(decl), D3D_OK);
    // Walks the declaration to its end entry (stream 0xFF) and retypes BLENDINDICES 0 as D3DCOLOR.
    // Both types are 4 bytes, so no offset moves.
    for (auto * e = decl; e->Stream != 0xFF; ++e)
        if (e->Usage == D3DDECLUSAGE_BLENDINDICES && e->UsageIndex == 0) e->Type = D3DDECLTYPE_D3DCOLOR;
    ASSERT_EQ(clone->UpdateSemantics(decl), D3D_OK);
    // The palette indices made it through the clone.
    BYTE const * v = nullptr;
    BYTE const * b = nullptr;
    ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void **>(const_cast<BYTE **>(&v))), D3D_OK);
    ASSERT_EQ(blended->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void **>(const_cast<BYTE **>(&b))),
              D3D_OK);
    // Both layouts start with a 12-byte position and one 4-byte weight, so the four index bytes
    // sit at byte 16 in each.
    for (DWORD i = 0; i < clone->GetNumVertices(); ++i)
        EXPECT_EQ(std::memcmp(v + i * clone->GetNumBytesPerVertex() + 16, b + i * blended->GetNumBytesPerVertex() + 16,
                              4),
                  0);
    clone->UnlockVertexBuffer();
    blended->UnlockVertexBuffer();
    device->BeginScene();
    // The retyped clone draws its single combination as subset 0.
    EXPECT_EQ(clone->DrawSubset(0), D3D_OK);
    device->EndScene();
}
