/*
 * Tests CloneMeshFVF, CloneMesh and UpdateSemantics on fixture meshes. texturedStrip builds a
 * two-quad strip of position and texture-coordinate vertices with known values, so each test can
 * check that every element survives being copied, widened, dropped or moved to another offset. The
 * tests also check that indices, attributes and the attribute table come along, and that
 * impossible targets fail without output. UpdateSemantics must accept a relabelled element of the
 * same size but refuse one that changes the vertex stride.
 */
#include "MeshFixture.h"

using namespace meshtest;

namespace {

class MeshClone : public MeshTest {
protected:
    // Vertices of position and one texture coordinate: u = vertex number, v = 0.5.
    ID3DXMesh * texturedStrip() {
        // XYZ | TEX1 makes each vertex five floats (20 bytes): floats 0 to 2 hold the position and
        // floats 3 to 4 the texture coordinate. Attributes {0,0,1,1} put quad 0 in subset 0 and
        // quad 1 in subset 1.
        ID3DXMesh * mesh = makeMesh(stripPositions(2), stripIndices(2), {0, 0, 1, 1}, D3DFVF_XYZ | D3DFVF_TEX1);
        float * v = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void **>(&v)), D3D_OK);
        for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
            // For example, vertex 3 gets u = 3 and v = 0.5.
            v[i * 5 + 3] = static_cast<float>(i);
            v[i * 5 + 4] = 0.5f;
        }
        mesh->UnlockVertexBuffer();
        return mesh;
    }
};

}  // namespace

TEST_F(MeshClone, AddingNormalsKeepsPositionsAndTextureCoordinates) {
    Held<ID3DXMesh> source(texturedStrip());
    // The attribute sort builds the attribute table that the clone is later checked to carry.
    ASSERT_EQ(source->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    Held<ID3DXMesh> clone;
    ASSERT_EQ(source->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, fvf, device, clone.out()), D3D_OK);
    EXPECT_EQ(clone->GetFVF(), fvf);
    // 12 bytes of position, 12 of normal and 8 of texture coordinate make 32 bytes, or eight
    // floats, so the clone's texture coordinate sits at floats 6 and 7 against the source's 3 and
    // 4.
    EXPECT_EQ(clone->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(clone->GetNumVertices(), source->GetNumVertices());
    EXPECT_EQ(clone->GetOptions(), static_cast<DWORD>(D3DXMESH_MANAGED | D3DXMESH_32BIT));

    EXPECT_EQ(vectorsOf(clone.get()), vectorsOf(source.get()));
    // The source has no normals, so the clone's normals at offset 12 are expected to be zero.
    for (auto const & normal : vectorsOf(clone.get(), 12)) EXPECT_EQ(normal, D3DXVECTOR3(0, 0, 0));
    float const * v = nullptr;
    float const * s = nullptr;
    // Both buffers are locked read-only at once, and both are unlocked after the loop.
    ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void **>(const_cast<float **>(&v))), D3D_OK);
    ASSERT_EQ(source->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void **>(const_cast<float **>(&s))), D3D_OK);
    for (DWORD i = 0; i < clone->GetNumVertices(); ++i) {
        EXPECT_EQ(v[i * 8 + 6], s[i * 5 + 3]);
        EXPECT_EQ(v[i * 8 + 7], 0.5f);
    }
    clone->UnlockVertexBuffer();
    source->UnlockVertexBuffer();

    // Indices (now 32-bit), subsets and the table come along.
    EXPECT_EQ(indicesOf(clone.get()), indicesOf(source.get()));
    EXPECT_EQ(attributesOf(clone.get()), attributesOf(source.get()));
    ASSERT_EQ(tableOf(clone.get()).size(), 2u);
    // The second range starts at face 2 because faces 2 and 3 carry attribute 1.
    EXPECT_EQ(tableOf(clone.get())[1].FaceStart, 2u);
}

TEST_F(MeshClone, DroppingAndWideningElements) {
    Held<ID3DXMesh> source(texturedStrip());
    // Texture coordinates of three floats: the third is new and zero.
    const DWORD wide = D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);
    Held<ID3DXMesh> widened;
    ASSERT_EQ(source->CloneMeshFVF(D3DXMESH_SYSTEMMEM, wide, device, widened.out()), D3D_OK);
    auto uvw = vectorsOf(widened.get(), 12);
    // Vertex 3 had u = 3 and v = 0.5, and the added w is zero.
    EXPECT_EQ(uvw[3], D3DXVECTOR3(3.0f, 0.5f, 0.0f));

    Held<ID3DXMesh> positionsOnly;
    ASSERT_EQ(source->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, device, positionsOnly.out()), D3D_OK);
    // Only the 12-byte position remains.
    EXPECT_EQ(positionsOnly->GetNumBytesPerVertex(), 12u);
    EXPECT_EQ(vectorsOf(positionsOnly.get()), stripPositions(2));

    // The texture coordinate comes first at offset 0 and the position at offset 8; the clone is
    // checked to report FVF 0 for this layout.
    const D3DVERTEXELEMENT9 decl[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 8, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END()};
    Held<ID3DXMesh> reordered;
    ASSERT_EQ(source->CloneMesh(D3DXMESH_MANAGED, decl, device, reordered.out()), D3D_OK);
    EXPECT_EQ(reordered->GetFVF(), 0u);
    // The positions are matched by usage rather than by offset, so they are read from offset 8.
    EXPECT_EQ(vectorsOf(reordered.get(), 8), stripPositions(2));

    ID3DXMesh * none = nullptr;
    // These fail for a format without position, for a format with every bit set, and for a null
    // device; none must remain null after all three.
    EXPECT_EQ(source->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_NORMAL, device, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(source->CloneMeshFVF(D3DXMESH_MANAGED, 0xFFFFFFFF, device, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(source->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, nullptr, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
}

TEST_F(MeshClone, UpdateSemanticsRereadsTheSameBytes) {
    // With this format the declaration runs position, blend weight, blend indices (the last beta,
    // 4 bytes), normal, then texture coordinate, which makes element 2 the blend indices and
    // element 4 the texture coordinate.
    const DWORD fvf = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;
    Held<ID3DXMesh> mesh(makeMesh(stripPositions(1), stripIndices(1), {0, 0}, fvf));
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(decl), D3D_OK);
    ASSERT_EQ(decl[2].Usage, D3DDECLUSAGE_BLENDINDICES);
    ASSERT_EQ(decl[2].Type, D3DDECLTYPE_UBYTE4);
    // UBYTE4 and D3DCOLOR are both 4 bytes, so the stride is unchanged and the FVF's last-beta
    // flag switches to D3DCOLOR.
    decl[2].Type = D3DDECLTYPE_D3DCOLOR;
    ASSERT_EQ(mesh->UpdateSemantics(decl), D3D_OK);
    D3DVERTEXELEMENT9 back[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(back), D3D_OK);
    EXPECT_EQ(back[2].Type, D3DDECLTYPE_D3DCOLOR);
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZB2 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), D3DXGetFVFVertexSize(fvf));

    // A layout of another size would misread the buffer.
    back[4].Type = D3DDECLTYPE_FLOAT4;
    // Widening the texture coordinate from FLOAT2 (8 bytes) to FLOAT4 (16 bytes) would change the
    // stride, so the call is refused and the previous FVF stays.
    EXPECT_EQ(mesh->UpdateSemantics(back), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZB2 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_NORMAL | D3DFVF_TEX1));
}
