/*
 * Gives the mesh tests a device-backed fixture that fills a new D3DX mesh from plain arrays of
 * positions, indices and per-face attributes, and reads the index, vertex, attribute and
 * attribute-table data back out for comparison. Held owns one COM reference and releases it when
 * its scope ends. makeMesh creates the mesh and then writes the vertex, index and attribute
 * buffers, each inside its own lock and unlock pair. The readers lock read-only and unlock before
 * returning, so no helper leaves a buffer locked for the next call. stripPositions and
 * stripIndices produce matching strip geometry whose face numbers the tests refer to.
 */
#pragma once
// A device plus helpers that build meshes from plain arrays and read them back.
#include "support/device_fixture.h"

#include <d3dx9mesh.h>

#include <cstring>
#include <vector>

namespace meshtest {

using namespace d3dtest;

// Releases a COM object at the end of a scope.
template <class T>
struct Held {
    // The single owned reference; out() hands its address to a creating call, which overwrites
    // whatever was held without releasing it.
    T * p = nullptr;
    Held() = default;
    explicit Held(T * object) : p(object) {}
    // Copying is deleted so that two holders never release the same reference.
    Held(Held const &) = delete;
    Held & operator=(Held const &) = delete;
    ~Held() {
        if (p) p->Release();
    }
    T ** out() { return &p; }
    T * operator->() const { return p; }
    T * get() const { return p; }
};

class MeshTest : public DeviceTest {
protected:
    // A mesh with the positions as its first three floats (the rest of each
    // vertex zero), the indices and the attributes given.
    ID3DXMesh * makeMesh(std::vector<D3DXVECTOR3> const & positions, std::vector<DWORD> const & indices,
                         std::vector<DWORD> const & attributes, DWORD fvf = D3DFVF_XYZ,
                         DWORD options = D3DXMESH_MANAGED) {
        ID3DXMesh * mesh = nullptr;
        // The face count is indices.size() / 3, so a trailing partial triangle is dropped. EXPECT
        // is used rather than ASSERT because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_EQ(D3DXCreateMeshFVF(static_cast<DWORD>(indices.size() / 3), static_cast<DWORD>(positions.size()),
                                    options, fvf, device, &mesh),
                  D3D_OK);
        // When creation failed, null is returned before any lock is attempted.
        if (!mesh) return nullptr;
        // The stride comes from the mesh, not from the positions, so with D3DFVF_XYZ |
        // D3DFVF_NORMAL each 12-byte position lands at the start of a 24-byte slot.
        DWORD stride = mesh->GetNumBytesPerVertex();
        BYTE * v = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void **>(&v)), D3D_OK);
        // The whole used range is zeroed first, so every byte past a vertex's first twelve
        // (normals, texture coordinates) starts at zero.
        std::memset(v, 0, stride * positions.size());
        for (size_t i = 0; i < positions.size(); ++i) std::memcpy(v + i * stride, &positions[i], 12);
        mesh->UnlockVertexBuffer();
        writeIndices(mesh, indices);
        DWORD * a = nullptr;
        EXPECT_EQ(mesh->LockAttributeBuffer(0, &a), D3D_OK);
        // Precondition: attributes must hold no more entries than the mesh has faces, because the
        // locked buffer holds one DWORD per face.
        std::copy(attributes.begin(), attributes.end(), a);
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    // ASSERT is usable here because the function returns void; a failed lock leaves before
    // anything is written. With 16-bit indices, values above 65535 are truncated by the cast.
    static void writeIndices(ID3DXMesh * mesh, std::vector<DWORD> const & indices) {
        void * data = nullptr;
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
        for (size_t i = 0; i < indices.size(); ++i) {
            if (mesh->GetOptions() & D3DXMESH_32BIT) static_cast<DWORD *>(data)[i] = indices[i];
            else static_cast<WORD *>(data)[i] = static_cast<WORD>(indices[i]);
        }
        mesh->UnlockIndexBuffer();
    }

    static std::vector<DWORD> indicesOf(ID3DXBaseMesh * mesh) {
        // Reads three indices per face and widens them to DWORD, so a 16-bit mesh and a 32-bit
        // clone holding the same values compare equal.
        std::vector<DWORD> result(mesh->GetNumFaces() * 3);
        void * data = nullptr;
        EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<DWORD *>(data)[i]
                                                              : static_cast<WORD *>(data)[i];
        mesh->UnlockIndexBuffer();
        return result;
    }

    // The float3 at a byte offset of every vertex.
    static std::vector<D3DXVECTOR3> vectorsOf(ID3DXBaseMesh * mesh, UINT offset = 0) {
        std::vector<D3DXVECTOR3> result(mesh->GetNumVertices());
        BYTE * data = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void **>(&data)), D3D_OK);
        for (size_t i = 0; i < result.size(); ++i)
            std::memcpy(&result[i], data + i * mesh->GetNumBytesPerVertex() + offset, 12);
        mesh->UnlockVertexBuffer();
        return result;
    }

    // Reads two floats per vertex at the given offset, in the same way as vectorsOf.
    static std::vector<D3DXVECTOR2> uvsOf(ID3DXBaseMesh * mesh, UINT offset) {
        std::vector<D3DXVECTOR2> result(mesh->GetNumVertices());
        BYTE * data = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void **>(&data)), D3D_OK);
        for (size_t i = 0; i < result.size(); ++i)
            std::memcpy(&result[i], data + i * mesh->GetNumBytesPerVertex() + offset, 8);
        mesh->UnlockVertexBuffer();
        return result;
    }

    static std::vector<DWORD> attributesOf(ID3DXMesh * mesh) {
        DWORD * a = nullptr;
        EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &a), D3D_OK);
        // The attribute buffer holds one subset id per face, so the copy spans GetNumFaces
        // entries.
        std::vector<DWORD> result(a, a + mesh->GetNumFaces());
        mesh->UnlockAttributeBuffer();
        return result;
    }

    static std::vector<D3DXATTRIBUTERANGE> tableOf(ID3DXBaseMesh * mesh) {
        DWORD size = 0;
        // A first call with a null table only asks for the number of ranges; the second fills
        // them. A mesh with no table yields an empty vector without the second call.
        EXPECT_EQ(mesh->GetAttributeTable(nullptr, &size), D3D_OK);
        std::vector<D3DXATTRIBUTERANGE> table(size);
        if (size) {
            EXPECT_EQ(mesh->GetAttributeTable(table.data(), &size), D3D_OK);
        }
        return table;
    }

    // The positions of a face's corners.
    static std::vector<D3DXVECTOR3> faceCorners(std::vector<D3DXVECTOR3> const & positions,
                                                std::vector<DWORD> const & indices, DWORD face) {
        // Face f uses indices 3f to 3f+2; for example, face 2 reads indices[6], indices[7] and
        // indices[8].
        return {positions[indices[face * 3]], positions[indices[face * 3 + 1]], positions[indices[face * 3 + 2]]};
    }
};

// A strip of quads along x, two faces each, sharing the edges between them:
// quad q has corners (q,0), (q,1), (q+1,1), (q+1,0) in the xy plane.
inline std::vector<D3DXVECTOR3> stripPositions(DWORD quads) {
    std::vector<D3DXVECTOR3> p;
    // Vertex 2x is (x,0,0) and vertex 2x+1 is (x,1,0), so quads = 2 gives six vertices.
    for (DWORD x = 0; x <= quads; ++x) {
        p.emplace_back(static_cast<float>(x), 0.0f, 0.0f);
        p.emplace_back(static_cast<float>(x), 1.0f, 0.0f);
    }
    return p;
}

inline std::vector<DWORD> stripIndices(DWORD quads) {
    std::vector<DWORD> i;
    for (DWORD q = 0; q < quads; ++q) {
        // a=(q,0), b=(q,1), c=(q+1,1), d=(q+1,0); quad q yields face 2q = a,b,c and face 2q+1 =
        // a,c,d. For example, q = 1 gives 2,3,5 and 2,5,4.
        DWORD a = 2 * q, b = 2 * q + 1, c = 2 * q + 3, d = 2 * q + 2;
        i.insert(i.end(), {a, b, c, a, c, d});
    }
    return i;
}

}  // namespace meshtest
