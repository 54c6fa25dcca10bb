// With the frame log off the device allocates nothing for it: a frame of
// state changes and draws of every kind runs without one heap allocation.
#include "support/device_fixture.h"

#include "platform/d3d9/allocations.h"
#include "platform/statistics.h"

#include <cstring>

namespace {

// 16 bytes, laid out as kFvf: a float position, then a diffuse colour.
struct Vertex {
    float x, y, z;
    DWORD color;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

class FrameLogOff : public d3dtest::DeviceTest {
protected:
    // Buffers and the texture are made here, before any counting, so frame() only binds and draws.
    void SetUp() override {
        d3dtest::DeviceTest::SetUp();
        ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), 0, kFvf, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
        ASSERT_EQ(device->CreateIndexBuffer(6 * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr),
                  D3D_OK);
        void * data = nullptr;
        indices->Lock(0, 0, &data, 0);
        std::memcpy(data, quadIndices, sizeof(quadIndices));
        indices->Unlock();
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    }
    // Unbinds everything first so that nothing stays bound to the objects being released.
    void TearDown() override {
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetTexture(0, nullptr);
        vertices->Release();
        indices->Release();
        texture->Release();
        d3dtest::DeviceTest::TearDown();
    }

    // Ten passes of four draws, one of each kind, so each frame has 40 draws. Stream 0 and the
    // indices are rebound on every pass because the user-memory draws unset stream 0, as the frame
    // log tests check.
    void frame() {
        Vertex quad[4] = {};
        D3DMATRIX world{};
        world._11 = world._22 = world._33 = world._44 = 1.0f;
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        for (int i = 0; i < 10; ++i) {
            // A new world translation and alternating alpha blending give each pass real state
            // changes.
            world._41 = static_cast<float>(i);
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, i % 2);
            device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            device->SetTexture(0, texture);
            device->SetFVF(kFvf);
            device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
            device->SetIndices(indices);
            ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
            ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, quadIndices, D3DFMT_INDEX16, quad,
                                                     sizeof(Vertex)),
                      D3D_OK);
        }
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // Present closes the frame that the draw statistics count.
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }

    // Difference of the process's allocation counter across one frame().
    size_t allocationsOfAFrame() {
        size_t before = d3dtest::allocationsSoFar();
        frame();
        return d3dtest::allocationsSoFar() - before;
    }

    // Two triangles over the quad's four vertices.
    static constexpr WORD quadIndices[6] = {0, 1, 2, 2, 1, 3};
    IDirect3DVertexBuffer9 * vertices = nullptr;
    IDirect3DIndexBuffer9 * indices = nullptr;
    IDirect3DTexture9 * texture = nullptr;
};

}  // namespace

namespace t = d3dtest::t;

TEST_F(FrameLogOff, AFrameAllocatesNothing) {
    // Turns the fixture's frame log off.
    frameLog.reset();
    frame();   // the first frame makes the device's own entries (the world transform)
    EXPECT_EQ(allocationsOfAFrame(), 0u);
    // Nothing was recorded while the log was off, and no frame was closed into the kept list.
    EXPECT_TRUE(t::currentFrame().calls.empty());
    EXPECT_TRUE(t::frames().empty());

    // The same frame recorded allocates: the count sees the log's copies.
    t::ScopedFrameLog on;
    // More than one allocation per draw on average.
    EXPECT_GT(allocationsOfAFrame(), 40u);
    EXPECT_EQ(t::lastFrame().draws().size(), 40u);
}

TEST_F(FrameLogOff, DrawStatisticsCountWhatTheLogWouldRecord) {
    namespace stats = platform::statistics;
    frameLog.reset();
    // The counts are the process's: close whatever frame an earlier test left open.
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    frame();
    // frame() ended with Present, so its 40 draws moved to the last-frame count and the new frame
    // starts at 0.
    EXPECT_EQ(stats::drawCallsLastFrame(), 40u);
    EXPECT_EQ(stats::drawCallsThisFrame(), 0u);

    // A refused draw does not count; Present closes the count.
    Vertex quad[4] = {};
    // No scene is open, so the draw is refused and not counted.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(stats::drawCallsThisFrame(), 1u);
    // The last-frame count changes only at Present.
    EXPECT_EQ(stats::drawCallsLastFrame(), 40u);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(stats::drawCallsLastFrame(), 1u);
    EXPECT_EQ(stats::drawCallsThisFrame(), 0u);

    // With the log on, they agree with it.
    t::ScopedFrameLog on;
    frame();
    // Both see the same 40 draws.
    EXPECT_EQ(stats::drawCallsLastFrame(), t::lastFrame().draws().size());
}
