/*
 * Checks which draws the d3d9 device refuses and that the nearest draws beside each refused case
 * are still accepted. The fixture opens a scene in SetUp. Each table row is turned by run into a
 * declaration, a buffer or user memory, stream frequencies and one single-triangle draw, and the
 * draw's HRESULT is compared with the row's expectation. Everything run creates passes through
 * keep so that TearDown can release it. The other two tests read the frame log: one shows that
 * stride 0 repeats vertex 0, the other that indexed draws are judged by what each lock of the
 * index buffer wrote.
 */
#include "support/device_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace d3dtest;

namespace {

// Terminator that run appends to every row's element list, so rows list only their real elements.
constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

// Uses the default method and usage index 0, so rows differ only in stream, offset, type and
// usage.
D3DVERTEXELEMENT9 element(WORD stream, WORD offset, BYTE type, BYTE usage) {
    return {stream, offset, type, D3DDECLMETHOD_DEFAULT, usage, 0};
}

// A 12-byte FLOAT3 position at offset 0; on its own it makes a 12-byte vertex.
D3DVERTEXELEMENT9 const kPosition = element(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
// With kPosition this makes a 16-byte vertex, 12 bytes of position and a 4-byte colour at offset
// 12, so any stride below 16 is too small for it.
D3DVERTEXELEMENT9 const kColorAt12 = element(0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR);

// Plain and Indexed draw from a vertex buffer bound to stream 0; User and UserIndexed pass run's
// own memory and never bind stream 0.
enum class Call { Plain, Indexed, User, UserIndexed };

// One draw with what it reads: stream 0 (and stream 1 when stream1Bytes is
// set, at stride 4), 32-bit indices for the indexed calls, the streams'
// frequencies. User memory holds bufferBytes, no more.
struct Draw {
    // Rows are brace-initialised by position, so these fields must keep this order; a row that
    // ends early keeps the defaults below, including an expected refusal.
    std::string name;
    // Listed without the end marker.
    std::vector<D3DVERTEXELEMENT9> elements;
    // Size of the stream 0 buffer, or of the user memory for the two user calls.
    UINT bufferBytes;
    // Byte offset passed to SetStreamSource; only the buffer calls use it.
    UINT offset;
    // Stream 0 stride for the buffer calls and the vertex stride passed with user memory; 0 makes
    // every vertex read vertex 0.
    UINT stride;
    Call call;
    // 32-bit values, copied into an index buffer for Indexed and passed directly for UserIndexed;
    // Plain and User rows leave it empty.
    std::vector<DWORD> indices;
    // BaseVertexIndex; only DrawIndexedPrimitive takes it.
    INT base = 0;
    // MinVertexIndex and NumVertices for both indexed calls; the unindexed calls ignore them.
    UINT minIndex = 0;
    UINT numVertices = 0;
    // 0 binds nothing to stream 1; a nonzero size binds a fresh buffer of that many bytes at
    // stride 4.
    UINT stream1Bytes = 0;
    HRESULT expected = D3DERR_INVALIDCALL;
    // Passed to SetStreamSourceFreq for streams 0 and 1 on every row; 1 is ordinary per-vertex
    // data.
    UINT frequency0 = 1, frequency1 = 1;
};

class DrawTest : public DeviceTest {
protected:
    // The scene must be open before any row runs: outside a scene the device refuses every draw,
    // as DrawsNeedAScene shows, and that refusal would hide the ones these rows test.
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        // Releases each object registered through keep, once each.
        for (IUnknown * object : objects) object->Release();
        DeviceTest::TearDown();
    }

    // Registers an object for release in TearDown and returns it unchanged, so creation results
    // can be used inline.
    template <class T>
    T * keep(T * object) {
        objects.push_back(object);
        return object;
    }

    // Creates a managed vertex buffer and writes the float k into its k-th 4-byte word, so byte
    // offset 4k reads as k; 48 bytes hold 0.0 to 11.0. The buffer is owned through keep.
    IDirect3DVertexBuffer9 * buffer(UINT bytes) {
        IDirect3DVertexBuffer9 * vb = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
        void * data = nullptr;
        vb->Lock(0, 0, &data, 0);
        auto * floats = static_cast<float *>(data);
        for (UINT i = 0; i < bytes / 4; ++i) floats[i] = static_cast<float>(i);
        vb->Unlock();
        return keep(vb);
    }

    // Sets up one row and makes its draw, returning the draw's HRESULT. The declaration and both
    // stream frequencies are set on every call because device state carries over from row to row.
    // Each draw is a single triangle-list primitive, so it reads three vertices or three indices,
    // starting at vertex 0 or index 0.
    HRESULT run(Draw const & d) {
        std::vector<D3DVERTEXELEMENT9> elements = d.elements;
        elements.push_back(kEnd);
        IDirect3DVertexDeclaration9 * declaration = nullptr;
        EXPECT_EQ(device->CreateVertexDeclaration(elements.data(), &declaration), D3D_OK);
        keep(declaration);
        device->SetVertexDeclaration(declaration);
        // Zero-filled and exactly bufferBytes long; only the user calls pass it.
        std::vector<BYTE> memory(d.bufferBytes);
        if (d.call == Call::Plain || d.call == Call::Indexed)
            EXPECT_EQ(device->SetStreamSource(0, buffer(d.bufferBytes), d.offset, d.stride), D3D_OK);
        // Stream 1 carries 4-byte D3DCOLOR values, hence stride 4: 8 bytes hold colours for two
        // vertices, 12 for three.
        if (d.stream1Bytes) EXPECT_EQ(device->SetStreamSource(1, buffer(d.stream1Bytes), 0, 4), D3D_OK);
        EXPECT_EQ(device->SetStreamSourceFreq(0, d.frequency0), D3D_OK);
        EXPECT_EQ(device->SetStreamSourceFreq(1, d.frequency1), D3D_OK);
        if (d.call == Call::Indexed) {
            IDirect3DIndexBuffer9 * ib = nullptr;
            // Four bytes per index, to match D3DFMT_INDEX32.
            EXPECT_EQ(device->CreateIndexBuffer(static_cast<UINT>(d.indices.size() * 4), 0, D3DFMT_INDEX32,
                                                D3DPOOL_MANAGED, &ib, nullptr),
                      D3D_OK);
            void * data = nullptr;
            ib->Lock(0, 0, &data, 0);
            std::memcpy(data, d.indices.data(), d.indices.size() * 4);
            ib->Unlock();
            device->SetIndices(keep(ib));
        }
        switch (d.call) {
        case Call::Plain: return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
        case Call::Indexed:
            return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, d.base, d.minIndex, d.numVertices, 0, 1);
        case Call::User: return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, memory.data(), d.stride);
        case Call::UserIndexed:
            return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, d.minIndex, d.numVertices, 1, d.indices.data(),
                                                  D3DFMT_INDEX32, memory.data(), d.stride);
        }
        // Reached only for a Call value outside the four enumerators.
        return E_FAIL;
    }

    std::vector<IUnknown *> objects;
};

}  // namespace

// Vertices are 12 bytes for position and 16 for positionColor. Worked limits: positionColor at
// stride 16 over 44 bytes puts the third vertex at bytes 32 to 48, past the end, while a
// position-only vertex there ends at byte 44 and passes. An offset of 8 at stride 12 ends the
// third vertex at byte 44 of a 36-byte buffer. With stride 0, base 0x7FFFFFFF plus index
// 0x80000000 gives 0xFFFFFFFF and is refused, while base plus index 2 gives 0x80000001 and is
// drawn.
TEST_F(DrawTest, HostileDrawsAreRefusedAndTheirNeighboursDrawn) {
    std::vector<D3DVERTEXELEMENT9> const position{kPosition};
    std::vector<D3DVERTEXELEMENT9> const positionColor{kPosition, kColorAt12};
    std::vector<D3DVERTEXELEMENT9> const colorFromStream1{kPosition,
                                                          element(1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR)};
    // Used as an index, as MinVertexIndex and as NumVertices: the largest 32-bit value.
    DWORD const last = 0xFFFFFFFFu;
    // Marks stream 1 as per-instance data with a divider of 1.
    UINT const instanceData = D3DSTREAMSOURCE_INSTANCEDATA | 1;
    // The frame log copies what each draw reads: user memory read past its end shows.
    std::vector<Draw> const draws = {
        {"32-bit index 0xFFFFFFFF", position, 36, 0, 12, Call::Indexed, {0, 1, last}, 0, 0, 3},
        {"32-bit index 0xFFFFFFFF from user memory", position, 36, 0, 12, Call::UserIndexed, {0, 1, last}, 0, 0, 3},
        {"MinVertexIndex + NumVertices wraps", position, 36, 0, 12, Call::Indexed, {0, 1, 2}, 0, last, 2},
        {"MinVertexIndex wraps in user memory", position, 36, 0, 12, Call::UserIndexed, {0, 1, 2}, 0, last, 2},
        // Stride 0 reads vertex 0 only: nothing but the wrap refuses these.
        {"base vertex + index wraps", position, 12, 0, 0, Call::Indexed, {0, 1, 0x80000000u}, 0x7FFFFFFF, 0, 3},
        {"stride 0, huge base, in range", position, 12, 0, 0, Call::Indexed, {0, 1, 2}, 0x7FFFFFFF, 0, 3, 0, D3D_OK},
        {"an index beyond the vertices given in user memory", position, 36, 0, 12, Call::UserIndexed, {0, 1, 3},
         0, 0, 3},
        {"indices within the vertices given in user memory", position, 84, 0, 12, Call::UserIndexed, {4, 5, 6},
         0, 4, 3, 0, D3D_OK},
        {"stride smaller than the vertex", positionColor, 64, 0, 12, Call::Plain, {}},
        {"stride smaller than the vertex in user memory", positionColor, 64, 0, 12, Call::User, {}},
        {"element at offset 240 over a 60-byte buffer", {element(0, 240, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION)},
         60, 0, 20, Call::Plain, {}},
        {"stride 0: a 4-byte buffer feeding a 16-byte vertex", positionColor, 4, 0, 0, Call::Plain, {}},
        {"stride 0: one whole vertex", positionColor, 16, 0, 0, Call::Plain, {}, 0, 0, 0, 0, D3D_OK},
        {"the last vertex ends past the buffer", positionColor, 44, 0, 16, Call::Plain, {}},
        {"the last vertex's padding need not be there", position, 44, 0, 16, Call::Plain, {}, 0, 0, 0, 0, D3D_OK},
        {"the stream offset pushes the last vertex out", position, 36, 8, 12, Call::Plain, {}},
        {"the second stream is short",
         {kPosition, element(1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR)}, 36, 0, 12, Call::Plain, {}, 0, 0, 0, 8},
        {"the second stream holds every vertex",
         {kPosition, element(1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR)}, 36, 0, 12, Call::Plain, {}, 0, 0, 0, 12,
         D3D_OK},
        // User memory: the caps' limits, and only the vertices the draw reads.
        {"a vertex range past MaxVertexIndex", position, 36, 0, 12, Call::UserIndexed, {0, 1, 2}, 0, 0, last},
        {"a vertex range reaching past MaxVertexIndex", position, 48, 0, 12, Call::UserIndexed, {1, 2, 3}, 0, 1,
         0x1000000},
        {"a range up to MaxVertexIndex over three vertices", position, 60, 0, 20, Call::UserIndexed, {0, 1, 2}, 0, 0,
         0x1000000, 0, D3D_OK},
        {"a stride past MaxStreamStride", position, 3 * 256, 0, 256, Call::User, {}},
        {"a stride past MaxStreamStride, indexed", position, 3 * 256, 0, 256, Call::UserIndexed, {0, 1, 2}, 0, 0, 3},
        {"the last vertex's padding need not be there in user memory", position, 44, 0, 16, Call::User, {}, 0, 0, 0,
         0, D3D_OK},
        {"nor in indexed user memory", positionColor, 64, 0, 24, Call::UserIndexed, {2, 0, 1}, 0, 0, 3, 0, D3D_OK},
        // Instance data is never read per vertex: instanced draws are refused.
        {"instance data on a stream the declaration reads", colorFromStream1, 36, 0, 12, Call::Plain, {}, 0, 0, 0, 4,
         D3DERR_INVALIDCALL, 1, instanceData},
        {"instance data, indexed", colorFromStream1, 36, 0, 12, Call::Indexed, {0, 1, 2}, 0, 0, 3, 4,
         D3DERR_INVALIDCALL, D3DSTREAMSOURCE_INDEXEDDATA | 1, instanceData},
        {"two instances of stream 0", position, 36, 0, 12, Call::Indexed, {0, 1, 2}, 0, 0, 3, 0, D3DERR_INVALIDCALL,
         D3DSTREAMSOURCE_INDEXEDDATA | 2},
        {"one instance of stream 0", position, 36, 0, 12, Call::Indexed, {0, 1, 2}, 0, 0, 3, 0, D3D_OK,
         D3DSTREAMSOURCE_INDEXEDDATA | 1},
        {"instance data on a stream the declaration does not read", position, 36, 0, 12, Call::Plain, {}, 0, 0, 0, 4,
         D3D_OK, 1, instanceData},
    };
    // All rows share one device and one scene, so each row can rely only on the state run sets for
    // it. The MaxVertexIndex rows bracket the limit: the range 0 to 0xFFFFFF over 60 bytes is
    // drawn, while 1 to 0x1000000 is refused, and only the three indexed vertices need to be in
    // memory.
    for (Draw const & d : draws) {
        // Names the failing row in the test output.
        SCOPED_TRACE(d.name);
        EXPECT_EQ(run(d), d.expected);
    }
}

TEST_F(DrawTest, AtStrideZeroEveryVertexIsTheFirst) {
    D3DVERTEXELEMENT9 const elements[] = {kPosition, kColorAt12, kEnd};
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    device->SetVertexDeclaration(keep(declaration));
    // Three distinct vertices; at stride 0 only the first is read.
    IDirect3DVertexBuffer9 * vb = buffer(48);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 0), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);

    // The current frame holds only this draw, with its own copy of the vertices it read.
    auto draws = t::currentFrame().draws();
    ASSERT_EQ(draws.size(), 1u);
    // Matches the 16-byte layout of kPosition followed by kColorAt12.
    struct Vertex {
        float x, y, z;
        DWORD color;
    };
    // buffer(48) wrote floats 0 to 11, so vertex 0 is x 0, y 1, z 2 and vertex 1 would be x 4, z
    // 6; at stride 0 each of the three recorded vertices must read x 0 and z 2.
    for (UINT n = 0; n < 3; ++n) {
        Vertex v = draws[0]->vertexAs<Vertex>(n);
        EXPECT_EQ(v.x, 0.0f) << n;
        EXPECT_EQ(v.z, 2.0f) << n;
    }
}

// Indexed draws are checked against what each lock of the index buffer wrote,
// without reading the indices at every draw: every write counts, and a draw
// whose own indices are in range is not refused for others in its buffer.
TEST_F(DrawTest, IndexedDrawsFollowEveryWriteOfTheirIndexBuffer) {
    D3DVERTEXELEMENT9 const elements[] = {kPosition, kEnd};
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    device->SetVertexDeclaration(keep(declaration));
    ASSERT_EQ(device->SetStreamSource(0, buffer(4 * 12), 0, 12), D3D_OK);   // vertices 0-3
    UINT const kIndices = 300;
    IDirect3DIndexBuffer9 * ib = nullptr;
    // Dynamic, write-only and in the default pool, 300 16-bit indices: room for 100 triangles.
    ASSERT_EQ(device->CreateIndexBuffer(kIndices * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                        D3DPOOL_DEFAULT, &ib, nullptr),
              D3D_OK);
    device->SetIndices(keep(ib));
    // Locks values.size() indices starting at index first; Lock takes bytes, two per index.
    auto write = [&](UINT first, std::vector<WORD> const & values, DWORD flags) {
        void * data = nullptr;
        ASSERT_EQ(ib->Lock(first * 2, static_cast<UINT>(values.size() * 2), &data, flags), D3D_OK);
        std::memcpy(data, values.data(), values.size() * 2);
        ib->Unlock();
    };
    // One triangle at startIndex with base 0, MinVertexIndex 0 and NumVertices 4, so any index
    // above 3 is out of range.
    auto drawAt = [&](UINT startIndex) { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, startIndex, 1); };

    EXPECT_EQ(drawAt(0), D3D_OK) << "new memory holds index 0";
    // One lock: a triangle in range, then one that reaches vertex 9.
    write(0, {0, 1, 2, 1, 2, 9}, 0);
    EXPECT_EQ(drawAt(0), D3D_OK);
    // Indices 3 to 5 are 1, 2, 9, and 9 is past vertex 3.
    EXPECT_EQ(drawAt(3), D3DERR_INVALIDCALL);
    // Rewriting part of the range brings the vertex back in.
    write(5, {3}, 0);
    // Index 5 is now 3, so the second triangle is 1, 2, 3.
    EXPECT_EQ(drawAt(3), D3D_OK);
    // Appended one triangle at a time, far more writes than the buffer keeps
    // apart: each is still checked for what it holds.
    for (UINT t = 2; t < kIndices / 3; ++t) {
        // Only triangle 77 ends in 4, one past the last vertex; every other triangle is 0, 2, 3.
        WORD last = t == 77 ? 4 : 3;
        // NOOVERWRITE appends without discarding, so triangles 0 and 1 keep what was written
        // earlier.
        write(t * 3, {0, 2, last}, D3DLOCK_NOOVERWRITE);
    }
    for (UINT t = 2; t < kIndices / 3; ++t) {
        SCOPED_TRACE(t);
        // Only triangle 77, which starts at index 231, is refused.
        EXPECT_EQ(drawAt(t * 3), t == 77 ? D3DERR_INVALIDCALL : D3D_OK);
    }
    // A discard that fills the buffer with its pattern: every index is 0xCDCD.
    t::setDiscardFill(true);
    write(0, {0, 1, 2}, D3DLOCK_DISCARD);
    t::setDiscardFill(false);
    EXPECT_EQ(drawAt(0), D3D_OK);
    // Index 3 now holds the fill value 0xCDCD, far past vertex 3.
    EXPECT_EQ(drawAt(3), D3DERR_INVALIDCALL);
    // A draw while a lock is open sees what the lock has written so far.
    void * open = nullptr;
    // Six bytes: the first three 16-bit indices.
    ASSERT_EQ(ib->Lock(0, 6, &open, 0), D3D_OK);
    WORD const far[3] = {0, 1, 60000};
    std::memcpy(open, far, sizeof far);
    // The 60000 already counts although the lock is still open.
    EXPECT_EQ(drawAt(0), D3DERR_INVALIDCALL);
    ib->Unlock();
    // Unlocking does not clear the 60000 that was written.
    EXPECT_EQ(drawAt(0), D3DERR_INVALIDCALL);
    // Indices written through a pointer kept past its unlock: the draw is
    // judged by what the buffer last showed, and the log copies no more
    // than the vertex buffer holds.
    IDirect3DIndexBuffer9 * wide = nullptr;
    // Three 32-bit indices, 12 bytes.
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &wide, nullptr), D3D_OK);
    device->SetIndices(keep(wide));
    // A size of 0 locks the whole buffer; the test keeps the pointer after Unlock.
    ASSERT_EQ(wide->Lock(0, 0, &open, 0), D3D_OK);
    DWORD const near[3] = {0, 1, 2}, farthest[3] = {0, 1, 0xFFFFFFF0u};
    std::memcpy(open, near, sizeof near);
    wide->Unlock();
    // Written after Unlock: the buffer last showed 0, 1, 2, so the draw below is accepted although
    // its memory now holds 0xFFFFFFF0.
    std::memcpy(open, farthest, sizeof farthest);
    // Logging is on for this one draw, so the log's copy is taken while the buffer's memory holds
    // 0xFFFFFFF0.
    t::setFrameLogEnabled(true);
    EXPECT_EQ(drawAt(0), D3D_OK);
    t::setFrameLogEnabled(false);
}
