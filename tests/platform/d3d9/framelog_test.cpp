/*
 * Tests the frame log the d3d9 device keeps. Each call is recorded in order into the current
 * frame, Present closes that frame into a ring of kept frames, and each draw's record carries
 * copies of the vertices, indices, elements, effect pass and device state it was drawn with.
 * FrameLogTest adds helpers that build a numbered vertex buffer and a 16-bit index buffer; tests
 * bind them, draw inside BeginScene and EndScene, then read the records back through
 * t::currentFrame, t::lastFrame and t::frames. Later tests cover the byte budget, the ring's
 * length, switching recording on and off, cursor state and which calls can be made to fail.
 */
#include "support/device_fixture.h"
#include "d3d9/hooks.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace d3dtest;

namespace {

// 24 bytes laid out as kFvf: position at 0, colour at 12, texture coordinates at 16.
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
        // Vertex i gets x = i and colour 0xFF000000 | i, so vertex 13's colour reads 0xFF00000D.
        // The caller releases the buffer.
        for (UINT i = 0; i < count; ++i) v[i] = {static_cast<float>(i), 0.0f, 0.5f, 0xFF000000u | i, 0.0f, 1.0f};
        vb->Unlock();
        return vb;
    }

    // A managed 16-bit index buffer holding values; the caller releases it.
    IDirect3DIndexBuffer9 * indices(std::vector<WORD> const & values) {
        IDirect3DIndexBuffer9 * ib = nullptr;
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
    // Base vertex 10, MinVertexIndex 0, four vertices, start index 6, two triangles: indices 0, 1,
    // 2, 2, 1, 3 address vertices 10 to 13, and the leading 9s are never read.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 10, 0, 4, 6, 2), D3D_OK);
    device->EndScene();

    auto draws = t::currentFrame().find(t::Op::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    t::CallRecord const & call = *draws[0];
    // Arguments are recorded as passed, in call order.
    EXPECT_EQ(call.args, (std::vector<int64_t>{D3DPT_TRIANGLELIST, 10, 0, 4, 6, 2}));
    ASSERT_TRUE(call.draw);
    t::DrawData const & draw = *call.draw;
    EXPECT_EQ(draw.fvf, kFvf);
    // The FVF is expanded into three elements; the texture coordinate follows the 12-byte position
    // and 4-byte colour, at offset 16.
    ASSERT_EQ(draw.elements.size(), 3u);
    EXPECT_EQ(draw.elements[2].Usage, D3DDECLUSAGE_TEXCOORD);
    EXPECT_EQ(draw.elements[2].Offset, 16);
    // Only the six indices the draw used, not all twelve in the buffer.
    EXPECT_EQ(draw.indices, (std::vector<UINT>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(draw.indexFormat, D3DFMT_INDEX16);
    ASSERT_EQ(draw.streams.size(), 1u);
    // Only vertices 10 to 13 are copied, and the stream remembers that its copy starts at vertex
    // 10.
    EXPECT_EQ(draw.streams[0].vertexCount(), 4u);
    EXPECT_EQ(draw.streams[0].firstVertex, 10);
    std::vector<float> xs;
    // vertexOf(n) follows the n-th recorded index through the base vertex, so 0, 1, 2, 2, 1, 3
    // become 10, 11, 12, 12, 11, 13.
    for (UINT n = 0; n < draw.vertexCount; ++n) {
        Vertex v;
        std::memcpy(&v, draw.vertexOf(n), sizeof(v));
        xs.push_back(v.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{10, 11, 12, 12, 11, 13}));
    // Byte 12 of vertex 13 is its colour.
    EXPECT_EQ(draw.streams[0].dwordAt(13, 12), 0xFF00000Du);
    EXPECT_EQ(draw.renderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    // No effect snapshot source is set in this test.
    EXPECT_EQ(draw.effect, nullptr);

    // The copy is taken at draw time: later writes do not change the log.
    Vertex * v = nullptr;
    vb->Lock(0, 0, reinterpret_cast<void **>(&v), 0);
    v[10].x = 99.0f;
    vb->Unlock();
    // Reads the record's own copy, which still says 10.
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
    // A fan of two triangles reads four vertices: the whole 96-byte quad.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    // Preset to non-null and non-zero values, so the checks show that GetStreamSource wrote null
    // and 0.
    IDirect3DVertexBuffer9 * stream = reinterpret_cast<IDirect3DVertexBuffer9 *>(1);
    UINT offset = 0, stride = 1;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(stride, 0u);

    WORD lines[] = {3, 2, 2, 1};
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 1, 3, 2, lines, D3DFMT_INDEX16, quad, sizeof(Vertex)),
              D3D_OK);
    device->EndScene();

    t::Frame const & frame = t::currentFrame();
    auto fan = frame.find(t::Op::DrawPrimitiveUP);
    ASSERT_EQ(fan.size(), 1u);
    ASSERT_EQ(fan[0]->draw->streams.size(), 1u);
    EXPECT_EQ(fan[0]->draw->vertexCount, 4u);
    EXPECT_EQ(fan[0]->draw->streams[0].bytes.size(), sizeof(quad));
    EXPECT_EQ(std::memcmp(fan[0]->draw->streams[0].bytes.data(), quad, sizeof(quad)), 0);

    auto indexed = frame.find(t::Op::DrawIndexedPrimitiveUP);
    ASSERT_EQ(indexed.size(), 1u);
    t::DrawData const & draw = *indexed[0]->draw;
    EXPECT_EQ(draw.indices, (std::vector<UINT>{3, 2, 2, 1}));
    EXPECT_EQ(draw.streams[0].firstVertex, 1);
    EXPECT_EQ(draw.streams[0].vertexCount(), 3u);
    Vertex last;
    // The first index is 3, so this is quad[3], with y 0 and u 1.
    std::memcpy(&last, draw.vertexOf(0), sizeof(last));
    EXPECT_EQ(last.y, 0.0f);
    EXPECT_EQ(last.u, 1.0f);
}

TEST_F(FrameLogTest, DeclarationsDrawFromEveryStreamTheyName) {
    D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                    {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                    D3DDECL_END()};
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    IDirect3DVertexBuffer9 * positions = nullptr;
    IDirect3DVertexBuffer9 * colours = nullptr;
    // Six 12-byte positions and six 4-byte colours.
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
    // Start vertex 3, one triangle: vertices 3 to 5 of both streams.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
    // A stream the declaration needs is missing.
    device->SetStreamSource(1, nullptr, 0, 0);
    // Stream 1 is unbound while the declaration reads it.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    // Reading past the end of a buffer is refused.
    device->SetStreamSource(1, colours, 0, 4);
    // Vertices 4 to 6 need a seventh vertex, which neither six-vertex buffer has.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 4, 1), D3DERR_INVALIDCALL);
    device->EndScene();

    auto draws = t::currentFrame().find(t::Op::DrawPrimitive);
    // Refused draws are recorded too, with their result but without draw data.
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_TRUE(draws[0]->draw);
    t::DrawData const & draw = *draws[0]->draw;
    // A draw through a declaration records an FVF of 0.
    EXPECT_EQ(draw.fvf, 0u);
    ASSERT_EQ(draw.streams.size(), 2u);
    ASSERT_NE(draw.stream(1), nullptr);
    EXPECT_EQ(draw.stream(1)->dwordAt(3, 0), 0xAA000003u);
    EXPECT_EQ(draw.stream(1)->dwordAt(5, 0), 0xAA000005u);
    // Vertex 6 was never read, so the copy has nothing for it.
    EXPECT_EQ(draw.stream(1)->vertex(6), nullptr);
    EXPECT_EQ(draws[1]->result, D3DERR_INVALIDCALL);
    EXPECT_FALSE(draws[1]->draw);

    device->SetVertexDeclaration(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetStreamSource(1, nullptr, 0, 0);
    declaration->Release();
    positions->Release();
    colours->Release();
}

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
    // Present moved every call, itself last, into the kept frames and left an empty current frame.
    EXPECT_TRUE(t::currentFrame().calls.empty());
    ASSERT_EQ(t::frames().size(), 1u);
    EXPECT_EQ(t::presentedFrames(), 1u);

    std::vector<t::Op> ops;
    for (auto const & call : t::lastFrame().calls) ops.push_back(call.op);
    EXPECT_EQ(ops, (std::vector<t::Op>{t::Op::SetTransform, t::Op::SetRenderState, t::Op::SetScissorRect, t::Op::Clear,
                                       t::Op::BeginScene, t::Op::EndScene, t::Op::Present}));
    t::CallRecord const & transform = t::lastFrame().calls[0];
    EXPECT_EQ(transform.args, (std::vector<int64_t>{D3DTS_VIEW}));
    // A transform is recorded as its state type plus the matrix's 16 floats.
    ASSERT_EQ(transform.values.size(), 16u);
    EXPECT_EQ(transform.values[0], 3.0f);
    EXPECT_EQ(t::lastFrame().calls[1].args, (std::vector<int64_t>{D3DRS_SCISSORTESTENABLE, TRUE}));
    // The scissor rectangle as left, top, right, bottom.
    EXPECT_EQ(t::lastFrame().calls[2].args, (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(t::lastFrame().calls[3].args[2], 0xFF000000);
    // Each record keeps the device that made the call.
    EXPECT_EQ(t::lastFrame().calls[0].device, device);
}

TEST_F(FrameLogTest, DrawsNeedAScene) {
    IDirect3DVertexBuffer9 * vb = numberedVertices(3);
    device->SetFVF(kFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    // No scene is open yet.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    device->BeginScene();
    // Scenes do not nest.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    // Zero primitives is refused even inside a scene.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
    // 9 is not a primitive type.
    EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "inside the scene";
    device->EndScene();
    // The scene is closed again, and no index buffer has been set.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(FrameLogTest, DrawsCarryTheOpenEffectPassAndRecordingCanBeSwitchedOff) {
    // The source installed below returns this shared snapshot; each draw asks the source and
    // attaches what it returns.
    auto snapshot = std::make_shared<t::EffectSnapshot>();
    snapshot->technique = "tech";
    snapshot->pass = 1;
    float alpha = 0.25f;
    t::EffectParameterValue parameter;
    parameter.name = "alpha";
    parameter.bytes.resize(sizeof(alpha));
    std::memcpy(parameter.bytes.data(), &alpha, sizeof(alpha));
    snapshot->parameters.push_back(parameter);
    platform::d3d9::setEffectSnapshotSource([snapshot] { return snapshot; });

    Vertex tri[3] = {};
    device->SetFVF(kFvf);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);
    // With no source, later draws carry no effect.
    platform::d3d9::setEffectSnapshotSource(nullptr);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);

    auto draws = t::currentFrame().find(t::Op::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_TRUE(draws[0]->draw->effect);
    EXPECT_EQ(draws[0]->draw->effect->technique, "tech");
    ASSERT_NE(draws[0]->draw->effect->find("alpha"), nullptr);
    EXPECT_EQ(draws[0]->draw->effect->find("alpha")->bytes, parameter.bytes);
    EXPECT_EQ(draws[1]->draw->effect, nullptr);

    // Turns recording off; later calls are still applied but no longer logged.
    frameLog.reset();
    EXPECT_FALSE(t::frameLogEnabled());
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(t::currentFrame().calls.size(), 4u);   // SetFVF, BeginScene and the two draws above
    // With recording off, Present neither closes the current frame nor adds a kept one, yet it is
    // still counted.
    EXPECT_TRUE(t::frames().empty());
    EXPECT_EQ(t::presentedFrames(), 1u);
    DWORD lighting = TRUE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    // The unrecorded SetRenderState still took effect.
    EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));
}

TEST_F(FrameLogTest, CursorImageAndVisibilityAreKept) {
    IDirect3DSurface9 * image = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &image, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    image->LockRect(&locked, nullptr, 0);
    static_cast<DWORD *>(locked.pBits)[33] = 0xFF808080;
    image->UnlockRect();
    ASSERT_EQ(device->SetCursorProperties(3, 4, image), D3D_OK);
    // A hot spot at x 32 lies outside the 32-pixel-wide image and is refused.
    EXPECT_EQ(device->SetCursorProperties(32, 0, image), D3DERR_INVALIDCALL);
    // ShowCursor returns the previous visibility: hidden at first, then shown.
    EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
    EXPECT_EQ(device->ShowCursor(TRUE), TRUE);
    device->SetCursorPosition(100, 50, 0);
    // Released before the checks, so the cursor state must hold its own copy of the pixels.
    image->Release();

    t::CursorState cursor = t::cursorState(device);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.hotSpotX, 3u);
    EXPECT_EQ(cursor.hotSpotY, 4u);
    EXPECT_EQ(cursor.x, 100);
    ASSERT_EQ(cursor.pixels.size(), 32u * 32u);
    EXPECT_EQ(cursor.pixels[33], 0xFF808080u);
    auto set = t::currentFrame().find(t::Op::SetCursorProperties);
    // The refused call is recorded too; the accepted one carries a copy of the 32 by 32 image at 4
    // bytes per pixel.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0]->bytes.size(), 32u * 32u * 4u);
}

TEST_F(FrameLogTest, EachDrawAnswersForTheStateItWasDrawnWith) {
    IDirect3DTexture9 * grass = nullptr;
    IDirect3DTexture9 * rock = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &grass, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &rock, nullptr), D3D_OK);
    // A vs_2_0 version token followed by the end token: a shader with no instructions.
    DWORD const tokens[] = {D3DVS_VERSION(2, 0), 0x0000FFFF};
    IDirect3DVertexShader9 * shader = nullptr;
    ASSERT_EQ(device->CreateVertexShader(tokens, &shader), D3D_OK);
    Vertex tri[3] = {};
    auto drawTriangle = [&] { ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK); };

    // Set before the frame's first draw: part of the state the frame starts from.
    device->SetFVF(kFvf);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetTexture(0, grass);
    device->BeginScene();
    drawTriangle();
    IDirect3DStateBlock9 * firstState = nullptr;
    // Captures every state as it was at the first draw, for Apply to put back below.
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &firstState), D3D_OK);

    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, rock);
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    world._41 = 5.0f;
    device->SetTransform(D3DTS_WORLD, &world);
    // World times itself: the identity part stays and the translation doubles from 5 to 10.
    device->MultiplyTransform(D3DTS_WORLD, &world);
    RECT scissor{10, 20, 30, 40};
    device->SetScissorRect(&scissor);
    device->SetVertexShader(shader);
    drawTriangle();

    // A state block applied in between puts the first draw's state back.
    ASSERT_EQ(firstState->Apply(), D3D_OK);
    drawTriangle();
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // The next frame starts from where the last one ended.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    drawTriangle();
    device->EndScene();

    auto earlier = t::lastFrame().draws();
    auto later = t::currentFrame().draws();
    ASSERT_EQ(earlier.size(), 3u);
    ASSERT_EQ(later.size(), 1u);
    t::DrawData const & first = *earlier[0];
    t::DrawData const & second = *earlier[1];
    // The first draw, the draw after Apply and the next frame's draw must all show the state set
    // before the first draw, with device defaults for everything that was never set.
    for (t::DrawData const * restored : {earlier[0], earlier[2], later[0]}) {
        EXPECT_EQ(restored->renderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_FALSE));
        EXPECT_EQ(restored->texture(0), grass);
        EXPECT_EQ(restored->textureStageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
        EXPECT_EQ(restored->samplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
        EXPECT_EQ(restored->transform(D3DTS_WORLD)._41, 0.0f);
        EXPECT_EQ(restored->scissorRect().right, 320);
        EXPECT_EQ(restored->vertexShader(), nullptr);
    }
    EXPECT_EQ(second.renderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    EXPECT_EQ(second.texture(0), rock);
    EXPECT_EQ(second.textureStageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(second.samplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_EQ(second.transform(D3DTS_WORLD)._41, 10.0f);   // set, then multiplied by itself
    EXPECT_EQ(second.transform(D3DTS_VIEW)._11, 1.0f);   // never set: the identity
    EXPECT_EQ(second.scissorRect().left, 10);
    EXPECT_EQ(second.vertexShader(), shader);
    // CULLMODE was never set in the first frame, so the first draw reports the default
    // counterclockwise culling.
    EXPECT_EQ(first.renderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(later[0]->renderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    // An unknown render state and an out-of-range texture stage answer 0 and null rather than
    // failing.
    EXPECT_EQ(first.renderState(static_cast<D3DRENDERSTATETYPE>(4000)), 0u);
    EXPECT_EQ(first.texture(99), nullptr);

    device->SetTexture(0, nullptr);
    firstState->Release();
    grass->Release();
    rock->Release();
    shader->Release();
}

TEST_F(FrameLogTest, TheBudgetDropsTheOldestFramesFirst) {
    Vertex tri[3] = {};
    auto frameOfDraws = [&](int draws) {
        device->SetFVF(kFvf);
        device->BeginScene();
        for (int i = 0; i < draws; ++i) device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex));
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    };
    frameOfDraws(10);
    // One frame of ten small draws; the log counts more than the copied vertices, so the frame is
    // larger than ten copies of tri.
    size_t const frameBytes = t::lastFrame().bytes;
    ASSERT_GT(frameBytes, 10 * sizeof(tri));
    EXPECT_EQ(t::frameLogBytes(), frameBytes);

    // Room for three and a half frames. The six new frames are numbered 2 to 7, and the oldest go
    // first until only 5, 6 and 7 are left, exactly three frames' bytes.
    t::setFrameLogBudget(frameBytes * 3 + frameBytes / 2);
    for (int i = 0; i < 6; ++i) frameOfDraws(10);
    ASSERT_EQ(t::frames().size(), 3u);
    EXPECT_EQ(t::frames().front().number, 5u);
    EXPECT_EQ(t::frames().back().number, 7u);
    EXPECT_EQ(t::frameLogBytes(), 3 * frameBytes);

    // A smaller budget takes effect at once.
    t::setFrameLogBudget(frameBytes + 1);
    // Trimmed to the newest frame, number 7, as soon as the budget shrank.
    ASSERT_EQ(t::frames().size(), 1u);
    EXPECT_EQ(t::lastFrame().number, 7u);

    // A frame that outgrows the budget on its own keeps its first calls.
    device->BeginScene();
    // BeginScene plus 20 draws is 21 calls. Once frame 7 is dropped there is nothing older left to
    // drop, so the current frame keeps its earliest calls and counts the rest as dropped.
    for (int i = 0; i < 20; ++i) device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex));
    EXPECT_TRUE(t::frames().empty());
    t::Frame const & big = t::currentFrame();
    EXPECT_GT(big.droppedCalls, 0u);
    EXPECT_EQ(big.calls.size() + big.droppedCalls, 21u);
    EXPECT_EQ(big.calls.front().op, t::Op::BeginScene);
    EXPECT_LE(t::frameLogBytes(), t::frameLogBudget());
    device->EndScene();
}

TEST_F(FrameLogTest, TheRingKeepsTheLatestFrames) {
    // Each Present closes one frame and frames are numbered from 1, so after kKeptFrames + 10
    // frames the ten oldest are gone and the ring starts at frame 11.
    for (size_t i = 0; i < t::kKeptFrames + 10; ++i) device->Present(nullptr, nullptr, nullptr, nullptr);
    t::FrameList kept = t::frames();
    ASSERT_EQ(kept.size(), t::kKeptFrames);
    UINT64 expected = 11;
    for (t::Frame const & frame : kept) {
        ASSERT_EQ(frame.number, expected++);
        // Only Present was called, so each kept frame holds just that call.
        ASSERT_EQ(frame.find(t::Op::Present).size(), 1u);
    }
    t::clearFrameLog();
    EXPECT_TRUE(t::frames().empty());
    EXPECT_EQ(t::frameLogBytes(), 0u);
}

TEST_F(FrameLogTest, OffUnlessAScopeTheSwitchOrTheEnvironmentTurnsItOn) {
    frameLog.reset();
    EXPECT_FALSE(t::frameLogEnabled());
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The log is off, so the call goes unrecorded.
    EXPECT_TRUE(t::currentFrame().calls.empty());
    {
        // Recording is on only for this scope: the one call inside is recorded, and the switch
        // goes back off when the scope ends.
        t::ScopedFrameLog scope;
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
    }
    EXPECT_FALSE(t::frameLogEnabled());
    EXPECT_EQ(t::currentFrame().count(t::Op::SetRenderState), 1u);

    t::setFrameLogEnabled(true);
    EXPECT_TRUE(t::frameLogEnabled());
    // resetAll sets the switch back to its default, which PLATFORM_FRAME_LOG decides: 1 turns it
    // on, while 0 or no variable leaves it off.
    t::resetAll();
    EXPECT_FALSE(t::frameLogEnabled());
    ::setenv("PLATFORM_FRAME_LOG", "1", 1);
    t::resetAll();
    EXPECT_TRUE(t::frameLogEnabled());
    ::setenv("PLATFORM_FRAME_LOG", "0", 1);
    t::resetAll();
    EXPECT_FALSE(t::frameLogEnabled());
    ::unsetenv("PLATFORM_FRAME_LOG");
}

TEST_F(FrameLogTest, OnlyCreationsAndTheDeviceStatusCallsCanBeMadeToFail) {
    // Failure injection refuses a state setter with invalid_argument; Present is accepted, and the
    // next Present returns the injected E_FAIL.
    EXPECT_THROW(t::failCall(t::Op::SetRenderState, E_FAIL), std::invalid_argument);
    EXPECT_NO_THROW(t::failCall(t::Op::Present, E_FAIL));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_STREQ(t::opName(t::Op::DrawIndexedPrimitiveUP), "DrawIndexedPrimitiveUP");
    EXPECT_TRUE(t::isDraw(t::Op::DrawPrimitiveUP));
    // DrawText is an op but not a draw.
    EXPECT_FALSE(t::isDraw(t::Op::DrawText));
}
