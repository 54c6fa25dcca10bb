// OptimizeInplace: faces sorted by attribute (stable, so the order within a
// subset stays as authored), vertices renumbered in the order the faces use
// them, split where two subsets share one, unused ones dropped; the attribute
// table describes the subsets afterwards. Cache and strip reordering keep
// the face order within a subset.
#include "d3dx9/mesh/mesh.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace platform {
namespace d3dx9 {

namespace {

const DWORD kNone = 0xFFFFFFFF;

}  // namespace

HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD * adjacencyIn, DWORD * adjacencyOut, DWORD * faceRemap,
                              LPD3DXBUFFER * vertexRemap) {
    if (vertexRemap) *vertexRemap = nullptr;
    if (anyLocked()) return D3DERR_INVALIDCALL;
    if ((flags & D3DXMESHOPT_VERTEXCACHE) && (flags & D3DXMESHOPT_STRIPREORDER)) return D3DERR_INVALIDCALL;
    bool sort = (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
    bool keepVertices = (flags & D3DXMESHOPT_IGNOREVERTS) != 0;
    bool compact = !keepVertices && (sort || (flags & D3DXMESHOPT_COMPACT));
    bool split = compact && sort && !(flags & D3DXMESHOPT_DONOTSPLIT);

    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    HRESULT hr = readVertices(vertices);
    if (SUCCEEDED(hr)) hr = readIndices(indices);
    if (FAILED(hr)) return hr;
    for (DWORD index : indices)
        if (index >= numVertices_) return D3DERR_INVALIDCALL;

    // The caller may pass one array for adjacency in and out.
    std::vector<DWORD> adjacency;
    if (adjacencyIn) {
        adjacency.assign(adjacencyIn, adjacencyIn + static_cast<size_t>(numFaces_) * 3);
    } else if (adjacencyOut) {
        hr = this->adjacency(0.0f, adjacency);
        if (FAILED(hr)) return hr;
    }

    std::vector<DWORD> faceOld(numFaces_);   // new face -> old face
    std::iota(faceOld.begin(), faceOld.end(), 0u);
    if (sort)
        std::stable_sort(faceOld.begin(), faceOld.end(),
                         [&](DWORD a, DWORD b) { return attributes_[a] < attributes_[b]; });

    std::vector<DWORD> vertexOld;   // new vertex -> old vertex
    std::vector<DWORD> newIndices(indices.size());
    if (!compact) {
        vertexOld.resize(numVertices_);
        std::iota(vertexOld.begin(), vertexOld.end(), 0u);
        for (DWORD f = 0; f < numFaces_; ++f)
            for (int k = 0; k < 3; ++k) newIndices[f * 3 + k] = indices[faceOld[f] * 3 + k];
    } else {
        // newOf[v] is valid while groupOf[v] is the current subset (or always, without splitting).
        std::vector<DWORD> newOf(numVertices_, kNone);
        std::vector<DWORD> groupOf(numVertices_, kNone);
        DWORD group = 0;
        for (DWORD f = 0; f < numFaces_; ++f) {
            if (split && f > 0 && attributes_[faceOld[f]] != attributes_[faceOld[f - 1]]) ++group;
            for (int k = 0; k < 3; ++k) {
                DWORD v = indices[faceOld[f] * 3 + k];
                if (newOf[v] == kNone || (split && groupOf[v] != group)) {
                    newOf[v] = static_cast<DWORD>(vertexOld.size());
                    groupOf[v] = group;
                    vertexOld.push_back(v);
                }
                newIndices[f * 3 + k] = newOf[v];
            }
        }
    }
    DWORD newCount = static_cast<DWORD>(vertexOld.size());
    if (!is32Bit() && newCount > 0xFFFF) return D3DERR_INVALIDCALL;

    std::vector<BYTE> newVertices(static_cast<size_t>(newCount) * stride_);
    for (DWORD v = 0; v < newCount; ++v)
        std::memcpy(newVertices.data() + static_cast<size_t>(v) * stride_,
                    vertices.data() + static_cast<size_t>(vertexOld[v]) * stride_, stride_);

    // A different vertex count needs a new buffer; make it before changing anything.
    if (newCount != numVertices_) {
        IDirect3DVertexBuffer9 * buffer = nullptr;
        hr = createVertexBuffer(newCount, &buffer);
        if (FAILED(hr)) return hr;
        vertexBuffer_->Release();
        vertexBuffer_ = buffer;
        numVertices_ = newCount;
    }
    hr = writeVertices(newVertices);
    if (SUCCEEDED(hr)) hr = writeIndices(newIndices);
    if (FAILED(hr)) return hr;

    std::vector<DWORD> attributes(numFaces_);
    for (DWORD f = 0; f < numFaces_; ++f) attributes[f] = attributes_[faceOld[f]];
    attributes_ = std::move(attributes);

    if (sort) {
        table_.clear();
        for (DWORD f = 0; f < numFaces_;) {
            D3DXATTRIBUTERANGE range{attributes_[f], f, 0, kNone, 0};
            DWORD high = 0;
            for (; f < numFaces_ && attributes_[f] == range.AttribId; ++f, ++range.FaceCount) {
                for (int k = 0; k < 3; ++k) {
                    range.VertexStart = std::min(range.VertexStart, newIndices[f * 3 + k]);
                    high = std::max(high, newIndices[f * 3 + k]);
                }
            }
            range.VertexCount = high - range.VertexStart + 1;
            table_.push_back(range);
        }
    } else if (compact) {
        // The old vertex ranges no longer hold.
        table_.clear();
    }

    if (faceRemap) std::copy(faceOld.begin(), faceOld.end(), faceRemap);
    if (adjacencyOut) {
        std::vector<DWORD> faceNew(numFaces_);
        for (DWORD f = 0; f < numFaces_; ++f) faceNew[faceOld[f]] = f;
        for (DWORD f = 0; f < numFaces_; ++f) {
            for (int k = 0; k < 3; ++k) {
                DWORD neighbour = adjacency[faceOld[f] * 3 + k];
                adjacencyOut[f * 3 + k] = neighbour < numFaces_ ? faceNew[neighbour] : kNone;
            }
        }
    }
    if (vertexRemap) {
        *vertexRemap = bufferOf(vertexOld.data(), vertexOld.size() * sizeof(DWORD));
        if (!*vertexRemap) return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

}  // namespace d3dx9
}  // namespace platform
