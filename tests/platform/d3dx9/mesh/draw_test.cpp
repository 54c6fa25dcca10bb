/*
 * Tests DrawSubset by reading the calls the test device records. t::currentFrame holds the logged
 * calls, and draws() picks out the DrawIndexedPrimitive records, each with its arguments and a
 * DrawData snapshot of the format, indices and vertex bytes used. After an attribute sort, a
 * subset must draw as one range of its table. An unsorted mesh must draw each run of faces
 * carrying the subset, and a subset with no faces draws nothing. A declaration-only layout must
 * set a vertex declaration, and drawing outside BeginScene and EndScene must fail.
 */
#include "MeshFixture.h"

using namespace meshtest;

namespace {

class MeshDraw : public MeshTest {
protected:
    std::vector<t::CallRecord const *> draws() { return t::currentFrame().find(t::Op::DrawIndexedPrimitive); }

    // The positions of the vertices a recorded draw used, in index order.
    static std::vector<D3DXVECTOR3> drawnPositions(t::DrawData const & draw) {
        std::vector<D3DXVECTOR3> result;
        // vertexOf(n) gives the bytes of the vertex behind the n-th drawn index; a null result
        // fails the expectation and stops the loop, leaving the result short.
        for (UINT n = 0; n < draw.indices.size(); ++n) {
            BYTE const * v = draw.vertexOf(n);
            EXPECT_NE(v, nullptr);
            if (!v) break;
            D3DXVECTOR3 p;
            std::memcpy(&p, v, 12);
            result.push_back(p);
        }
        return result;
    }
};

}  // namespace

TEST_F(MeshDraw, SortedSubsetDrawsItsRangeWithItsIndices) {
    auto positions = stripPositions(3);
    auto indices = stripIndices(3);
    // Attributes {2,0,1,0,2,1} put faces 2 and 5 in subset 1.
    Held<ID3DXMesh> mesh(makeMesh(positions, indices, {2, 0, 1, 0, 2, 1}, D3DFVF_XYZ | D3DFVF_NORMAL));
    std::vector<DWORD> faceRemap(6);
    // The sort groups faces by attribute; with ids 0, 1 and 2 all present, table entry 1 describes
    // subset 1.
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, faceRemap.data(), nullptr), D3D_OK);
    auto range = tableOf(mesh.get())[1];
    // The log is cleared so that only the calls made by DrawSubset are counted.
    t::clearFrameLog();

    device->BeginScene();
    ASSERT_EQ(mesh->DrawSubset(1), D3D_OK);
    device->EndScene();

    EXPECT_EQ(t::currentFrame().count(t::Op::SetFVF), 1u);
    EXPECT_EQ(t::currentFrame().count(t::Op::SetStreamSource), 1u);
    EXPECT_EQ(t::currentFrame().count(t::Op::SetIndices), 1u);
    auto calls = draws();
    ASSERT_EQ(calls.size(), 1u);
    // The arguments are primitive type, base vertex 0, minimum index = VertexStart, vertex count =
    // VertexCount, start index = FaceStart * 3 and primitive count = FaceCount.
    EXPECT_EQ(calls[0]->args, (std::vector<int64_t>{D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount,
                                                    range.FaceStart * 3, range.FaceCount}));
    t::DrawData const & draw = *calls[0]->draw;
    EXPECT_EQ(draw.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
    EXPECT_EQ(draw.indexFormat, D3DFMT_INDEX16);
    auto newIndices = indicesOf(mesh.get());
    // The drawn indices must be exactly the sorted mesh's slice for the range.
    EXPECT_EQ(draw.indices, std::vector<UINT>(newIndices.begin() + range.FaceStart * 3,
                                              newIndices.begin() + (range.FaceStart + range.FaceCount) * 3));
    // The drawn triangles are the two faces of subset 1: faces 2 and 5 of the strip.
    std::vector<D3DXVECTOR3> expected;
    for (DWORD face : {2u, 5u})
        for (auto const & p : faceCorners(positions, indices, face)) expected.push_back(p);
    EXPECT_EQ(drawnPositions(draw), expected);
}

TEST_F(MeshDraw, UnsortedMeshDrawsEachRunOfTheSubset) {
    auto positions = stripPositions(2);
    auto indices = stripIndices(2);
    // Attributes {0,1,0,0} put faces 0, 2 and 3 in subset 0, which makes two runs: face 0 alone
    // and faces 2 to 3.
    Held<ID3DXMesh> mesh(makeMesh(positions, indices, {0, 1, 0, 0}));
    device->BeginScene();
    ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
    ASSERT_EQ(mesh->DrawSubset(7), D3D_OK);   // no such subset: nothing drawn
    device->EndScene();
    auto calls = draws();
    ASSERT_EQ(calls.size(), 2u);
    // Face 0 uses vertices 0 to 3 from index 0 as one triangle; faces 2 and 3 form quad 1, which
    // uses vertices 2 to 5 from index 6 as two triangles.
    EXPECT_EQ(calls[0]->args, (std::vector<int64_t>{D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1}));
    EXPECT_EQ(calls[1]->args, (std::vector<int64_t>{D3DPT_TRIANGLELIST, 0, 2, 4, 6, 2}));
    std::vector<D3DXVECTOR3> expected;
    for (DWORD face : {2u, 3u})
        for (auto const & p : faceCorners(positions, indices, face)) expected.push_back(p);
    EXPECT_EQ(drawnPositions(*calls[1]->draw), expected);
}

TEST_F(MeshDraw, LayoutWithoutFormatDrawsWithADeclaration) {
    // A FLOAT4 tangent has no flexible-format bit, so the mesh has FVF 0 and must draw through a
    // vertex declaration.
    const D3DVERTEXELEMENT9 decl[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        D3DDECL_END()};
    Held<ID3DXMesh> mesh;
    ASSERT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, decl, device, mesh.out()), D3D_OK);
    // One triangle over the three vertices; the vertex contents are left as created.
    writeIndices(mesh.get(), {0, 1, 2});
    device->BeginScene();
    ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
    device->EndScene();
    EXPECT_EQ(t::currentFrame().count(t::Op::SetVertexDeclaration), 1u);
    auto calls = draws();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->draw->fvf, 0u);
    // The two elements recorded exclude the terminator.
    ASSERT_EQ(calls[0]->draw->elements.size(), 2u);
    EXPECT_EQ(calls[0]->draw->elements[1].Usage, D3DDECLUSAGE_TANGENT);
}

TEST_F(MeshDraw, DrawOutsideASceneFails) {
    Held<ID3DXMesh> mesh(makeMesh(stripPositions(1), stripIndices(1), {0, 0}));
    // After the sort the mesh has a table with a range for subset 0, so the draw has faces to draw
    // and the expected D3DERR_INVALIDCALL comes from the missing BeginScene.
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(mesh->DrawSubset(0), D3DERR_INVALIDCALL);
}
