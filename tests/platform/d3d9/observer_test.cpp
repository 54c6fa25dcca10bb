// The frame log watches the device as one observer among any: a second one
// attached beside it is told the same calls, changes and draws.
#include "support/device_fixture.h"
#include "d3d9/observer.h"

#include <vector>

using namespace d3dtest;
namespace d3d9 = platform::d3d9;

namespace {

struct Vertex {
    float x, y, z;
    DWORD color;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Keeps what it is told: each call or draw as its op, result and arguments.
class Recorder final : public d3d9::Observer {
public:
    struct Seen {
        t::Op op;
        HRESULT result;
        std::vector<int64_t> args;
        // Used by EXPECT_EQ on vectors of Seen, which compare element by element.
        bool operator==(Seen const & o) const { return op == o.op && result == o.result && args == o.args; }
    };
    void called(d3d9::Device &, d3d9::Call const & call) override {
        // The arguments are copied into the record, so it stays valid after the call is over.
        calls.push_back({call.op, call.result, {call.args.begin(), call.args.end()}});
    }
    void drawn(d3d9::Device &, d3d9::Draw const & draw) override {
        // Draws go into the same list as calls, with D3D_OK, so the order matches the frame log's;
        // the vertex count is kept on the side.
        calls.push_back({draw.op, D3D_OK, {draw.args.begin(), draw.args.end()}});
        drawnVertices.push_back(draw.call.vertexCount);
    }
    // Only the kind of each change is kept, not its values.
    void changed(d3d9::Device &, d3d9::StateChange const & change) override { changes.push_back(change.kind); }
    void presented(d3d9::Device &) override { ++presents; }
    void lost(d3d9::Device &) override { ++losses; }
    void reset(d3d9::Device &) override { ++resets; }

    std::vector<Seen> calls;
    std::vector<UINT> drawnVertices;
    std::vector<d3d9::StateChange::Kind> changes;
    int presents = 0, losses = 0, resets = 0;
};

class ObserverTest : public DeviceTest {
protected:
    // The recorder is attached after the base has set up the device and detached before the base
    // tears it down, in reverse order.
    void SetUp() override {
        DeviceTest::SetUp();
        d3d9::attachObserver(recorder);
    }
    void TearDown() override {
        d3d9::detachObserver(recorder);
        DeviceTest::TearDown();
    }
    // A member of the fixture, so it lives exactly as long as the test that attaches it.
    Recorder recorder;
};

}  // namespace

TEST_F(ObserverTest, ASecondObserverSeesTheCallsTheLogRecords) {
    IDirect3DVertexBuffer9 * vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), 0, kFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 2.0f;
    Vertex quad[4] = {};
    device->BeginScene();
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The refused state still comes through as a call, but it produces no change: only one Render
    // change is expected below.
    device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(5000), 1);   // refused
    device->SetFVF(kFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // Starting at vertex 3, a two-triangle strip needs vertices 3 to 6, past the buffer's 4, so
    // this draw is refused and no vertex count is recorded for it.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 3, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad, sizeof(Vertex)), D3D_OK);
    device->EndScene();

    std::vector<Recorder::Seen> logged;
    // The log's records are turned into Seen so the two lists can be compared directly.
    for (t::CallRecord const & call : t::currentFrame().calls) logged.push_back({call.op, call.result, call.args});
    EXPECT_EQ(recorder.calls, logged);
    ASSERT_EQ(recorder.calls.size(), 11u);
    // A strip of 2 triangles uses 4 vertices and a list of 1 triangle uses 3; the refused draw
    // adds nothing.
    EXPECT_EQ(recorder.drawnVertices, (std::vector<UINT>{4, 3}));
    using Kind = d3d9::StateChange::Kind;
    // Clear and the draws change no state, and the refused render state adds no change either.
    EXPECT_EQ(recorder.changes, (std::vector<Kind>{Kind::Transform, Kind::Render, Kind::VertexFormat, Kind::Stream}));

    // Its own life goes on with the log switched off.
    frameLog.reset();
    t::clearFrameLog();
    recorder.calls.clear();
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(t::currentFrame().calls.empty());
    // The log records nothing now, yet calls still reach the recorder.
    EXPECT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.presents, 1);
}

TEST_F(ObserverTest, StateBlocksBeingRecordedAreNoChangeOfTheDevice) {
    device->BeginStateBlock();
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    IDirect3DStateBlock9 * block = nullptr;
    // Only BeginStateBlock and EndStateBlock are seen: the render state set while recording is
    // neither a call nor a change.
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    EXPECT_TRUE(recorder.changes.empty());
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].op, t::Op::BeginStateBlock);
    EXPECT_EQ(recorder.calls[1].op, t::Op::EndStateBlock);
    block->Release();
}

TEST_F(ObserverTest, LossAndResetAreTold) {
    t::loseDevice(device);
    // The refused Present is not counted as a presentation.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    t::makeDeviceResettable(device);
    D3DPRESENT_PARAMETERS pp = windowedParameters();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(recorder.losses, 1);
    // One loss and one reset, matching the single loseDevice and Reset.
    EXPECT_EQ(recorder.resets, 1);
    EXPECT_EQ(recorder.presents, 0);
}
