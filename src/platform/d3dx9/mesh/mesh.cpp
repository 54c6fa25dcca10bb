// Meshes: creation, buffers, locks, attribute tables, clones and drawing.
#include "d3dx9/mesh/mesh.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {
namespace d3dx9 {

namespace {

// D3DXMESH_*_SYSTEMMEM wins over D3DXMESH_*_MANAGED when both are set; with neither, the buffer
// goes to D3DPOOL_DEFAULT. vertices picks the vertex-buffer flags over the index-buffer ones.
D3DPOOL poolOf(DWORD options, bool vertices) {
    DWORD system = vertices ? D3DXMESH_VB_SYSTEMMEM : D3DXMESH_IB_SYSTEMMEM;
    DWORD managed = vertices ? D3DXMESH_VB_MANAGED : D3DXMESH_IB_MANAGED;
    if (options & system) return D3DPOOL_SYSTEMMEM;
    if (options & managed) return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// The WRITEONLY, DYNAMIC and SOFTWAREPROCESSING flags apply only to the buffer they name, while
// DONOTCLIP, POINTS, RTPATCHES and NPATCHES apply to both buffers.
DWORD usageOf(DWORD options, bool vertices) {
    DWORD usage = 0;
    if (options & (vertices ? D3DXMESH_VB_WRITEONLY : D3DXMESH_IB_WRITEONLY)) usage |= D3DUSAGE_WRITEONLY;
    if (options & (vertices ? D3DXMESH_VB_DYNAMIC : D3DXMESH_IB_DYNAMIC)) usage |= D3DUSAGE_DYNAMIC;
    if (options & (vertices ? D3DXMESH_VB_SOFTWAREPROCESSING : D3DXMESH_IB_SOFTWAREPROCESSING))
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
    if (options & D3DXMESH_POINTS) usage |= D3DUSAGE_POINTS;
    if (options & D3DXMESH_RTPATCHES) usage |= D3DUSAGE_RTPATCHES;
    if (options & D3DXMESH_NPATCHES) usage |= D3DUSAGE_NPATCHES;
    return usage;
}

// Buffers of the device hold at most this many bytes (UINT lengths).
bool fitsBuffer(UINT64 bytes) { return bytes > 0 && bytes <= 0xFFFFFFFFull; }

}  // namespace

// ---------------------------------------------------------------- creation

Mesh::Mesh(IDirect3DDevice9 * device, DWORD numFaces, DWORD numVertices, DWORD options, Elements const & elements)
    : device_(device),
      numFaces_(numFaces),
      numVertices_(numVertices),
      options_(options),
      elements_(elements),
      fvf_(fvfFromElements(elements)),
      stride_(layoutVertexSize(elements)),
      attributes_(numFaces, 0) {
    // The mesh holds a device reference for its whole life, and the destructor drops it.
    device_->AddRef();
}

// The buffers can still be null when create gave up partway and released the mesh, hence the
// checks; device_ is never null because create rejects a null device.
Mesh::~Mesh() {
    if (declaration_) declaration_->Release();
    if (indexBuffer_) indexBuffer_->Release();
    if (vertexBuffer_) vertexBuffer_->Release();
    device_->Release();
}

HRESULT Mesh::createVertexBuffer(DWORD numVertices, IDirect3DVertexBuffer9 ** buffer) {
    // Computed in 64 bits; fitsBuffer rejects zero and anything above 0xFFFFFFFF bytes, the
    // largest length a device buffer takes.
    UINT64 bytes = static_cast<UINT64>(numVertices) * stride_;
    if (!fitsBuffer(bytes)) return D3DERR_INVALIDCALL;
    return device_->CreateVertexBuffer(static_cast<UINT>(bytes), usageOf(options_, true), fvf_, poolOf(options_, true),
                                       buffer, nullptr);
}

// Checks the arguments, allocates the mesh, then creates the vertex buffer followed by the index
// buffer. On any failure the partly built mesh is released and *mesh stays null.
HRESULT Mesh::create(IDirect3DDevice9 * device, DWORD numFaces, DWORD numVertices, DWORD options,
                     Elements const & elements, Mesh ** mesh) {
    if (!mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (!device || numFaces == 0 || numVertices == 0 || elements.empty() || layoutVertexSize(elements) == 0)
        return D3DERR_INVALIDCALL;
    // 16-bit indices reach 65535 vertices.
    if (!(options & D3DXMESH_32BIT) && numVertices > 0xFFFF) return D3DERR_INVALIDCALL;
    // For example, 100,000 faces with 16-bit indices need 100000 times 3 times 2, or 600,000
    // bytes.
    UINT64 indexBytes = static_cast<UINT64>(numFaces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2);
    if (!fitsBuffer(indexBytes)) return D3DERR_INVALIDCALL;

    Mesh * created;
    // A throwing new is turned into E_OUTOFMEMORY, since an HRESULT is returned and no exception
    // leaves this method.
    try {
        created = new Mesh(device, numFaces, numVertices, options, elements);
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = created->createVertexBuffer(numVertices, &created->vertexBuffer_);
    // The index buffer is attempted only after the vertex buffer succeeded.
    if (SUCCEEDED(hr))
        hr = device->CreateIndexBuffer(static_cast<UINT>(indexBytes), usageOf(options, false),
                                       (options & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                       poolOf(options, false), &created->indexBuffer_, nullptr);
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    *mesh = created;
    return D3D_OK;
}

// ---------------------------------------------------------------- queries

HRESULT Mesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration) return D3DERR_INVALIDCALL;
    std::copy(elements_.begin(), elements_.end(), declaration);
    return D3D_OK;
}

HRESULT Mesh::GetDevice(LPDIRECT3DDEVICE9 * device) {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it; the same holds for both buffer
    // getters.
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT Mesh::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9 * vertexBuffer) {
    if (!vertexBuffer) return D3DERR_INVALIDCALL;
    vertexBuffer_->AddRef();
    *vertexBuffer = vertexBuffer_;
    return D3D_OK;
}

HRESULT Mesh::GetIndexBuffer(LPDIRECT3DINDEXBUFFER9 * indexBuffer) {
    if (!indexBuffer) return D3DERR_INVALIDCALL;
    indexBuffer_->AddRef();
    *indexBuffer = indexBuffer_;
    return D3D_OK;
}

// With a null table only the count is returned; otherwise the caller must have room for
// table_.size() ranges.
HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE * attribTable, DWORD * attribTableSize) {
    if (!attribTableSize) return D3DERR_INVALIDCALL;
    if (attribTable) std::copy(table_.begin(), table_.end(), attribTable);
    *attribTableSize = static_cast<DWORD>(table_.size());
    return D3D_OK;
}

HRESULT Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE * attribTable, DWORD attribTableSize) {
    if (!attribTable && attribTableSize) return D3DERR_INVALIDCALL;
    // Ranges beyond the buffers would draw memory the mesh does not have.
    for (DWORD i = 0; i < attribTableSize; ++i) {
        D3DXATTRIBUTERANGE const & r = attribTable[i];
        if (static_cast<UINT64>(r.FaceStart) + r.FaceCount > numFaces_ ||
            static_cast<UINT64>(r.VertexStart) + r.VertexCount > numVertices_)
            return D3DERR_INVALIDCALL;
    }
    table_.assign(attribTable, attribTable + attribTableSize);
    return D3D_OK;
}

HRESULT Mesh::UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    Elements elements = declarationElements(declaration);
    // Only the meaning of the bytes may change: the new layout must have the same vertex size, so
    // the buffer contents still fit it.
    if (elements.empty() || layoutVertexSize(elements) != stride_) return D3DERR_INVALIDCALL;
    elements_ = std::move(elements);
    fvf_ = fvfFromElements(elements_);
    // The cached declaration is dropped so that DrawSubset builds a new one from the new elements
    // when fvf_ is zero.
    if (declaration_) {
        declaration_->Release();
        declaration_ = nullptr;
    }
    return D3D_OK;
}

// ---------------------------------------------------------------- locks

HRESULT Mesh::LockVertexBuffer(DWORD flags, LPVOID * data) {
    if (!data) return D3DERR_INVALIDCALL;
    // Offset 0 and size 0 lock the whole buffer; the counter rises only on success, so each Unlock
    // must match a lock that succeeded.
    HRESULT hr = vertexBuffer_->Lock(0, 0, data, flags);
    if (SUCCEEDED(hr)) ++vertexLocks_;
    return hr;
}

HRESULT Mesh::UnlockVertexBuffer() {
    // An unlock with no counted lock is refused before the buffer is touched.
    if (vertexLocks_ == 0) return D3DERR_INVALIDCALL;
    --vertexLocks_;
    return vertexBuffer_->Unlock();
}

HRESULT Mesh::LockIndexBuffer(DWORD flags, LPVOID * data) {
    if (!data) return D3DERR_INVALIDCALL;
    HRESULT hr = indexBuffer_->Lock(0, 0, data, flags);
    if (SUCCEEDED(hr)) ++indexLocks_;
    return hr;
}

HRESULT Mesh::UnlockIndexBuffer() {
    if (indexLocks_ == 0) return D3DERR_INVALIDCALL;
    --indexLocks_;
    return indexBuffer_->Unlock();
}

// The attribute buffer is plain memory in attributes_, so the flags are ignored and the counter
// only keeps locks and unlocks balanced.
HRESULT Mesh::LockAttributeBuffer(DWORD, DWORD ** data) {
    if (!data) return D3DERR_INVALIDCALL;
    ++attributeLocks_;
    *data = attributes_.data();
    return D3D_OK;
}

HRESULT Mesh::UnlockAttributeBuffer() {
    if (attributeLocks_ == 0) return D3DERR_INVALIDCALL;
    --attributeLocks_;
    return D3D_OK;
}

// ---------------------------------------------------------------- whole-buffer copies

HRESULT Mesh::readVertices(std::vector<BYTE> & bytes) {
    void * data = nullptr;
    // This lock is separate from the vertexLocks_ count; numVertices_ times stride_ bytes are
    // copied out and the buffer is unlocked again.
    HRESULT hr = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    bytes.assign(static_cast<BYTE const *>(data), static_cast<BYTE const *>(data) + numVertices_ * stride_);
    return vertexBuffer_->Unlock();
}

HRESULT Mesh::writeVertices(std::vector<BYTE> const & bytes) {
    // The byte count must match the buffer exactly, neither shorter nor longer.
    if (bytes.size() != static_cast<size_t>(numVertices_) * stride_) return D3DERR_INVALIDCALL;
    void * data = nullptr;
    HRESULT hr = vertexBuffer_->Lock(0, 0, &data, 0);
    if (FAILED(hr)) return hr;
    std::memcpy(data, bytes.data(), bytes.size());
    return vertexBuffer_->Unlock();
}

HRESULT Mesh::readIndices(std::vector<DWORD> & indices) {
    void * data = nullptr;
    HRESULT hr = indexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    size_t count = static_cast<size_t>(numFaces_) * 3;
    indices.resize(count);
    // 16-bit indices are widened to DWORD, so callers handle only one form.
    if (is32Bit()) {
        std::memcpy(indices.data(), data, count * 4);
    } else {
        WORD const * words = static_cast<WORD const *>(data);
        for (size_t i = 0; i < count; ++i) indices[i] = words[i];
    }
    return indexBuffer_->Unlock();
}

HRESULT Mesh::writeIndices(std::vector<DWORD> const & indices) {
    size_t count = static_cast<size_t>(numFaces_) * 3;
    if (indices.size() != count) return D3DERR_INVALIDCALL;
    void * data = nullptr;
    HRESULT hr = indexBuffer_->Lock(0, 0, &data, 0);
    if (FAILED(hr)) return hr;
    if (is32Bit()) {
        std::memcpy(data, indices.data(), count * 4);
    } else {
        WORD * words = static_cast<WORD *>(data);
        // create limits 16-bit meshes to 65535 vertices, so indices below numVertices_ fit a WORD.
        for (size_t i = 0; i < count; ++i) words[i] = static_cast<WORD>(indices[i]);
    }
    return indexBuffer_->Unlock();
}

HRESULT Mesh::adjacency(float epsilon, std::vector<DWORD> & result) {
    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    HRESULT hr = readVertices(vertices);
    if (SUCCEEDED(hr)) hr = readIndices(indices);
    if (FAILED(hr)) return hr;
    // Positions are gathered from the POSITION element, or POSITIONT if there is none, then
    // checked indices go to adjacencyOf.
    std::vector<D3DXVECTOR3> positions(numVertices_, D3DXVECTOR3(0, 0, 0));
    D3DVERTEXELEMENT9 const * position = findElement(elements_, D3DDECLUSAGE_POSITION, 0);
    if (!position) position = findElement(elements_, D3DDECLUSAGE_POSITIONT, 0);
    for (DWORD v = 0; v < numVertices_; ++v) {
        // 12 bytes are the three position floats. Without a position element each vertex takes its
        // own number as x, so with an epsilon below 1 no two vertices merge.
        if (position) std::memcpy(&positions[v], vertices.data() + v * stride_ + position->Offset, 12);
        else positions[v] = D3DXVECTOR3(static_cast<float>(v), 0, 0);   // no positions: vertices are points
    }
    // Every index is checked here, since adjacencyOf uses each index to look up a position.
    for (DWORD index : indices)
        if (index >= numVertices_) return D3DERR_INVALIDCALL;
    result = adjacencyOf(positions, indices, epsilon);
    return D3D_OK;
}

// ---------------------------------------------------------------- clones

HRESULT Mesh::clone(DWORD options, Elements const & elements, IDirect3DDevice9 * device, LPD3DXMESH * cloneMesh) {
    if (!cloneMesh) return D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    if (!device || elements.empty()) return D3DERR_INVALIDCALL;
    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    HRESULT hr = readVertices(vertices);
    if (SUCCEEDED(hr)) hr = readIndices(indices);
    if (FAILED(hr)) return hr;

    Mesh * copy = nullptr;
    // The copy has the same face and vertex counts under the new options and layout; create
    // refuses, for example, 16-bit options with more than 65535 vertices.
    hr = create(device, numFaces_, numVertices_, options, elements, &copy);
    if (FAILED(hr)) return hr;
    std::vector<BYTE> converted(static_cast<size_t>(numVertices_) * copy->stride_);
    // Each vertex is converted from this mesh's layout into the copy's stride.
    VertexConverter converter(elements_, copy->elements_);
    for (DWORD v = 0; v < numVertices_; ++v)
        converter.convert(vertices.data() + static_cast<size_t>(v) * stride_,
                          converted.data() + static_cast<size_t>(v) * copy->stride_);
    hr = copy->writeVertices(converted);
    if (SUCCEEDED(hr)) hr = copy->writeIndices(indices);
    if (FAILED(hr)) {
        copy->Release();
        return hr;
    }
    // Attributes and the table are copied only after both buffers were written; on a failed write
    // the copy is released instead.
    copy->attributes_ = attributes_;
    copy->table_ = table_;
    *cloneMesh = copy;
    return D3D_OK;
}

HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 device, LPD3DXMESH * cloneMesh) {
    // Cleared first, so the caller sees null even when the FVF is refused before clone runs.
    if (cloneMesh) *cloneMesh = nullptr;
    Elements elements = fvfElements(fvf);
    if (elements.empty()) return D3DERR_INVALIDCALL;
    return clone(options, elements, device, cloneMesh);
}

HRESULT Mesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9 * declaration, LPDIRECT3DDEVICE9 device,
                        LPD3DXMESH * cloneMesh) {
    if (cloneMesh) *cloneMesh = nullptr;
    Elements elements = declarationElements(declaration);
    if (elements.empty()) return D3DERR_INVALIDCALL;
    return clone(options, elements, device, cloneMesh);
}

// ---------------------------------------------------------------- drawing

HRESULT Mesh::drawRange(DWORD faceStart, DWORD faceCount, DWORD vertexStart, DWORD vertexCount) {
    // Base vertex 0 and the range vertexStart to vertexStart plus vertexCount minus 1; three
    // indices per face give the start index.
    return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexStart, vertexCount, faceStart * 3, faceCount);
}

HRESULT Mesh::DrawSubset(DWORD attribId) {
    HRESULT hr;
    // A layout that an FVF can express is set as that FVF; otherwise a declaration is created
    // once, cached in declaration_ and reused.
    if (fvf_) {
        hr = device_->SetFVF(fvf_);
    } else {
        if (!declaration_) {
            hr = device_->CreateVertexDeclaration(elements_.data(), &declaration_);
            if (FAILED(hr)) return hr;
        }
        hr = device_->SetVertexDeclaration(declaration_);
    }
    if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, vertexBuffer_, 0, stride_);
    if (SUCCEEDED(hr)) hr = device_->SetIndices(indexBuffer_);
    if (FAILED(hr)) return hr;

    // With a table, every range of this attribute is drawn and empty ranges are skipped; faces
    // outside the table are not drawn.
    if (!table_.empty()) {
        for (auto const & range : table_) {
            if (range.AttribId != attribId || range.FaceCount == 0) continue;
            hr = drawRange(range.FaceStart, range.FaceCount, range.VertexStart, range.VertexCount);
            if (FAILED(hr)) return hr;
        }
        return D3D_OK;
    }

    // Not sorted yet: draw each run of faces of the attribute.
    std::vector<DWORD> indices;
    bool read = false;
    // Without a table, each contiguous run of faces with this attribute is drawn in one call.
    // Indices are read once, at the first match. For example, faces 2 to 4 with indices from 10 to
    // 25 give drawRange(2, 3, 10, 16).
    for (DWORD face = 0; face < numFaces_;) {
        if (attributes_[face] != attribId) {
            ++face;
            continue;
        }
        if (!read) {
            hr = readIndices(indices);
            if (FAILED(hr)) return hr;
            read = true;
        }
        DWORD first = face;
        DWORD low = 0xFFFFFFFF, high = 0;
        for (; face < numFaces_ && attributes_[face] == attribId; ++face) {
            for (int k = 0; k < 3; ++k) {
                low = std::min(low, indices[face * 3 + k]);
                high = std::max(high, indices[face * 3 + k]);
            }
        }
        hr = drawRange(first, face - first, low, high - low + 1);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// ---------------------------------------------------------------- buffers

ID3DXBuffer * bufferOf(void const * bytes, size_t size) {
    // Null for sizes above 32 bits or when D3DXCreateBuffer fails; an empty buffer gets no copy.
    if (size > 0xFFFFFFFFu) return nullptr;
    ID3DXBuffer * buffer = nullptr;
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(size), &buffer))) return nullptr;
    if (size) std::memcpy(buffer->GetBufferPointer(), bytes, size);
    return buffer;
}

}  // namespace d3dx9
}  // namespace platform

using platform::d3dx9::Mesh;

HRESULT WINAPI D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                 LPDIRECT3DDEVICE9 device, LPD3DXMESH * mesh) {
    // Cleared first so that *mesh is null on every failure, including a refused FVF.
    if (mesh) *mesh = nullptr;
    platform::d3dx9::Elements elements = platform::d3dx9::fvfElements(fvf);
    if (elements.empty() || !mesh) return D3DERR_INVALIDCALL;
    Mesh * created = nullptr;
    // create sets created to null on failure, so *mesh gets null or the new mesh.
    HRESULT hr = Mesh::create(device, numFaces, numVertices, options, elements, &created);
    *mesh = created;
    return hr;
}

HRESULT WINAPI D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                              const D3DVERTEXELEMENT9 * declaration, LPDIRECT3DDEVICE9 device, LPD3DXMESH * mesh) {
    // Same path as D3DXCreateMeshFVF, with the elements taken from a declaration instead of an
    // FVF.
    if (mesh) *mesh = nullptr;
    platform::d3dx9::Elements elements = platform::d3dx9::declarationElements(declaration);
    if (elements.empty() || !mesh) return D3DERR_INVALIDCALL;
    Mesh * created = nullptr;
    HRESULT hr = Mesh::create(device, numFaces, numVertices, options, elements, &created);
    *mesh = created;
    return hr;
}
