/*
 * Checks the log that the hooked Direct3D 9 device keeps of its calls. The current frame gathers
 * call records, each with the call's name, integer arguments, result and device. A successful draw
 * also carries a copy taken at draw time of the vertex layout, indices, vertex bytes, render
 * states and effect snapshot. Present records itself, moves the frame to the finished frames and
 * leaves the current frame empty. The tests also pin down the device's own rules: draws only
 * inside a scene, range checks on streams, stream zero unset after user-memory draws, and cursor
 * state kept per device.
 */
#include "DeviceFixture.h"
#include "d3d9/hooks.h"

#include <cstring>
#include <vector>

using namespace d3dtest;

namespace {

// Laid out as kFvf describes: position at byte 0, diffuse colour at 12 and the texture coordinate
// at 16, 24 bytes in all, which is why the logged third element has offset 16.
struct Vertex {
    float x, y, z;
    DWORD color;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class FrameLogTest : public DeviceTest {
protected:
    // A buffer of `count` vertices whose x is their number in the buffer.
    IDirect3DVertexBuffer9 * numberedVertices(UINT count) {
        IDirect3DVertexBuffer9 * vb = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(count * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb,
                                             nullptr),
                  D3D_OK);
        Vertex * v = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, reinterpret_cast<void **>(&v), 0), D3D_OK);
        // Vertex i has x = i and colour 0xFF000000 | i, so a logged vertex can be told by either
        // field; vertex 13's colour reads back as 0xFF00000D.
        for (UINT i = 0; i < count; ++i) v[i] = {static_cast<float>(i), 0.0f, 0.5f, 0xFF000000u | i, 0.0f, 1.0f};
        vb->Unlock();
        return vb;
    }

    IDirect3DIndexBuffer9 * indices(std::vector<WORD> const & values) {
        IDirect3DIndexBuffer9 * ib = nullptr;
        // Two bytes per index, matching D3DFMT_INDEX16; the whole vector is copied in from offset
        // 0.
        EXPECT_EQ(device->CreateIndexBuffer(static_cast<UINT>(values.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                            &ib, nullptr),
                  D3D_OK);
        void * data = nullptr;
        ib->Lock(0, 0, &data, 0);
        std::memcpy(data, values.data(), values.size() * 2);
        ib->Unlock();
        return ib;
    }
};

}  // namespace

TEST_F(FrameLogTest, IndexedDrawRecordsTheVerticesAndIndicesItUsed) {
    IDirect3DVertexBuffer9 * vb = numberedVertices(20);
    // Two triangles at index 6 onward; indices are relative to the base vertex 10.
    IDirect3DIndexBuffer9 * ib = indices({9, 9, 9, 9, 9, 9, 0, 1, 2, 2, 1, 3});
    device->SetFVF(kFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->BeginScene();
    // Base vertex 10, minimum index 0, 4 vertices, start index 6, 2 triangles: the six indices
    // from position 6 are {0, 1, 2, 2, 1, 3}, so the filler 9s are never read and the vertices
    // used are 10 + index, that is 10 to 13.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 10, 0, 4, 6, 2), D3D_OK);
    device->EndScene();

    auto draws = t::currentFrame().find("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    t::CallRecord const & call = *draws[0];
    EXPECT_EQ(call.args, (std::vector<int64_t>{D3DPT_TRIANGLELIST, 10, 0, 4, 6, 2}));
    ASSERT_TRUE(call.draw);
    t::DrawData const & draw = *call.draw;
    EXPECT_EQ(draw.fvf, kFvf);
    ASSERT_EQ(draw.elements.size(), 3u);
    EXPECT_EQ(draw.elements[2].Usage, D3DDECLUSAGE_TEXCOORD);
    EXPECT_EQ(draw.elements[2].Offset, 16);
    // Only the indices the draw read are kept, still relative to the base vertex.
    EXPECT_EQ(draw.indices, (std::vector<UINT>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(draw.indexFormat, D3DFMT_INDEX16);
    ASSERT_EQ(draw.streams.size(), 1u);
    // The copied stream covers the vertex range the call named (4 vertices from 10), not the whole
    // 20-vertex buffer.
    EXPECT_EQ(draw.streams[0].vertexCount(), 4u);
    EXPECT_EQ(draw.streams[0].firstVertex, 10);
    std::vector<float> xs;
    // Here draw.vertexCount counts index positions (six), and vertexOf(n) goes through the n-th
    // index and the base vertex, so the x values repeat as the indices do.
    for (UINT n = 0; n < draw.vertexCount; ++n) {
        Vertex v;
        std::memcpy(&v, draw.vertexOf(n), sizeof(v));
        xs.push_back(v.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{10, 11, 12, 12, 11, 13}));
    // Vertex 13, byte 12: the diffuse colour written by numberedVertices.
    EXPECT_EQ(draw.streams[0].dwordAt(13, 12), 0xFF00000Du);
    EXPECT_EQ(draw.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(draw.effect, nullptr);

    // The copy is taken at draw time: later writes do not change the log.
    Vertex * v = nullptr;
    vb->Lock(0, 0, reinterpret_cast<void **>(&v), 0);
    // Changes the buffer after the draw; the logged bytes must still show 10.
    v[10].x = 99.0f;
    vb->Unlock();
    EXPECT_EQ(draw.streams[0].floatAt(10, 0), 10.0f);
    vb->Release();
    ib->Release();
}

TEST_F(FrameLogTest, DrawsFromUserMemoryAreCopiedAndUnsetStreamZero) {
    IDirect3DVertexBuffer9 * vb = numberedVertices(4);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    vb->Release();
    Vertex quad[4] = {{0, 0, 0.5f, 0xFFFFFFFF, 0, 1}, {0, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                      {1, 0, 0.5f, 0xFFFFFFFF, 1, 1}};
    device->SetFVF(kFvf);
    device->BeginScene();
    // A fan of 2 triangles uses 4 vertices, so the whole quad array is copied.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    // A non-null sentinel and stride 1 prove that GetStreamSource really wrote back the empty
    // stream and zero stride.
    IDirect3DVertexBuffer9 * stream = reinterpret_cast<IDirect3DVertexBuffer9 *>(1);
    UINT offset = 0, stride = 1;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(stride, 0u);

    WORD lines[] = {3, 2, 2, 1};
    // Minimum vertex 1, 3 vertices, 2 lines from four indices: the logged stream starts at vertex
    // 1 and holds 3 vertices, and vertexOf(0) follows index 3 to quad[3], whose y is 0 and u is 1.
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 1, 3, 2, lines, D3DFMT_INDEX16, quad, sizeof(Vertex)),
              D3D_OK);
    device->EndScene();

    t::Frame const & frame = t::currentFrame();
    auto fan = frame.find("DrawPrimitiveUP");
    ASSERT_EQ(fan.size(), 1u);
    ASSERT_EQ(fan[0]->draw->streams.size(), 1u);
    EXPECT_EQ(fan[0]->draw->vertexCount, 4u);
    EXPECT_EQ(fan[0]->draw->streams[0].bytes.size(), sizeof(quad));
    EXPECT_EQ(std::memcmp(fan[0]->draw->streams[0].bytes.data(), quad, sizeof(quad)), 0);

    auto indexed = frame.find("DrawIndexedPrimitiveUP");
    ASSERT_EQ(indexed.size(), 1u);
    t::DrawData const & draw = *indexed[0]->draw;
    EXPECT_EQ(draw.indices, (std::vector<UINT>{3, 2, 2, 1}));
    EXPECT_EQ(draw.streams[0].firstVertex, 1);
    EXPECT_EQ(draw.streams[0].vertexCount(), 3u);
    Vertex last;
    std::memcpy(&last, draw.vertexOf(0), sizeof(last));
    EXPECT_EQ(last.y, 0.0f);
    EXPECT_EQ(last.u, 1.0f);
}

TEST_F(FrameLogTest, DeclarationsDrawFromEveryStreamTheyName) {
    // Position comes from stream 0 and colour from stream 1, so a draw must copy both streams and
    // the log records no FVF.
    D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                    {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                    D3DDECL_END()};
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    IDirect3DVertexBuffer9 * positions = nullptr;
    IDirect3DVertexBuffer9 * colours = nullptr;
    device->CreateVertexBuffer(6 * 12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &positions, nullptr);
    device->CreateVertexBuffer(6 * 4, 0, D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &colours, nullptr);
    DWORD * c = nullptr;
    colours->Lock(0, 0, reinterpret_cast<void **>(&c), 0);
    for (DWORD i = 0; i < 6; ++i) c[i] = 0xAA000000u + i;
    colours->Unlock();
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, positions, 0, 12);
    device->SetStreamSource(1, colours, 0, 4);
    device->BeginScene();
    // Start vertex 3, one triangle: vertices 3 to 5 of each six-vertex buffer.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
    // A stream the declaration needs is missing.
    device->SetStreamSource(1, nullptr, 0, 0);
    // Failed draws are still logged with their result, as the count of three below shows, but
    // carry no draw data.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    // Reading past the end of a buffer is refused.
    device->SetStreamSource(1, colours, 0, 4);
    // Start 4 needs vertices 4 to 6, one past the six the buffers hold.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 4, 1), D3DERR_INVALIDCALL);
    device->EndScene();

    auto draws = t::currentFrame().find("DrawPrimitive");
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_TRUE(draws[0]->draw);
    t::DrawData const & draw = *draws[0]->draw;
    EXPECT_EQ(draw.fvf, 0u);
    ASSERT_EQ(draw.streams.size(), 2u);
    ASSERT_NE(draw.stream(1), nullptr);
    EXPECT_EQ(draw.stream(1)->dwordAt(3, 0), 0xAA000003u);
    EXPECT_EQ(draw.stream(1)->dwordAt(5, 0), 0xAA000005u);
    // Vertex 6 is outside the copied range, so the lookup gives null.
    EXPECT_EQ(draw.stream(1)->vertex(6), nullptr);
    EXPECT_EQ(draws[1]->result, D3DERR_INVALIDCALL);
    EXPECT_FALSE(draws[1]->draw);

    // Stream and declaration bindings are cleared before the objects are released.
    device->SetVertexDeclaration(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetStreamSource(1, nullptr, 0, 0);
    declaration->Release();
    positions->Release();
    colours->Release();
}

// Everything from the first state change to Present belongs to one frame, with Present recorded
// last.
TEST_F(FrameLogTest, StateChangesAreRecordedInOrderAndPresentClosesTheFrame) {
    D3DMATRIX view{};
    view._11 = 3.0f;
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    RECT scissor{1, 2, 3, 4};
    device->SetScissorRect(&scissor);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // After Present the current frame starts empty and the finished one is the only entry in
    // frames().
    EXPECT_TRUE(t::currentFrame().calls.empty());
    ASSERT_EQ(t::frames().size(), 1u);
    EXPECT_EQ(t::presentedFrames(), 1u);

    std::vector<std::string> names;
    for (auto const & call : t::lastFrame().calls) names.push_back(call.call);
    EXPECT_EQ(names, (std::vector<std::string>{"SetTransform", "SetRenderState", "SetScissorRect", "Clear",
                                               "BeginScene", "EndScene", "Present"}));
    t::CallRecord const & transform = t::lastFrame().calls[0];
    EXPECT_EQ(transform.args, (std::vector<int64_t>{D3DTS_VIEW}));
    // A transform is logged with its state as the only argument and its sixteen floats in values,
    // so _11 is values[0].
    ASSERT_EQ(transform.values.size(), 16u);
    EXPECT_EQ(transform.values[0], 3.0f);
    EXPECT_EQ(t::lastFrame().calls[1].args, (std::vector<int64_t>{D3DRS_SCISSORTESTENABLE, TRUE}));
    EXPECT_EQ(t::lastFrame().calls[2].args, (std::vector<int64_t>{1, 2, 3, 4}));
    // The third logged argument of Clear holds its colour.
    EXPECT_EQ(t::lastFrame().calls[3].args[2], 0xFF000000);
    // Each record names the device it came through.
    EXPECT_EQ(t::lastFrame().calls[0].device, device);
}

TEST_F(FrameLogTest, DrawsNeedAScene) {
    IDirect3DVertexBuffer9 * vb = numberedVertices(3);
    device->SetFVF(kFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    // Outside a scene every draw is refused, as is EndScene without BeginScene.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    device->BeginScene();
    // Scenes do not nest.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    // Even inside a scene, zero primitives and a primitive type outside the defined D3DPT values
    // are refused; the valid draw after them succeeds.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // Present is refused while a scene is open.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "inside the scene";
    device->EndScene();
    // After EndScene the indexed draw is again outside a scene.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(FrameLogTest, DrawsCarryTheOpenEffectPassAndRecordingCanBeSwitchedOff) {
    auto snapshot = std::make_shared<t::EffectSnapshot>();
    snapshot->technique = "tech";
    snapshot->pass = 1;
    float alpha = 0.25f;
    t::EffectParameterValue parameter;
    parameter.name = "alpha";
    parameter.bytes.resize(sizeof(alpha));
    std::memcpy(parameter.bytes.data(), &alpha, sizeof(alpha));
    snapshot->parameters.push_back(parameter);
    // The source is asked at each draw and its snapshot is attached to that draw; setting nullptr
    // stops effect data from being attached.
    platform::d3d9::setEffectSnapshotSource([snapshot] { return snapshot; });

    Vertex tri[3] = {};
    device->SetFVF(kFvf);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);
    platform::d3d9::setEffectSnapshotSource(nullptr);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);

    auto draws = t::currentFrame().find("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_TRUE(draws[0]->draw->effect);
    EXPECT_EQ(draws[0]->draw->effect->technique, "tech");
    ASSERT_NE(draws[0]->draw->effect->find("alpha"), nullptr);
    EXPECT_EQ(draws[0]->draw->effect->find("alpha")->bytes, parameter.bytes);
    // The draw after the source was cleared carries no effect.
    EXPECT_EQ(draws[1]->draw->effect, nullptr);

    // With logging off, calls still reach the device (lighting reads back FALSE) but are not
    // recorded, and Present neither adds to frames() nor clears the current frame, while
    // presentedFrames() still counts it.
    t::setFrameLogEnabled(false);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(t::currentFrame().calls.size(), 4u);   // SetFVF, BeginScene and the two draws above
    EXPECT_TRUE(t::frames().empty());
    EXPECT_EQ(t::presentedFrames(), 1u);
    DWORD lighting = TRUE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));
}

TEST_F(FrameLogTest, CursorImageAndVisibilityAreKept) {
    IDirect3DSurface9 * image = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &image, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    image->LockRect(&locked, nullptr, 0);
    // Marks the 34th 32-bit pixel from the start of the locked bits, looked for again in the
    // cursor's own copy.
    static_cast<DWORD *>(locked.pBits)[33] = 0xFF808080;
    image->UnlockRect();
    ASSERT_EQ(device->SetCursorProperties(3, 4, image), D3D_OK);
    // A hot spot at x = 32 lies outside the 32-pixel-wide image and is refused; the refused call
    // is still logged, which is why two SetCursorProperties records are found.
    EXPECT_EQ(device->SetCursorProperties(32, 0, image), D3DERR_INVALIDCALL);
    // ShowCursor returns the previous visibility: hidden at first, then shown.
    EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
    EXPECT_EQ(device->ShowCursor(TRUE), TRUE);
    device->SetCursorPosition(100, 50, 0);
    // The image is released before the cursor is read, so the cursor state must keep its own copy
    // of the pixels.
    image->Release();

    t::CursorState cursor = t::cursorState(device);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.hotSpotX, 3u);
    EXPECT_EQ(cursor.hotSpotY, 4u);
    EXPECT_EQ(cursor.x, 100);
    ASSERT_EQ(cursor.pixels.size(), 32u * 32u);
    EXPECT_EQ(cursor.pixels[33], 0xFF808080u);
    auto set = t::currentFrame().find("SetCursorProperties");
    ASSERT_EQ(set.size(), 2u);
    // The first record carries the image bytes, 4 per pixel.
    EXPECT_EQ(set[0]->bytes.size(), 32u * 32u * 4u);
}
