/*
 * Checks ID3DXMesh::OptimizeInplace on small meshes built with makeMesh, mostly strips of quads.
 * The tests cover stable attribute sorting, rebuilding of the attribute table, and consistent
 * face, vertex and adjacency remaps. They also check that the flags decide whether vertices are
 * split, compacted or kept, and that invalid states are refused with the mesh unchanged. Each test
 * compares the mesh after the call with its source through the remaps, so every face's corners
 * must land on the same positions wherever the faces move.
 */
#include "MeshFixture.h"

#include <algorithm>

using namespace meshtest;

namespace {

// The adjacency value for an edge with no neighbouring face.
const DWORD kNone = 0xFFFFFFFF;

// The true adjacency of stripIndices: in quad q, face 2q is (a, b, c) and face
// 2q + 1 is (a, c, d); they share the diagonal, and the quads share their sides.
std::vector<DWORD> stripAdjacency(DWORD quads) {
    // Edge k runs from corner k to corner k + 1. Face 2q's edge 0 (a-b) is the side shared with
    // the previous quad's face 2q - 1, and its edge 2 (c-a) is the diagonal. Face 2q + 1's edge 1
    // (c-d) is the side shared with the next quad. With N for kNone, 2 quads give {N,N,1, 0,2,N,
    // 1,N,3, 2,N,N}.
    std::vector<DWORD> adjacency;
    for (DWORD q = 0; q < quads; ++q) {
        adjacency.insert(adjacency.end(), {q > 0 ? 2 * q - 1 : kNone, kNone, 2 * q + 1});
        adjacency.insert(adjacency.end(), {2 * q, q + 1 < quads ? 2 * q + 2 : kNone, kNone});
    }
    return adjacency;
}

class MeshOptimize : public MeshTest {
protected:
    // Every subset's faces use only vertices inside its range.
    static void expectFacesInsideRanges(ID3DXMesh * mesh) {
        auto indices = indicesOf(mesh);
        for (auto const & range : tableOf(mesh)) {
            // Face f's corners are indices 3f to 3f + 2. Each must lie in [VertexStart,
            // VertexStart + VertexCount) of the subset holding f.
            for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount; ++f) {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(indices[f * 3 + k], range.VertexStart) << "face " << f;
                    EXPECT_LT(indices[f * 3 + k], range.VertexStart + range.VertexCount) << "face " << f;
                }
            }
        }
    }
};

}  // namespace

TEST_F(MeshOptimize, AttributeSortIsStableAndRebuildsTheTable) {
    auto positions = stripPositions(3);
    auto indices = stripIndices(3);
    // Three quads make six faces with attributes 2,0,1,0,2,1, so each subset takes faces from two
    // different quads.
    Held<ID3DXMesh> mesh(makeMesh(positions, indices, {2, 0, 1, 0, 2, 1}));
    auto adjacencyIn = stripAdjacency(3);
    std::vector<DWORD> adjacencyOut(18), faceRemap(6);
    Held<ID3DXBuffer> vertexRemap;
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adjacencyIn.data(), adjacencyOut.data(), faceRemap.data(),
                                    vertexRemap.out()),
              D3D_OK);

    // Faces of one subset keep their order.
    EXPECT_EQ(faceRemap, (std::vector<DWORD>{1, 3, 2, 5, 0, 4}));
    // faceRemap[new] = old face. Attribute 0 takes old faces 1 and 3, attribute 1 faces 2 and 5,
    // and attribute 2 faces 0 and 4, each pair in its old order.
    EXPECT_EQ(attributesOf(mesh.get()), (std::vector<DWORD>{0, 0, 1, 1, 2, 2}));

    auto table = tableOf(mesh.get());
    ASSERT_EQ(table.size(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(table[i].AttribId, i);
        EXPECT_EQ(table[i].FaceStart, 2 * i);
        EXPECT_EQ(table[i].FaceCount, 2u);
    }
    // Vertices shared by two subsets are split, so the ranges follow one another.
    EXPECT_EQ(table[0].VertexStart, 0u);
    EXPECT_EQ(table[1].VertexStart, table[0].VertexCount);
    EXPECT_EQ(table[2].VertexStart, table[1].VertexStart + table[1].VertexCount);
    EXPECT_EQ(mesh->GetNumVertices(), table[2].VertexStart + table[2].VertexCount);
    expectFacesInsideRanges(mesh.get());

    // Every face still has its corners where they were.
    auto newPositions = vectorsOf(mesh.get());
    auto newIndices = indicesOf(mesh.get());
    for (DWORD f = 0; f < 6; ++f)
        EXPECT_EQ(faceCorners(newPositions, newIndices, f), faceCorners(positions, indices, faceRemap[f])) << f;
    ASSERT_NE(vertexRemap.get(), nullptr);
    // One DWORD per new vertex, giving the old vertex it was copied from.
    ASSERT_EQ(vertexRemap->GetBufferSize(), mesh->GetNumVertices() * 4);
    auto * remap = static_cast<DWORD const *>(vertexRemap->GetBufferPointer());
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) EXPECT_EQ(newPositions[v], positions[remap[v]]);

    // Adjacency follows the faces to their new numbers.
    std::vector<DWORD> newNumber(6);
    // Inverts faceRemap into old face -> new face, which is needed to rename neighbour numbers.
    for (DWORD f = 0; f < 6; ++f) newNumber[faceRemap[f]] = f;
    for (DWORD f = 0; f < 6; ++f)
        for (int k = 0; k < 3; ++k) {
            // A new face's edges are its old face's edges in the same order, with neighbours
            // renamed and kNone kept.
            DWORD old = adjacencyIn[faceRemap[f] * 3 + k];
            EXPECT_EQ(adjacencyOut[f * 3 + k], old == kNone ? kNone : newNumber[old]);
        }
}

TEST_F(MeshOptimize, VertexCacheFlagSortsAsTheMeshCacheNeedsIt) {
    Held<ID3DXMesh> mesh(makeMesh(stripPositions(2), stripIndices(2), {1, 0, 1, 0}));
    auto adjacency = stripAdjacency(2);
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, adjacency.data(), nullptr, nullptr, nullptr), D3D_OK);
    // VERTEXCACHE also sorts by attribute: 1,0,1,0 comes out grouped, and subset 1 starts at face
    // 2.
    EXPECT_EQ(attributesOf(mesh.get()), (std::vector<DWORD>{0, 0, 1, 1}));
    auto table = tableOf(mesh.get());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 2u);
    expectFacesInsideRanges(mesh.get());
    // In-place: the adjacency array may be both input and output.
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adjacency.data(), adjacency.data(), nullptr, nullptr),
              D3D_OK);
}

TEST_F(MeshOptimize, VertexHandlingFollowsTheFlags) {
    // Five vertices, one of them (4) unused; subsets 1 and 0 share vertices 0 and 2.
    std::vector<D3DXVECTOR3> positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {9, 9, 9}};
    // Face 0 is (0,1,2) with attribute 1, and face 1 is (0,2,3) with attribute 0.
    std::vector<DWORD> indices = {0, 1, 2, 0, 2, 3};
    struct Case {
        char const * what;
        DWORD flags;
        DWORD vertices;
        bool sorted;
    } cases[] = {
        {"sorting splits shared vertices and drops unused ones", D3DXMESHOPT_ATTRSORT, 6, true},
        {"no split keeps shared vertices", D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_DONOTSPLIT, 4, true},
        {"compacting alone drops the unused vertex", D3DXMESHOPT_COMPACT, 4, false},
        {"vertices ignored stay as they are", D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_IGNOREVERTS, 5, true},
    };
    // Expected counts: sorting gives each subset its own three vertices, 3 + 3 = 6. DONOTSPLIT
    // keeps 0-3 shared, 4. COMPACT drops vertex 4 without reordering faces or building a table.
    // IGNOREVERTS keeps all 5.
    for (auto const & c : cases) {
        SCOPED_TRACE(c.what);
        Held<ID3DXMesh> mesh(makeMesh(positions, indices, {1, 0}));
        std::vector<DWORD> faceRemap(2);
        ASSERT_EQ(mesh->OptimizeInplace(c.flags, nullptr, nullptr, faceRemap.data(), nullptr), D3D_OK);
        EXPECT_EQ(mesh->GetNumVertices(), c.vertices);
        // Sorting puts face 1 (attribute 0) first, so faceRemap is {1, 0}; without sorting the
        // faces stay {0, 1}.
        EXPECT_EQ(faceRemap, c.sorted ? (std::vector<DWORD>{1, 0}) : (std::vector<DWORD>{0, 1}));
        EXPECT_EQ(tableOf(mesh.get()).size(), c.sorted ? 2u : 0u);
        auto newPositions = vectorsOf(mesh.get());
        auto newIndices = indicesOf(mesh.get());
        for (DWORD f = 0; f < 2; ++f)
            EXPECT_EQ(faceCorners(newPositions, newIndices, f), faceCorners(positions, indices, faceRemap[f]));
        // The buffer is the mesh's current one, of the current size.
        Held<IDirect3DVertexBuffer9> vb;
        mesh->GetVertexBuffer(vb.out());
        D3DVERTEXBUFFER_DESC desc;
        vb->GetDesc(&desc);
        // Positions only, so each vertex is 12 bytes; the buffer must be sized for the new count
        // and stay in the managed pool.
        EXPECT_EQ(desc.Size, c.vertices * 12);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
}

TEST_F(MeshOptimize, AdjacencyIsWorkedOutWhenNoneIsGiven) {
    Held<ID3DXMesh> mesh(makeMesh(stripPositions(3), stripIndices(3), std::vector<DWORD>(6, 0)));
    std::vector<DWORD> adjacency(18);
    // All faces share attribute 0, so the sort moves nothing and the computed adjacency must equal
    // stripAdjacency(3) in the original face order.
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, adjacency.data(), nullptr, nullptr), D3D_OK);
    EXPECT_EQ(adjacency, stripAdjacency(3));
}

TEST_F(MeshOptimize, RefusedWhileLockedOrWithIndicesOutOfRange) {
    Held<ID3DXMesh> mesh(makeMesh(stripPositions(1), stripIndices(1), {1, 0}));
    void * data = nullptr;
    // While the vertex buffer, and below the attribute buffer, is locked, the call fails with
    // D3DERR_INVALIDCALL.
    ASSERT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    mesh->UnlockVertexBuffer();
    DWORD * attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    mesh->UnlockAttributeBuffer();

    // Index 7 in a mesh of 4 vertices; the refused call must leave the attributes and the vertex
    // count as they were.
    writeIndices(mesh.get(), {0, 1, 2, 0, 2, 7});
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(attributesOf(mesh.get()), (std::vector<DWORD>{1, 0}));
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
}

TEST_F(MeshOptimize, ThirtyTwoBitIndicesSurviveSorting) {
    Held<ID3DXMesh> mesh(
        makeMesh(stripPositions(2), stripIndices(2), {1, 1, 0, 0}, D3DFVF_XYZ, D3DXMESH_MANAGED | D3DXMESH_32BIT));
    std::vector<DWORD> faceRemap(4);
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, faceRemap.data(), nullptr), D3D_OK);
    // Attributes 1,1,0,0: quad 1's two faces move ahead of quad 0's, so faceRemap is {2, 3, 0, 1}.
    EXPECT_EQ(faceRemap, (std::vector<DWORD>{2, 3, 0, 1}));
    auto positions = stripPositions(2);
    auto indices = stripIndices(2);
    auto newPositions = vectorsOf(mesh.get());
    auto newIndices = indicesOf(mesh.get());
    for (DWORD f = 0; f < 4; ++f)
        EXPECT_EQ(faceCorners(newPositions, newIndices, f), faceCorners(positions, indices, faceRemap[f]));
}
