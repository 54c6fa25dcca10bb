/*
 * Builds the shared buffers of the quad batchers and streams batches of quads through a dynamic
 * vertex buffer. A caller makes the buffers, calls create() after each device reset, takes one
 * ring per render call and calls drawQuads for each batch. drawQuads locks room, lets the caller
 * write the vertices, unlocks, and draws with the ring cursor as the base vertex. After the draw,
 * the cursor moves past the batch.
 */
#include "engine/scene/QuadBatch.h"

#include "engine/BaseError.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/scene/GeometryCounters.h"

namespace scene_quads {

QuadPattern const kQuadPattern = {0, 1, 2, 0, 2, 3};

com_ptr<IDirect3DIndexBuffer9> createQuadIndexBuffer(IDirect3DDevice9 & device, unsigned quads,
                                                     QuadPattern const & pattern) {
    IDirect3DIndexBuffer9 * created = nullptr;
    // The buffer holds 6 two-byte indices per quad. With 16-bit indices, the largest index 4q + 3
    // stays within 65535 only up to 16384 quads.
    HRESULT result = device.CreateIndexBuffer(quads * 6 * sizeof(WORD), 0, D3DFMT_INDEX16,
                                              D3DPOOL_MANAGED, &created, nullptr);
    if (FAILED(result)) THROW_DX_ERROR(result, "Failed to create index buffer");
    com_ptr<IDirect3DIndexBuffer9> buffer(created);
    WORD * indices = nullptr;
    // A lock offset and size of 0 and 0 lock the whole buffer.
    result = buffer->Lock(0, 0, reinterpret_cast<void **>(&indices), 0);
    if (FAILED(result)) THROW_DX_ERROR(result, "Failed to lock index buffer");
    for (unsigned quad = 0; quad < quads; ++quad)
        for (WORD index : pattern) *indices++ = static_cast<WORD>(4 * quad + index);
    buffer->Unlock();
    return buffer;
}

com_ptr<IDirect3DVertexBuffer9> createDynamicVertexBuffer(IDirect3DDevice9 & device, unsigned vertices,
                                                          unsigned stride, DWORD fvf) {
    IDirect3DVertexBuffer9 * buffer = nullptr;
    // A default-pool buffer must be released before the device is reset, which is why CQuadBuffers
    // creates and releases it apart from the index buffer.
    HRESULT result = device.CreateVertexBuffer(vertices * stride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, fvf,
                                               D3DPOOL_DEFAULT, &buffer, nullptr);
    if (FAILED(result)) THROW_DX_ERROR(result, "Failed to create vertex buffer");
    return com_ptr<IDirect3DVertexBuffer9>(buffer);
}

void * CVertexRing::lock(unsigned vertices) {
    void * data = nullptr;
    HRESULT result;
    // At cursor 0 the buffer is always discarded. With a capacity of 100 and the cursor at 40, a
    // batch of 40 vertices ends at 80 and is appended at 40 without overwriting. A batch of 60
    // would reach 100, which is not below the capacity, so the buffer is discarded and the batch
    // starts at 0.
    if (mCursor != 0 && mCursor + vertices < mCapacity) {
        result = mBuffer->Lock(mCursor * mStride, vertices * mStride, &data, D3DLOCK_NOOVERWRITE);
    } else {
        mCursor = 0;
        result = mBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
    }
    if (FAILED(result)) THROW_DX_ERROR(result, "Failed to lock vertex buffer");
    return data;
}

void CVertexRing::unlock() { mBuffer->Unlock(); }

}  // namespace scene_quads

namespace scene_quads {

CQuadBuffers::CQuadBuffers(IDirect3DDevice9 & device, unsigned quads, unsigned vertices)
    : mDevice(device),
      mIndexBuffer(createQuadIndexBuffer(device, quads)),
      mVertexCapacity(vertices) {}

void CQuadBuffers::create() {
    // Calling create() while the buffer exists keeps it, so repeated resets do not rebuild it.
    if (!mVertexBuffer)
        mVertexBuffer = createDynamicVertexBuffer(mDevice, mVertexCapacity, sizeof(SVertexXyzDiffuseTex1),
                                                  SVertexXyzDiffuseTex1::FVF);
}

// After release, ready() is false, and ring() must not be called until create() runs again.
void CQuadBuffers::release() { mVertexBuffer.reset(); }

void CQuadBuffers::draw(CVertexRing & ring, ID3DXEffect & effect, unsigned count) {
    UINT const stride = sizeof(SVertexXyzDiffuseTex1);
    UINT const vertices = 4 * count;
    // The vertex shader is cleared so that the FVF describes the stream.
    mDevice.SetVertexShader(nullptr);
    mDevice.SetFVF(SVertexXyzDiffuseTex1::FVF);
    mDevice.SetIndices(mIndexBuffer.get());
    mDevice.SetStreamSource(0, mVertexBuffer.get(), 0, stride);
    for (CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE); pass; ++pass) {
        // Using the cursor as the base vertex lets the indices of quad 0 onward reach this batch.
        // The index buffer must hold at least count quads, and each quad is 2 triangles.
        HRESULT result = mDevice.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(ring.cursor()), 0,
                                                      vertices, 0, 2 * count);
        if (FAILED(result)) THROW_DX_ERROR(result, "DrawIndexedPrimitive failed");
        // The statistics are counted once per pass, so an effect with two passes counts the batch
        // twice.
        scene_stats::countGeometry(scene_stats::Geometry::Static, vertices, vertices * stride);
        scene_stats::countDrawCall(scene_stats::Geometry::Static);
    }
    // The ring moves forward once, after all the passes.
    ring.advance(vertices);
}

}  // namespace scene_quads
