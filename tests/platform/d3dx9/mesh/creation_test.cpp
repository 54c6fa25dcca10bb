/*
 * Tests mesh creation through D3DXCreateMeshFVF and D3DXCreateMesh on the test device. Buffer
 * sizes, index formats and pools must follow the face and vertex counts, the vertex format and the
 * option flags. Invalid counts, formats, devices and declarations must be refused with the output
 * pointer set to null. A failing buffer allocation must leave the device's live object count where
 * it was. Further checks cover layouts given as declarations, locks that pair with unlocks, and
 * SetAttributeTable, which must keep its previous table when a range reaches past the mesh.
 * t::liveObjectCount and t::failCall come from the device support and are compared before and
 * after each step.
 */
#include "MeshFixture.h"

using namespace meshtest;

namespace {

class MeshCreation : public MeshTest {};

}  // namespace

TEST_F(MeshCreation, BuffersComeFromTheDeviceWithTheMeshLayout) {
    // A snapshot taken before creation, so the check below sees exactly the two buffers that the
    // mesh adds.
    size_t before = t::liveObjectCount(device);
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    Held<ID3DXMesh> mesh;
    ASSERT_EQ(D3DXCreateMeshFVF(4, 6, D3DXMESH_MANAGED, fvf, device, mesh.out()), D3D_OK);
    EXPECT_EQ(mesh->GetNumFaces(), 4u);
    EXPECT_EQ(mesh->GetNumVertices(), 6u);
    EXPECT_EQ(mesh->GetFVF(), fvf);
    // 12 bytes of position, 12 of normal and 8 of texture coordinate make 32 bytes.
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(mesh->GetOptions(), static_cast<DWORD>(D3DXMESH_MANAGED));
    // The vertex and index buffers are the device's own objects.
    EXPECT_EQ(t::liveObjectCount(device), before + 2);

    Held<IDirect3DVertexBuffer9> vb;
    ASSERT_EQ(mesh->GetVertexBuffer(vb.out()), D3D_OK);
    D3DVERTEXBUFFER_DESC vdesc;
    ASSERT_EQ(vb->GetDesc(&vdesc), D3D_OK);
    // 6 vertices of 32 bytes each make 192 bytes.
    EXPECT_EQ(vdesc.Size, 6u * 32u);
    EXPECT_EQ(vdesc.FVF, fvf);
    EXPECT_EQ(vdesc.Pool, D3DPOOL_MANAGED);

    Held<IDirect3DIndexBuffer9> ib;
    ASSERT_EQ(mesh->GetIndexBuffer(ib.out()), D3D_OK);
    D3DINDEXBUFFER_DESC idesc;
    ASSERT_EQ(ib->GetDesc(&idesc), D3D_OK);
    EXPECT_EQ(idesc.Format, D3DFMT_INDEX16);
    // 4 faces of 3 indices each at 2 bytes make 24 bytes; the indices are 16-bit because
    // D3DXMESH_32BIT is not set.
    EXPECT_EQ(idesc.Size, 4u * 3u * 2u);

    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(decl), D3D_OK);
    EXPECT_EQ(decl[0].Usage, D3DDECLUSAGE_POSITION);
    EXPECT_EQ(decl[1].Usage, D3DDECLUSAGE_NORMAL);
    EXPECT_EQ(decl[1].Offset, 12);
    EXPECT_EQ(decl[2].Usage, D3DDECLUSAGE_TEXCOORD);
    EXPECT_EQ(decl[2].Offset, 24);
    // Element 3 is the D3DDECL_END terminator, whose Stream is 0xFF.
    EXPECT_EQ(decl[3].Stream, 0xFF);

    // A new mesh has every face in subset 0 and no attribute table yet.
    EXPECT_EQ(attributesOf(mesh.get()), std::vector<DWORD>(4, 0));
    EXPECT_TRUE(tableOf(mesh.get()).empty());

    IDirect3DDevice9 * owner = nullptr;
    // GetDevice adds a reference, which the Release below gives back.
    ASSERT_EQ(mesh->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    owner->Release();
}

TEST_F(MeshCreation, OptionsChooseIndexSizeAndPools) {
    // Each case maps option flags to the expected index format and to the pools of the vertex and
    // index buffers; options of 0 choose the default pool for both.
    struct Case {
        DWORD options;
        D3DFORMAT indexFormat;
        D3DPOOL vertexPool;
        D3DPOOL indexPool;
    } cases[] = {
        {D3DXMESH_MANAGED, D3DFMT_INDEX16, D3DPOOL_MANAGED, D3DPOOL_MANAGED},
        {D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFMT_INDEX32, D3DPOOL_MANAGED, D3DPOOL_MANAGED},
        {D3DXMESH_SYSTEMMEM, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, D3DPOOL_SYSTEMMEM},
        {0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, D3DPOOL_DEFAULT},
        {D3DXMESH_VB_MANAGED | D3DXMESH_IB_SYSTEMMEM, D3DFMT_INDEX16, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM},
    };
    for (auto const & c : cases) {
        SCOPED_TRACE(c.options);
        Held<ID3DXMesh> mesh;
        ASSERT_EQ(D3DXCreateMeshFVF(2, 4, c.options, D3DFVF_XYZ, device, mesh.out()), D3D_OK);
        Held<IDirect3DVertexBuffer9> vb;
        Held<IDirect3DIndexBuffer9> ib;
        mesh->GetVertexBuffer(vb.out());
        mesh->GetIndexBuffer(ib.out());
        D3DVERTEXBUFFER_DESC vdesc;
        D3DINDEXBUFFER_DESC idesc;
        vb->GetDesc(&vdesc);
        ib->GetDesc(&idesc);
        EXPECT_EQ(idesc.Format, c.indexFormat);
        // 2 faces make 6 indices, at 4 bytes each for INDEX32 or 2 bytes for INDEX16.
        EXPECT_EQ(idesc.Size, 6u * (c.indexFormat == D3DFMT_INDEX32 ? 4u : 2u));
        EXPECT_EQ(vdesc.Pool, c.vertexPool);
        EXPECT_EQ(idesc.Pool, c.indexPool);
    }
}

TEST_F(MeshCreation, ImpossibleMeshesAreRefused) {
    D3DVERTEXELEMENT9 unterminated[MAX_FVF_DECL_SIZE];
    // Every entry is a position element and none is D3DDECL_END, so the array holds no terminator
    // within MAX_FVF_DECL_SIZE.
    for (auto & e : unterminated) e = {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0};
    struct Case {
        char const * what;
        DWORD faces, vertices, options, fvf;
    } cases[] = {
        {"no faces", 0, 3, D3DXMESH_MANAGED, D3DFVF_XYZ},
        {"no vertices", 1, 0, D3DXMESH_MANAGED, D3DFVF_XYZ},
        {"more vertices than 16-bit indices reach", 1, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ},
        {"a format without position", 1, 3, D3DXMESH_MANAGED, D3DFVF_NORMAL},
        {"every bit set", 1, 3, D3DXMESH_MANAGED, 0xFFFFFFFF},
        {"the reserved low bit", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_RESERVED0},
        {"an unknown bit", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ | 0x2000},
        {"the w bit with a transformed position", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZRHW | 0x4000 | D3DFVF_NORMAL},
        {"the w bit with five betas", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZB5 | 0x4000 | D3DFVF_NORMAL},
        {"the w bit alone", 1, 3, D3DXMESH_MANAGED, 0x4000 | D3DFVF_NORMAL},
        {"nine texture coordinate sets", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ | 0x900},
        {"fifteen texture coordinate sets", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_TEXCOUNT_MASK},
    };
    for (auto const & c : cases) {
        SCOPED_TRACE(c.what);
        // A non-null marker that is never dereferenced, so the check below proves that a failed
        // call writes null rather than leaving the pointer alone.
        ID3DXMesh * mesh = reinterpret_cast<ID3DXMesh *>(1);
        EXPECT_EQ(D3DXCreateMeshFVF(c.faces, c.vertices, c.options, c.fvf, device, &mesh), D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh, nullptr);
    }
    ID3DXMesh * mesh = nullptr;
    // The first call fails for a null device and the second for the unterminated declaration.
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, nullptr, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, unterminated, device, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);

    // 32-bit indices take the large mesh.
    ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, device, &mesh), D3D_OK);
    mesh->Release();
}

// Every format the flags can describe makes a mesh of the size it names.
TEST_F(MeshCreation, UnusualButValidFormatsAreTaken) {
    // D3DXGetFVFVertexSize supplies the expected stride; for example, XYZ | PSIZE | SPECULAR is 12
    // + 4 + 4 = 20 bytes.
    DWORD const formats[] = {
        D3DFVF_XYZW | D3DFVF_DIFFUSE,
        D3DFVF_XYZB5 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_NORMAL,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4,   // no betas: the flag says nothing
        D3DFVF_XYZ | D3DFVF_TEX8 | D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE3(7),
        D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_SPECULAR,
    };
    for (DWORD fvf : formats) {
        SCOPED_TRACE(fvf);
        Held<ID3DXMesh> mesh;
        ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, fvf, device, mesh.out()), D3D_OK);
        EXPECT_EQ(mesh->GetNumBytesPerVertex(), D3DXGetFVFVertexSize(fvf));
    }
}

TEST_F(MeshCreation, FailedBufferCreationLeavesNothingBehind) {
    size_t before = t::liveObjectCount(device);
    // The next CreateIndexBuffer is made to fail; creation must return that code and release any
    // buffer it had already made, so the count ends where it started.
    t::failCall(t::Op::CreateIndexBuffer, E_OUTOFMEMORY);
    ID3DXMesh * mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), E_OUTOFMEMORY);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(t::liveObjectCount(device), before);
}

TEST_F(MeshCreation, ExplicitDeclarationWithoutFormat) {
    // TANGENT has no flexible-format bit, so GetFVF is expected to be 0; the stride is 12 + 12 + 8
    // = 32 bytes.
    const D3DVERTEXELEMENT9 decl[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    Held<ID3DXMesh> mesh;
    ASSERT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, decl, device, mesh.out()), D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), 0u);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
    D3DVERTEXELEMENT9 back[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(back), D3D_OK);
    EXPECT_EQ(back[1].Usage, D3DDECLUSAGE_TANGENT);
    // Element 3 is the terminator.
    EXPECT_EQ(back[3].Stream, 0xFF);

    // A layout that is a flexible format reports it.
    const D3DVERTEXELEMENT9 asFvf[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END()};
    Held<ID3DXMesh> coloured;
    ASSERT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, asFvf, device, coloured.out()), D3D_OK);
    // Position plus a D3DCOLOR colour maps to XYZ | DIFFUSE.
    EXPECT_EQ(coloured->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
}

TEST_F(MeshCreation, LocksPairWithUnlocks) {
    Held<ID3DXMesh> mesh(makeMesh(stripPositions(1), stripIndices(1), {3, 4}));
    // makeMesh released every lock it took, so each unlock finds nothing locked and fails.
    EXPECT_EQ(mesh->UnlockVertexBuffer(), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->UnlockIndexBuffer(), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->UnlockAttributeBuffer(), D3DERR_INVALIDCALL);
    // What was written through the locks reads back.
    EXPECT_EQ(indicesOf(mesh.get()), stripIndices(1));
    EXPECT_EQ(vectorsOf(mesh.get()), stripPositions(1));
    EXPECT_EQ(attributesOf(mesh.get()), (std::vector<DWORD>{3, 4}));
}

TEST_F(MeshCreation, AttributeTableIsSetAndChecked) {
    Held<ID3DXMesh> mesh(makeMesh(stripPositions(2), stripIndices(2), {0, 0, 1, 1}));
    // Fields are AttribId, FaceStart, FaceCount, VertexStart, VertexCount. On the 4-face, 6-vertex
    // strip, subset 0 covers faces 0 to 1 and vertices 0 to 3, and subset 1 covers faces 2 to 3
    // and vertices 2 to 5.
    D3DXATTRIBUTERANGE table[] = {{0, 0, 2, 0, 4}, {1, 2, 2, 2, 4}};
    ASSERT_EQ(mesh->SetAttributeTable(table, 2), D3D_OK);
    auto back = tableOf(mesh.get());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].FaceStart, 2u);
    EXPECT_EQ(back[1].VertexCount, 4u);
    // A range past the mesh's faces or vertices would draw memory it does not have.
    D3DXATTRIBUTERANGE beyond[] = {{0, 3, 2, 0, 4}};
    // Faces 3 to 4 reach past the mesh's four faces.
    EXPECT_EQ(mesh->SetAttributeTable(beyond, 1), D3DERR_INVALIDCALL);
    D3DXATTRIBUTERANGE tooManyVertices[] = {{0, 0, 1, 4, 4}};
    // Vertices 4 to 7 reach past the mesh's six vertices.
    EXPECT_EQ(mesh->SetAttributeTable(tooManyVertices, 1), D3DERR_INVALIDCALL);
    // The refused calls left the earlier two-range table in place.
    EXPECT_EQ(tableOf(mesh.get()).size(), 2u);
}
