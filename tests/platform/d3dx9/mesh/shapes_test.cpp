/*
 * Checks the meshes from D3DXCreateBox and D3DXCreateSphere. The tests cover vertex and face
 * counts, positions, unit normals, winding against those normals, closed adjacency, the attribute
 * table, argument checks and a one-subset draw. The fixture's expectOutwardFaces and expectClosed
 * carry the checks that both shapes share, using the small cross, dot and length helpers.
 */
#include "MeshFixture.h"

#include <cmath>

using namespace meshtest;

namespace {

D3DXVECTOR3 cross(D3DXVECTOR3 const & a, D3DXVECTOR3 const & b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float dot(D3DXVECTOR3 const & a, D3DXVECTOR3 const & b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(D3DXVECTOR3 const & a) { return std::sqrt(dot(a, a)); }

class Shapes : public MeshTest {
protected:
    // Unit normals; every face wound clockwise seen from outside, i.e. its
    // (b - a) x (c - a) on the side of its vertex normals.
    static void expectOutwardFaces(ID3DXMesh * mesh) {
        EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
        auto positions = vectorsOf(mesh);
        auto normals = vectorsOf(mesh, 12);
        // Every normal must be unit length within 1e-5.
        for (auto const & n : normals) EXPECT_NEAR(length(n), 1.0f, 1e-5f);
        auto indices = indicesOf(mesh);
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
            DWORD a = indices[f * 3], b = indices[f * 3 + 1], c = indices[f * 3 + 2];
            D3DXVECTOR3 faceNormal = cross(positions[b] - positions[a], positions[c] - positions[a]);
            // The sum of the three vertex normals gives the side they agree on, and the face's
            // cross product must point there, for flat and smooth normals alike.
            EXPECT_GT(dot(faceNormal, normals[a] + normals[b] + normals[c]), 0.0f) << "face " << f;
        }
    }

    // A closed surface: every edge has a neighbour, and neighbours agree.
    static void expectClosed(ID3DXBuffer * adjacency, DWORD faces) {
        ASSERT_NE(adjacency, nullptr);
        // Three DWORDs per face: 12 bytes per face.
        ASSERT_EQ(adjacency->GetBufferSize(), faces * 12);
        auto * a = static_cast<DWORD const *>(adjacency->GetBufferPointer());
        for (DWORD f = 0; f < faces; ++f) {
            for (int e = 0; e < 3; ++e) {
                DWORD g = a[f * 3 + e];
                // Requiring g < faces also rejects the 0xFFFFFFFF no-neighbour value, so no edge
                // may be open, and the neighbour must list f on one of its edges.
                ASSERT_LT(g, faces) << "face " << f << " edge " << e;
                EXPECT_TRUE(a[g * 3] == f || a[g * 3 + 1] == f || a[g * 3 + 2] == f);
            }
        }
    }
};

}  // namespace

TEST_F(Shapes, BoxHasFourVerticesASideWithFlatNormals) {
    Held<ID3DXMesh> box;
    Held<ID3DXBuffer> adjacency;
    ASSERT_EQ(D3DXCreateBox(device, 2.0f, 4.0f, 6.0f, box.out(), adjacency.out()), D3D_OK);
    // Four vertices per side, 6 * 4 = 24, so each side has its own flat normals; two triangles per
    // side make 12 faces.
    EXPECT_EQ(box->GetNumVertices(), 24u);
    EXPECT_EQ(box->GetNumFaces(), 12u);
    EXPECT_EQ(box->GetOptions(), static_cast<DWORD>(D3DXMESH_MANAGED));
    expectOutwardFaces(box.get());
    auto positions = vectorsOf(box.get());
    auto normals = vectorsOf(box.get(), 12);
    for (DWORD v = 0; v < 24; ++v) {
        // Sizes 2, 4 and 6 put every corner at half of each: |x| = 1, |y| = 2, |z| = 3.
        EXPECT_EQ(std::fabs(positions[v].x), 1.0f);
        EXPECT_EQ(std::fabs(positions[v].y), 2.0f);
        EXPECT_EQ(std::fabs(positions[v].z), 3.0f);
        // The normal is an axis, and the vertex lies on that side.
        D3DXVECTOR3 n = normals[v];
        // For a unit vector, |x| + |y| + |z| = 1 holds only when exactly one component is nonzero,
        // which makes the normal an axis.
        EXPECT_EQ(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f);
        EXPECT_GT(dot(n, positions[v]), 0.0f);
    }
    expectClosed(adjacency.get(), 12);
    // One subset, ready to draw.
    auto table = tableOf(box.get());
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].FaceCount, 12u);
    EXPECT_EQ(table[0].VertexCount, 24u);
}

TEST_F(Shapes, SphereOfTheDebugRenderer) {
    struct Case {
        float radius;
        UINT slices, stacks;
    } cases[] = {{1.0f, 4, 4}, {2.5f, 16, 8}, {1.0f, 3, 2}};
    for (auto const & c : cases) {
        SCOPED_TRACE(testing::Message() << c.slices << "x" << c.stacks);
        Held<ID3DXMesh> sphere;
        Held<ID3DXBuffer> adjacency;
        ASSERT_EQ(D3DXCreateSphere(device, c.radius, c.slices, c.stacks, sphere.out(), adjacency.out()), D3D_OK);
        // Two poles and a ring per inner stack; a fan at each pole and quads between.
        EXPECT_EQ(sphere->GetNumVertices(), c.slices * (c.stacks - 1) + 2);
        EXPECT_EQ(sphere->GetNumFaces(), 2 * c.slices * (c.stacks - 1));
        expectOutwardFaces(sphere.get());
        auto positions = vectorsOf(sphere.get());
        auto normals = vectorsOf(sphere.get(), 12);
        for (size_t v = 0; v < positions.size(); ++v) {
            EXPECT_NEAR(length(positions[v]), c.radius, 1e-5f);
            // Every position is the radius times its normal.
            EXPECT_NEAR(length(positions[v] / c.radius - normals[v]), 0.0f, 1e-5f);
        }
        expectClosed(adjacency.get(), sphere->GetNumFaces());
    }
}

TEST_F(Shapes, ShapeArgumentsAreChecked) {
    ID3DXMesh * mesh = nullptr;
    // A negative size or radius, a null device, or fewer than 2 slices or stacks is refused, and
    // the out pointer stays null throughout.
    EXPECT_EQ(D3DXCreateBox(device, -1.0f, 1.0f, 1.0f, &mesh, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateBox(nullptr, 1.0f, 1.0f, 1.0f, &mesh, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateSphere(device, 1.0f, 1, 4, &mesh, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateSphere(device, 1.0f, 4, 1, &mesh, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateSphere(device, -1.0f, 4, 4, &mesh, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    // A box of size 0 is still a box, wound the same way.
    ASSERT_EQ(D3DXCreateBox(device, 0.0f, 0.0f, 0.0f, &mesh, nullptr), D3D_OK);
    // The faces have no area, so the winding is checked by comparing the index list with that of a
    // 1x1x1 box, which the lambda creates and releases.
    EXPECT_EQ(indicesOf(mesh), [&] {
        ID3DXMesh * unit = nullptr;
        D3DXCreateBox(device, 1.0f, 1.0f, 1.0f, &unit, nullptr);
        auto indices = indicesOf(unit);
        unit->Release();
        return indices;
    }());
    mesh->Release();
}

TEST_F(Shapes, BoxDrawsAsOneSubset) {
    Held<ID3DXMesh> box;
    ASSERT_EQ(D3DXCreateBox(device, 1.0f, 1.0f, 1.0f, box.out(), nullptr), D3D_OK);
    device->BeginScene();
    ASSERT_EQ(box->DrawSubset(0), D3D_OK);
    device->EndScene();
    auto calls = t::currentFrame().find(t::Op::DrawIndexedPrimitive);
    ASSERT_EQ(calls.size(), 1u);
    // All 12 triangles, 36 indices, go out in a single DrawIndexedPrimitive.
    EXPECT_EQ(calls[0]->draw->primitiveCount, 12u);
    EXPECT_EQ(calls[0]->draw->indices.size(), 36u);
}
