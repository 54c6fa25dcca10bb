#pragma once
// What the batched quad renderers (billboards, decals) share: a 16-bit index
// buffer of quads (4q, 4q + 1, 4q + 2, 4q, 4q + 2, 4q + 3) and a dynamic
// vertex buffer filled as a ring, one indexed draw per slot and effect pass.
#include "engine/com_ptr.h"
#include "engine/device/VertexFormats.h"

#include <d3d9.h>
#include <d3dx9.h>

namespace scene_quads {

// The indices of quad 0; quad q adds 4q to each.
typedef WORD QuadPattern[6];
extern QuadPattern const kQuadPattern;   // 0, 1, 2, 0, 2, 3

// A managed index buffer of quads quads in the pattern. Failures throw
// EDXError "Failed to create index buffer" or "Failed to lock index buffer".
com_ptr<IDirect3DIndexBuffer9> createQuadIndexBuffer(IDirect3DDevice9 & device, unsigned quads,
                                                     QuadPattern const & pattern = kQuadPattern);

// A dynamic, write-only default-pool vertex buffer of that many vertices;
// EDXError "Failed to create vertex buffer" when it cannot be made.
com_ptr<IDirect3DVertexBuffer9> createDynamicVertexBuffer(IDirect3DDevice9 & device, unsigned vertices,
                                                          unsigned stride, DWORD fvf);

// The write position in a dynamic vertex buffer during one render call.
// Each batch goes after the previous one with a no-overwrite lock while it
// fits below the capacity; otherwise the whole buffer is discarded and the
// batch starts again at vertex 0, so the GPU is never waited for.
class CVertexRing {
public:
    CVertexRing(IDirect3DVertexBuffer9 & buffer, unsigned capacity, unsigned stride)
        : mBuffer(&buffer), mCapacity(capacity), mStride(stride), mCursor(0) {}

    // Locks room for the batch's vertices and returns where to write them;
    // EDXError "Failed to lock vertex buffer" on failure. At most capacity
    // vertices.
    void * lock(unsigned vertices);
    void unlock();
    // The first vertex of the batch last locked (the base vertex of its draw).
    unsigned cursor() const { return mCursor; }
    // Moves past the batch just drawn.
    void advance(unsigned vertices) { mCursor += vertices; }

private:
    IDirect3DVertexBuffer9 * mBuffer;
    unsigned mCapacity;
    unsigned mStride;
    unsigned mCursor;
};

// The two buffers of a quad renderer: the index buffer lives as long as the
// renderer, the vertex buffer (SVertexXyzDiffuseTex1) between a reset and a
// loss of the device.
class CQuadBuffers {
public:
    CQuadBuffers(IDirect3DDevice9 & device, unsigned quads, unsigned vertices);
    CQuadBuffers(CQuadBuffers const &) = delete;
    CQuadBuffers & operator=(CQuadBuffers const &) = delete;

    // The vertex buffer, made unless it exists; released again.
    void create();
    void release();
    bool ready() const { return static_cast<bool>(mVertexBuffer); }
    // A ring over the vertex buffer, which must exist, for one render call.
    CVertexRing ring() const { return CVertexRing(*mVertexBuffer, mVertexCapacity, sizeof(SVertexXyzDiffuseTex1)); }

    // count quads written by write(SVertexXyzDiffuseTex1 *) into the ring,
    // then drawn in every pass of the effect with the statistics of static
    // geometry; a failing draw is an EDXError "DrawIndexedPrimitive failed".
    template <class Write>
    void drawQuads(CVertexRing & ring, ID3DXEffect & effect, unsigned count, Write && write) {
        auto * out = static_cast<SVertexXyzDiffuseTex1 *>(ring.lock(4 * count));
        write(out);
        ring.unlock();
        draw(ring, effect, count);
    }

private:
    void draw(CVertexRing & ring, ID3DXEffect & effect, unsigned count);

    IDirect3DDevice9 & mDevice;
    com_ptr<IDirect3DIndexBuffer9> mIndexBuffer;
    com_ptr<IDirect3DVertexBuffer9> mVertexBuffer;
    unsigned mVertexCapacity;
};

}  // namespace scene_quads
