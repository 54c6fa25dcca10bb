// Billboards: buffers, quad building for every kind, slots and buckets, the
// ring of the dynamic vertex buffer, and device loss.
#include "scene_fixture.h"

#include "engine/scene/Billboarder.h"

#include <stdexcept>

namespace {

using scenetest::SceneTest;
namespace t = platform::testing::d3d9;

using Vertex = scenetest::QuadVertex;
using scenetest::vertexOf;

// Builds a fresh CBillboarder per test over the fixture's device and camera and the interpolation
// field; the board reads that field when it draws, so tests may change it after construction.
class BillboardTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Both textures are written under tex/ but are looked up by file name alone, through the a
        // and b ids below.
        for (char const * name : {"tex/a.dds", "tex/b.dds"}) writeTexture(name, 2, 2);
        // The board is made once the textures exist and before the log is cleared, so whatever its
        // construction sends to the device is not counted by draws().
        board.reset(new CBillboarder(*context, camera, interpolation));
        t::clearFrameLog();
    }
    void TearDown() override {
        // The board is destroyed before SceneTest::TearDown runs, so nothing of it outlives the
        // base fixture's cleanup.
        board.reset();
        // Turns off the discard fill that the ring test switches on, so it cannot carry over into
        // a later test.
        t::setDiscardFill(false);
        SceneTest::TearDown();
    }

    // Reads the float "marker" of a loaded effect. Each effect file carries its own marker, so
    // matching a draw's marker against this value tells which effect drew it.
    float marker(std::string const & name) {
        float value = -1;
        effect(name)->GetFloat("marker", &value);
        return value;
    }

    float interpolation = 1.0f;
    std::unique_ptr<CBillboarder> board;
    CResourceId const a{std::string("a.dds")};
    CResourceId const b{std::string("b.dds")};
};

TEST_F(BillboardTest, BuffersAndTheQuadIndexPattern) {
    // One quad, so the single draw covers exactly 4 vertices and 2 triangles, starting at index 0.
    board->putWorldBill(a, 0xffffffffu, D3DXVECTOR3(0, 0, 5), 1, 1, false, false);
    board->renderBillboards();
    IDirect3DIndexBuffer9 * indices = scenetest::boundIndexBuffer();
    IDirect3DVertexBuffer9 * vertices = scenetest::boundVertexBuffer();
    ASSERT_NE(indices, nullptr);
    ASSERT_NE(vertices, nullptr);
    D3DINDEXBUFFER_DESC indexDesc;
    indices->GetDesc(&indexDesc);
    // 97152 bytes of 16-bit indices are 48576 indices. At six per quad that is 8096 quads, the
    // slot capacity that FullSlotDropsFurtherRecords checks.
    EXPECT_EQ(indexDesc.Size, 97152u);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(indexDesc.Pool, D3DPOOL_MANAGED);
    D3DVERTEXBUFFER_DESC vertexDesc;
    vertices->GetDesc(&vertexDesc);
    // 777216 bytes at the 24-byte stride checked below are 32384 vertices, four for each of the
    // 8096 quads. This is the default-pool buffer that device loss has to free.
    EXPECT_EQ(vertexDesc.Size, 777216u);
    EXPECT_EQ(vertexDesc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(vertexDesc.Usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
    EXPECT_EQ(vertexDesc.FVF, 0x142u);

    WORD * index = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, reinterpret_cast<void **>(&index), D3DLOCK_READONLY), D3D_OK);
    // Quad k uses vertices 4k to 4k+3 as the triangles (4k, 4k+1, 4k+2) and (4k, 4k+2, 4k+3); quad
    // 1 therefore gives 4, 5, 6, 4, 6, 7.
    WORD const quad1[6] = {4, 5, 6, 4, 6, 7};
    EXPECT_TRUE(std::equal(quad1, quad1 + 6, index + 6));
    // The last quad, 8095, starts at 4 * 8095 = 32380, so the pattern fills the index buffer to
    // its end.
    WORD const last[6] = {32380, 32381, 32382, 32380, 32382, 32383};
    EXPECT_TRUE(std::equal(last, last + 6, index + 6 * 8095));
    indices->Unlock();

    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->fvf, 0x142u);
    EXPECT_EQ(drawn[0]->stream(0)->stride, 24u);
    // No vertex shader is bound; the effect's mWorldViewProj is the plain view-projection, because
    // the corners are written in world space.
    EXPECT_EQ(drawn[0]->vertexShader(), nullptr);
    EXPECT_EQ(drawn[0]->primitiveCount, 2u);
    EXPECT_EQ(drawn[0]->numVertices, 4u);
    EXPECT_EQ(drawn[0]->startIndex, 0u);
    EXPECT_EQ(scenetest::floatParameter(*drawn[0], "marker"), marker("Billboard.fx"));
    EXPECT_EQ(scenetest::pointerParameter(*drawn[0], "texBase"), texture("a.dds"));
    scenetest::expectMatrixNear(scenetest::matrixParameter(*drawn[0], "mWorldViewProj"),
                                camera.getViewProjectionMatrix());
}

TEST_F(BillboardTest, WorldQuadFacesTheCamera) {
    // The camera turned a quarter about y: its right axis is world -z.
    D3DXMATRIX turned;
    // D3DXMatrixRotationY by pi/2 puts (cos, 0, -sin) = (0, 0, -1) in the first row, which is the
    // camera's right axis.
    D3DXMatrixRotationY(&turned, D3DX_PI / 2);
    turned._41 = 100;   // the camera's position does not enter the quad
    camera.setCameraMatrix(turned);
    // Centre (1, 2, 3) with width 2 and height 4 gives half extents of 1 along right and 2 along
    // up. The top-left corner is then (1, 2, 3) - 1 * (0, 0, -1) + 2 * (0, 1, 0) = (1, 4, 4).
    board->putWorldBill(a, 0x80402010u, D3DXVECTOR3(1, 2, 3), 2, 4, false, false);
    board->renderBillboards();
    ASSERT_EQ(draws().size(), 1u);
    t::DrawData const & draw = *draws()[0];
    struct Corner {
        D3DXVECTOR3 position;
        float u, v;
    } const corners[4] = {{{1, 4, 4}, 0, 0}, {{1, 4, 2}, 1, 0}, {{1, 0, 2}, 1, 1}, {{1, 0, 4}, 0, 1}};
    // Corners run top-left, top-right, bottom-right, bottom-left with texture coordinates (0,0),
    // (1,0), (1,1), (0,1), and each carries the given colour unchanged.
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Vertex const v = vertexOf(draw, i);
        scenetest::expectNear(D3DXVECTOR3(v.x, v.y, v.z), corners[i].position);
        EXPECT_EQ(v.u, corners[i].u);
        EXPECT_EQ(v.v, corners[i].v);
        EXPECT_EQ(v.colour, 0x80402010u);
    }
}

TEST_F(BillboardTest, World2QuadsMoveBetweenTicksOnlyInTheInterpolatedBucket) {
    // Set before rendering. With the second position at the origin, the persistent quad sits at
    // 0.25 of the first position: x = 8 * 0.25 = 2.
    interpolation = 0.25f;
    board->putWorld2Bill(a, 0, D3DXVECTOR3(8, 0, 0), D3DXVECTOR3(0, 0, 0), 2, 2, false, false);
    // The seventh argument true puts this quad in the one-frame bucket. It is drawn at the first
    // position without interpolation and is gone by the next render.
    board->putWorld2Bill(b, 0, D3DXVECTOR3(8, 0, 0), D3DXVECTOR3(0, 0, 0), 2, 2, true, false);
    board->renderBillboards();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    // The centre of a quad is the midpoint of its opposite corners 0 and 2.
    auto centre = [](t::DrawData const & draw) {
        Vertex const first = vertexOf(draw, 0), third = vertexOf(draw, 2);
        return D3DXVECTOR3((first.x + third.x) / 2, (first.y + third.y) / 2, (first.z + third.z) / 2);
    };
    scenetest::expectNear(centre(*drawn[0]), D3DXVECTOR3(2, 0, 0));
    scenetest::expectNear(centre(*drawn[1]), D3DXVECTOR3(8, 0, 0));
    // Read at draw time: a later factor moves the kept quad.
    interpolation = 0.5f;
    t::clearFrameLog();
    // Only the persistent quad is left, and at factor 0.5 it sits at x = 8 * 0.5 = 4.
    board->renderBillboards();
    ASSERT_EQ(draws().size(), 1u);
    scenetest::expectNear(centre(*draws()[0]), D3DXVECTOR3(4, 0, 0));
}

TEST_F(BillboardTest, ScreenQuadCoversTheView) {
    // The camera is moved off the origin to show that screen quads are placed in world space so
    // that they project back onto the given rectangle wherever the camera is.
    placeCamera(D3DXVECTOR3(3, 4, 5));
    // Left -1, top -1, right 1, bottom 1 in screen coordinates whose y grows downwards, so top -1
    // lands at clip y +1 and the quad spans the whole view.
    board->putScreenBill(a, 0, -1, -1, 1, 1, true, false);
    board->renderBillboards();
    ASSERT_EQ(draws().size(), 1u);
    // Corners in the order (left, top), (right, top), (right, bottom), (left, bottom).
    float const expectedX[4] = {-1, 1, 1, -1};
    float const expectedY[4] = {1, 1, -1, -1};   // screen y runs downwards
    // Each corner is projected with the camera's view-projection and divided by w, then compared
    // in normalised device coordinates.
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Vertex const v = vertexOf(*draws()[0], i);
        D3DXVECTOR3 const world(v.x, v.y, v.z);
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &world, &camera.getViewProjectionMatrix());
        EXPECT_NEAR(clip.x / clip.w, expectedX[i], 1e-3f);
        EXPECT_NEAR(clip.y / clip.w, expectedY[i], 1e-3f);
        // Just beyond the near plane.
        EXPECT_GT(clip.z / clip.w, 0.0f);
        EXPECT_LT(clip.z / clip.w, 0.01f);
    }
}

TEST_F(BillboardTest, SlotsAreKeyedByDepthTestThenTexture) {
    // Four records make three slots: (depth test off, a) with two quads, (off, b) with one, and
    // (on, a) with one. Draws follow the key order, depth flag first and then texture name, not
    // the order of the calls.
    board->putWorldBill(b, 0, D3DXVECTOR3(0, 0, 0), 1, 1, false, false);
    board->putWorldBill(a, 0, D3DXVECTOR3(0, 0, 0), 1, 1, false, true);
    board->putWorldBill(a, 0, D3DXVECTOR3(0, 0, 0), 1, 1, false, false);
    board->putWorldBill(a, 0, D3DXVECTOR3(0, 0, 0), 1, 1, false, false);
    board->renderBillboards();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 3u);
    struct Expected {
        char const * texture;
        int zTest;
        UINT quads;
        INT base;
    } const expected[3] = {{"a.dds", 0, 2, 0}, {"b.dds", 0, 1, 8}, {"a.dds", 1, 1, 12}};
    // Bases step by four vertices per quad: the a/off slot ends at 2 * 4 = 8, and b/off ends at 8
    // + 4 = 12.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scenetest::pointerParameter(*drawn[i], "texBase"), texture(expected[i].texture));
        EXPECT_EQ(scenetest::intParameter(*drawn[i], "zTest"), expected[i].zTest);
        // The effect's pass turns the flag into the depth test.
        EXPECT_EQ(drawn[i]->renderState(D3DRS_ZENABLE), static_cast<DWORD>(expected[i].zTest));
        EXPECT_EQ(drawn[i]->primitiveCount, 2 * expected[i].quads);
        // The ring cursor: each slot after the previous one.
        EXPECT_EQ(drawn[i]->baseVertexIndex, expected[i].base);
    }
    // The restore pass puts the depth test back.
    DWORD zEnable = 0;
    device->GetRenderState(D3DRS_ZENABLE, &zEnable);
    EXPECT_EQ(zEnable, static_cast<DWORD>(D3DZB_TRUE));
}

TEST_F(BillboardTest, RingAppendsWithoutOverwritingAndRestartsWhenFull) {
    t::setDiscardFill(true);   // discarded vertices show as 0xCD
    // 8000 quads fill 32000 of 32384 vertices.
    for (int i = 0; i < 8000; ++i) board->putWorldBill(a, 1, D3DXVECTOR3(0, 0, 0), 1, 1, true, false);
    // 95 quads are 380 vertices, and 32000 + 380 = 32380 stays below 32384, so the second slot is
    // appended at 32000 without a discard.
    for (int i = 0; i < 95; ++i) board->putWorldBill(b, 2, D3DXVECTOR3(0, 0, 0), 1, 1, true, true);
    board->renderBillboards();
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->baseVertexIndex, 0);
    EXPECT_EQ(drawn[1]->baseVertexIndex, 32000);
    // The second lock kept what the first slot wrote: no discard in between.
    IDirect3DVertexBuffer9 * vertices = scenetest::boundVertexBuffer();
    Vertex * v = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, reinterpret_cast<void **>(&v), D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(v[0].colour, 1u);
    EXPECT_EQ(v[31999].colour, 1u);
    EXPECT_EQ(v[32000].colour, 2u);
    vertices->Unlock();

    // 96 more quads would reach the end: the buffer is discarded and the slot starts at 0.
    t::clearFrameLog();
    // The first round's records are gone, so the same slots are queued anew while the cursor still
    // stands at 32380.
    for (int i = 0; i < 8000; ++i) board->putWorldBill(a, 1, D3DXVECTOR3(0, 0, 0), 1, 1, true, false);
    // 96 quads are 384 vertices, and 32000 + 384 = 32384 equals the buffer size. Reaching the end
    // already counts as full, so this slot restarts at 0 over a discarded buffer.
    for (int i = 0; i < 96; ++i) board->putWorldBill(b, 2, D3DXVECTOR3(0, 0, 0), 1, 1, true, true);
    board->renderBillboards();
    drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1]->baseVertexIndex, 0);
    // The first vertex at base 0 holds colour 2, so the slot's quads were written where its draw
    // reads them.
    EXPECT_EQ(vertexOf(*drawn[1], 0).colour, 2u);
    ASSERT_EQ(vertices->Lock(0, 0, reinterpret_cast<void **>(&v), D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(v[384].colour, 0xCDCDCDCDu);   // the first slot's vertices were discarded
    vertices->Unlock();
}

TEST_F(BillboardTest, FullSlotDropsFurtherRecords) {
    // Each record's colour is its index i, so the kept colours show which records survived.
    for (unsigned i = 0; i < CBillboarder::kSlotCapacity + 5; ++i)
        board->putWorldBill(a, i, D3DXVECTOR3(0, 0, 0), 1, 1, false, false);
    // The world bucket maps slot keys to slot pointers. All these records share one key, so there
    // is a single slot.
    auto const & slot = *board->getWorldBucket().begin()->second;
    EXPECT_EQ(slot.records.size(), 8096u);
    // The records vector is reserved at exactly kSlotCapacity and does not grow. The last colour
    // is 8095, so the five extra records were dropped rather than put in place of earlier ones.
    EXPECT_EQ(slot.records.capacity(), 8096u);
    EXPECT_EQ(slot.records.back().color, 8095u);
    board->renderBillboards();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0]->primitiveCount, 2u * 8096u);
}

TEST_F(BillboardTest, SlotsRefuseToBeCopied) {
    // Copy construction and copy assignment each throw std::logic_error with their own message;
    // ADD_FAILURE fails the test if either returns normally.
    CBillboarder::SSlot slot;
    try {
        CBillboarder::SSlot copy(slot);
        ADD_FAILURE();
    } catch (std::logic_error const & e) {
        EXPECT_STREQ(e.what(), "SSlot copy!");
    }
    CBillboarder::SSlot other;
    try {
        other = slot;
        ADD_FAILURE();
    } catch (std::logic_error const & e) {
        EXPECT_STREQ(e.what(), "SSlot assign!");
    }
}

TEST_F(BillboardTest, BucketsLiveAsLongAsTheirFrameOrTick) {
    board->putWorldBill(a, 0, D3DXVECTOR3(0, 0, 0), 1, 1, false, false);   // until beginBillboards
    board->putWorldBill(a, 0, D3DXVECTOR3(0, 0, 0), 1, 1, true, false);    // one frame
    board->putDynamicLightBill(a, 0, D3DXVECTOR3(0, 0, 0), 1, 1);
    board->putSensorBill(b, 0, D3DXVECTOR3(0, 0, 0), 1, 1);

    // Clears the log, calls one render member through the pointer and returns how many draws that
    // call made.
    auto countDraws = [&](void (CBillboarder::*render)()) {
        t::clearFrameLog();
        (board.get()->*render)();
        return draws().size();
    };
    // The persistent quad and the one-frame quad share the key (off, a) but lie in two buckets,
    // hence two draws; the one-frame bucket is empty afterwards.
    EXPECT_EQ(countDraws(&CBillboarder::renderBillboards), 2u);
    EXPECT_EQ(countDraws(&CBillboarder::renderBillboards), 1u);
    // endBillboards leaves the persistent world bucket untouched.
    board->endBillboards();
    EXPECT_EQ(countDraws(&CBillboarder::renderBillboards), 1u);

    // Dynamic-light quads draw with DynamicLight.fx with the depth flag at 0, and their own render
    // empties them, so a second call draws nothing.
    EXPECT_EQ(countDraws(&CBillboarder::renderDynamicLights), 1u);
    EXPECT_EQ(scenetest::floatParameter(*draws()[0], "marker"), marker("DynamicLight.fx"));
    EXPECT_EQ(scenetest::intParameter(*draws()[0], "zTest"), 0);
    EXPECT_EQ(countDraws(&CBillboarder::renderDynamicLights), 0u);

    // Sensor quads survive each render and stay until beginBillboards.
    EXPECT_EQ(countDraws(&CBillboarder::renderSensors), 1u);
    EXPECT_EQ(scenetest::floatParameter(*draws()[0], "marker"), marker("Sensor.fx"));
    EXPECT_EQ(countDraws(&CBillboarder::renderSensors), 1u);

    // beginBillboards empties the persistent world bucket and the sensor bucket of their records.
    board->beginBillboards();
    EXPECT_EQ(countDraws(&CBillboarder::renderBillboards), 0u);
    EXPECT_EQ(countDraws(&CBillboarder::renderSensors), 0u);
    // Emptied slots stay for their keys.
    EXPECT_EQ(board->getWorldBucket().size(), 1u);
    EXPECT_EQ(board->getSensorBucket().size(), 1u);
}

TEST_F(BillboardTest, DeviceLossFreesTheVertexBufferAndResetRemakesIt) {
    board->putWorldBill(a, 0, D3DXVECTOR3(0, 0, 0), 1, 1, false, false);
    // Once the device is lost, no resource blocks a reset, which shows that the default-pool
    // vertex buffer has been released.
    context->getDxObject().onLostDevice();
    EXPECT_EQ(t::resetBlockingObjectCount(device), 0u);
    board->renderBillboards();   // nothing to draw into while lost
    EXPECT_TRUE(draws().empty());
    // After the reset and one more lose-and-reset cycle, the buffer exists again. The record
    // queued before the loss is kept and draws its two triangles.
    context->getDxObject().onResetDevice();
    loseAndReset();
    t::clearFrameLog();
    board->renderBillboards();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0]->primitiveCount, 2u);
}

}  // namespace
