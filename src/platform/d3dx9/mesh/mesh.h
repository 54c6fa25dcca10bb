#pragma once
// The layer's mesh: vertices and indices in buffers of the device, one
// attribute id per face kept by the mesh, and an attribute table once the
// mesh is sorted.
#include "com/ref_counted.h"
#include "d3dx9/mesh/vertex_layout.h"

#include <vector>

namespace platform {
namespace d3dx9 {

class Mesh final : public com::RefCounted<ID3DXMesh> {
public:
    // Creates the buffers on the device; fvf is 0 for a layout that has none.
    static HRESULT create(IDirect3DDevice9 * device, DWORD numFaces, DWORD numVertices, DWORD options,
                          Elements const & elements, Mesh ** mesh);

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return numFaces_; }
    DWORD GetNumVertices() override { return numVertices_; }
    DWORD GetFVF() override { return fvf_; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(LPDIRECT3DDEVICE9 * device) override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 device, LPD3DXMESH * cloneMesh) override;
    HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9 * declaration, LPDIRECT3DDEVICE9 device,
                      LPD3DXMESH * cloneMesh) override;
    HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9 * vertexBuffer) override;
    HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9 * indexBuffer) override;
    HRESULT LockVertexBuffer(DWORD flags, LPVOID * data) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, LPVOID * data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE * attribTable, DWORD * attribTableSize) override;
    HRESULT UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;

    HRESULT LockAttributeBuffer(DWORD flags, DWORD ** data) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT OptimizeInplace(DWORD flags, const DWORD * adjacencyIn, DWORD * adjacencyOut, DWORD * faceRemap,
                            LPD3DXBUFFER * vertexRemap) override;
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE * attribTable, DWORD attribTableSize) override;

    // Layer-internal access for the shapes, the skin conversion and the loaders.
    IDirect3DDevice9 * device() const { return device_; }
    bool is32Bit() const { return (options_ & D3DXMESH_32BIT) != 0; }
    Elements const & elements() const { return elements_; }
    // Copies of the whole buffers (read through the device's memory).
    HRESULT readVertices(std::vector<BYTE> & bytes);
    HRESULT readIndices(std::vector<DWORD> & indices);
    HRESULT writeVertices(std::vector<BYTE> const & bytes);
    HRESULT writeIndices(std::vector<DWORD> const & indices);
    // Adjacency of the faces (see adjacencyOf).
    HRESULT adjacency(float epsilon, std::vector<DWORD> & adjacency);
    std::vector<DWORD> & attributes() { return attributes_; }
    void setAttributeRanges(std::vector<D3DXATTRIBUTERANGE> ranges) { table_ = std::move(ranges); }

private:
    Mesh(IDirect3DDevice9 * device, DWORD numFaces, DWORD numVertices, DWORD options, Elements const & elements);
    ~Mesh();
    HRESULT createVertexBuffer(DWORD numVertices, IDirect3DVertexBuffer9 ** buffer);
    HRESULT clone(DWORD options, Elements const & elements, IDirect3DDevice9 * device, LPD3DXMESH * cloneMesh);
    HRESULT drawRange(DWORD faceStart, DWORD faceCount, DWORD vertexStart, DWORD vertexCount);
    bool anyLocked() const { return vertexLocks_ || indexLocks_ || attributeLocks_; }

    IDirect3DDevice9 * device_;
    DWORD numFaces_;
    DWORD numVertices_;
    DWORD options_;
    Elements elements_;
    DWORD fvf_;
    DWORD stride_;
    IDirect3DVertexBuffer9 * vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9 * indexBuffer_ = nullptr;
    IDirect3DVertexDeclaration9 * declaration_ = nullptr;   // made on the first draw of a layout without format
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> table_;
    UINT vertexLocks_ = 0;
    UINT indexLocks_ = 0;
    UINT attributeLocks_ = 0;
};

// The neighbour of each edge of each face (edges v0-v1, v1-v2, v2-v0),
// 0xFFFFFFFF where there is none. Vertices at the same position (within
// epsilon on each axis) count as one point.
std::vector<DWORD> adjacencyOf(std::vector<D3DXVECTOR3> const & positions, std::vector<DWORD> const & indices,
                               float epsilon);

// An ID3DXBuffer holding a copy of the bytes; null when it cannot be made.
ID3DXBuffer * bufferOf(void const * bytes, size_t size);

}  // namespace d3dx9
}  // namespace platform
