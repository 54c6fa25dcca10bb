/*
 * Builds the static parts for drawing up to maxInstances copies of one model: a private copy of
 * the model's vertices, an index buffer holding every copy's indices, and a two-stream vertex
 * declaration. onResetDevice makes the device-dependent streams: an empty dynamic position stream
 * for the owner to fill, and a texture-coordinate stream repeating the model's coordinates for
 * every copy. onLostDevice drops both. fillPrototyeObj produces one copy's moved positions from
 * the saved model vertices.
 */
#include "engine/scene/InstanceRenderer.h"

#include "engine/BaseError.h"
#include "engine/device/BufferIterator.h"
#include "engine/device/LostResetContext.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The texture coordinate's byte offset in a model vertex, as read into the 32-byte copy.
unsigned const kTexCoordOffset = 24;

}  // namespace

CInstanceRenderer::CInstanceRenderer(CLostResetContext & context, unsigned short * indices, unsigned indexCount,
                                     void * vertices, unsigned vertexCount, unsigned fvf, unsigned maxInstances)
    : mMaxInstances(maxInstances),
      mModelIndexCount(indexCount),
      mModelVertexCount(vertexCount),
      mContext(context) {
    UINT const stride = D3DXGetFVFVertexSize(fvf);
    // Fewer than 12 bytes per vertex cannot hold the three position floats read by
    // fillPrototyeObj.
    if ((fvf & D3DFVF_POSITION_MASK) == 0 || stride < sizeof(D3DXVECTOR3))
        THROW_BASE_ERROR("CInstanceRenderer: the model's vertices have no position");
    // The last copy's last vertex must still have a 16-bit index.
    if (static_cast<unsigned long long>(vertexCount) * maxInstances > 65536ull)
        THROW_BASE_ERROR("CInstanceRenderer: " + std::to_string(maxInstances) + " copies of " +
                         std::to_string(vertexCount) + " vertices overflow 16-bit indices");

    // Each vertex read with the model's own stride, never past its end.
    mModelVertices.resize(vertexCount);
    BYTE const * source = static_cast<BYTE const *>(vertices);
    for (unsigned v = 0; v < vertexCount; ++v) {
        // Zeroing first leaves the bytes a short vertex lacks at 0, so a vertex of 12 or 20 bytes
        // gets texture coordinate (0, 0).
        std::memset(mModelVertices[v].bytes, 0, sizeof(SModelVertex));
        std::memcpy(mModelVertices[v].bytes, source + v * stride, std::min<UINT>(stride, sizeof(SModelVertex)));
    }

    IDirect3DDevice9 & device = context.device();
    UINT const totalIndices = indexCount * maxInstances;
    // A model with no indices, or zero copies, makes no index buffer.
    if (totalIndices > 0) {
        HRESULT result = device.CreateIndexBuffer(totalIndices * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                  D3DPOOL_MANAGED, mIndexBuffer.put(), nullptr);
        if (FAILED(result)) {
            mIndexBuffer.detach();
            THROW_DX_ERROR(result, "Failed to create index buffer");
        }
        BufferIterator<WORD> out(mIndexBuffer.get(), sizeof(WORD), 0, 0, totalIndices);
        for (unsigned copy = 0; copy < maxInstances; ++copy)
            for (unsigned i = 0; i < indexCount; ++i, ++out)
                *out = static_cast<WORD>(indices[i] + copy * vertexCount);
        out.unlock();
    }

    // Stream 0 is the position buffer, stream 1 the texture-coordinate buffer, matching the two
    // buffers made on reset.
    D3DVERTEXELEMENT9 const layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                        {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
    HRESULT result = device.CreateVertexDeclaration(layout, mDeclaration.put());
    if (FAILED(result)) {
        mDeclaration.detach();
        THROW_DX_ERROR(result, "Failed to create vertex declaration");
    }
}

// The constructor does not register; the owner does, and the destructor removes the renderer
// either way.
CInstanceRenderer::~CInstanceRenderer() {
    mContext.removeListener(*this);
}

void CInstanceRenderer::fillPrototyeObj(D3DXMATRIX const & matrix, PositionVertex * out) const {
    // Writes one position per model vertex, so out must have room for the model's vertex count;
    // the matrix is applied with w = 1 and divided back.
    for (SModelVertex const & vertex : mModelVertices) {
        D3DXVECTOR3 position;
        std::memcpy(&position, vertex.bytes, sizeof(position));
        D3DXVec3TransformCoord(out++, &position, &matrix);
    }
}

void CInstanceRenderer::onResetDevice() {
    // Already made streams are kept, and a renderer with no vertices makes none.
    if (mPositions || getVertexCount() == 0) return;
    IDirect3DDevice9 & device = mContext.device();
    UINT const vertices = getVertexCount();
    // Both streams are kept only once both are made and filled.
    com_ptr<IDirect3DVertexBuffer9> positions;
    // Only the positions are dynamic; they are left unfilled here for the owner to write.
    HRESULT result = device.CreateVertexBuffer(vertices * sizeof(PositionVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                               D3DFVF_XYZ, D3DPOOL_DEFAULT, positions.put(), nullptr);
    if (FAILED(result)) {
        positions.detach();
        THROW_DX_ERROR(result, "Failed to create vertex buffer");
    }
    com_ptr<IDirect3DVertexBuffer9> texCoords;
    result = device.CreateVertexBuffer(vertices * sizeof(D3DXVECTOR2), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                       texCoords.put(), nullptr);
    if (FAILED(result)) {
        texCoords.detach();
        THROW_DX_ERROR(result, "Failed to create vertex buffer");
    }
    BufferIterator<D3DXVECTOR2> out(texCoords.get(), sizeof(D3DXVECTOR2), 0, 0, vertices);
    for (unsigned copy = 0; copy < mMaxInstances; ++copy)
        for (SModelVertex const & vertex : mModelVertices) {
            std::memcpy(&*out, vertex.bytes + kTexCoordOffset, sizeof(D3DXVECTOR2));
            ++out;
        }
    out.unlock();
    mPositions = std::move(positions);
    mTexCoords = std::move(texCoords);
}

void CInstanceRenderer::onLostDevice() {
    mPositions.reset();
    mTexCoords.reset();
}
