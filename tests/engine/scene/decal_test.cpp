// Decals laid on the ground, their buckets and ring, and dynamic-light blobs
// under lights above the terrain.
#include "ground_fixture.h"

#include "engine/scene/Billboarder.h"
#include "engine/scene/Decaler.h"

namespace {

using scenetest::GroundTest;
namespace t = platform::testing::d3d9;

using Vertex = scenetest::QuadVertex;
using scenetest::vertexOf;

// Returns the position of vertex n of a draw, read through vertexOf.
D3DXVECTOR3 cornerOf(t::DrawData const & draw, UINT n) {
    Vertex const v = vertexOf(draw, n);
    return D3DXVECTOR3(v.x, v.y, v.z);
}

// Adds the two decal textures to the ground fixture. The decaler is made per test by make() once a
// terrain exists, because it is constructed over *terrain.
class DecalTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        for (char const * name : {"tex/ring.dds", "tex/shadow.dds"}) writeTexture(name, 2, 2);
    }
    void TearDown() override {
        // The decaler is destroyed before GroundTest::TearDown resets the terrain it was built
        // over.
        decaler.reset();
        GroundTest::TearDown();
    }
    CDecaler & make() {
        // Replaces any earlier decaler and clears the log, so the terrain and decaler setup do not
        // show up in draws().
        decaler = std::make_unique<CDecaler>(*context, *terrain, camera, interpolation);
        t::clearFrameLog();
        return *decaler;
    }

    float interpolation = 1.0f;
    std::unique_ptr<CDecaler> decaler;
    CResourceId const ring{std::string("ring.dds")};
    CResourceId const shadow{std::string("shadow.dds")};
};

TEST_F(DecalTest, DiamondLiesOnFlatGround) {
    flatGround(5);
    CDecaler & decals = make();
    // Size 2 at (10, 0, 10) gives a diamond with corners 2 away along +x, +z, -x and -z. Each
    // corner is at the ground height 5 even though the given y is 0.
    decals.putDecal(ring, D3DXVECTOR3(10, 0, 10), 0x80ff0000u, 2, false);
    decals.renderDecals();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    t::DrawData const & draw = *drawn[0];
    D3DXVECTOR3 const corners[4] = {{12, 5, 10}, {10, 5, 12}, {8, 5, 10}, {10, 5, 8}};
    // The texture runs (0,0), (1,0), (1,1), (0,1) around the four corners.
    float const u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        scenetest::expectNear(cornerOf(draw, i), corners[i], 1e-3f);
        EXPECT_EQ(vertexOf(draw, i).u, u[i]);
        EXPECT_EQ(vertexOf(draw, i).v, v[i]);
        EXPECT_EQ(vertexOf(draw, i).colour, 0x80ff0000u);
    }
    // One quad is drawn with the same two-triangle pattern the billboards use.
    std::vector<UINT> const quad = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(draw.indices, quad);
    EXPECT_EQ(draw.fvf, 0x142u);
    EXPECT_EQ(draw.stream(0)->stride, 24u);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(scenetest::pointerParameter(draw, "tBase"), texture("ring.dds"));
    scenetest::expectMatrixNear(scenetest::matrixParameter(draw, "mWorldViewProj"),
                                camera.getViewProjectionMatrix());
    float marker = -1;
    effect("decal.fx")->GetFloat("marker", &marker);
    EXPECT_EQ(scenetest::floatParameter(draw, "marker"), marker);

    IDirect3DIndexBuffer9 * indices = scenetest::boundIndexBuffer();
    D3DINDEXBUFFER_DESC indexDesc;
    indices->GetDesc(&indexDesc);
    EXPECT_EQ(indexDesc.Size, 24000u);
    EXPECT_EQ(indexDesc.Pool, D3DPOOL_MANAGED);
    IDirect3DVertexBuffer9 * vertices = scenetest::boundVertexBuffer();
    D3DVERTEXBUFFER_DESC vertexDesc;
    vertices->GetDesc(&vertexDesc);
    // 192000 bytes at the 24-byte stride are 8000 vertices, four for each of 2000 quads. The
    // buffer is in the default pool, which is why it must follow device loss.
    EXPECT_EQ(vertexDesc.Size, 192000u);
    EXPECT_EQ(vertexDesc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(vertexDesc.Usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
}

TEST_F(DecalTest, CornersFollowASlopeEachOnItsOwnAndKeepTheirHeightOffTheMap) {
    ramp();
    CDecaler & decals = make();
    decals.putDecal(ring, D3DXVECTOR3(10, 0, 10), 0, 2, true);
    decals.putDecal(shadow, D3DXVECTOR3(1, 3, 10), 0, 2, true);
    decals.renderDecals();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    // With the last argument true, each corner takes the ground height under itself. On the ramp,
    // height x - 0.5, the corners at x = 12, 10 and 8 get 11.5, 9.5 and 7.5.
    D3DXVECTOR3 const onSlope[4] = {{12, 11.5f, 10}, {10, 9.5f, 12}, {8, 7.5f, 10}, {10, 9.5f, 8}};
    for (UINT i = 0; i < 4; ++i) scenetest::expectNear(cornerOf(*drawn[0], i), onSlope[i], 1e-3f);
    // The corner at x = -1 lies off the map.
    scenetest::expectNear(cornerOf(*drawn[1], 2), D3DXVECTOR3(-1, 3, 10), 1e-3f);
    // Corner 0 of the second decal is at x = 1 + 2 = 3, inside the map, and gets height 2.5.
    // Corner 2 at x = -1 keeps the given y of 3.
    scenetest::expectNear(cornerOf(*drawn[1], 0), D3DXVECTOR3(3, 2.5f, 10), 1e-3f);
}

TEST_F(DecalTest, RotatedDecalsTurnLikeARotationAboutY) {
    flatGround(0);
    CDecaler & decals = make();
    // Angle 0 with size 3 gives the plain diamond, 3 away from (20, 0, 20).
    decals.putRotatedDecal(ring, D3DXVECTOR3(20, 0, 20), 0.0f, 0, 3, true);
    decals.putRotatedDecal(shadow, D3DXVECTOR3(20, 0, 20), D3DX_PI / 6, 0, 2, true);
    decals.renderDecals();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    D3DXVECTOR3 const plain[4] = {{23, 0, 20}, {20, 0, 23}, {17, 0, 20}, {20, 0, 17}};
    for (UINT i = 0; i < 4; ++i) scenetest::expectNear(cornerOf(*drawn[0], i), plain[i], 1e-3f);
    D3DXMATRIX turn;
    // The turned decal matches its plain offsets rotated by D3DXMatrixRotationY. For corner 0, (2,
    // 0, 0) becomes (2 cos 30°, 0, -2 sin 30°) = (1.732, 0, -1).
    D3DXMatrixRotationY(&turn, D3DX_PI / 6);
    D3DXVECTOR3 const offsets[4] = {{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}, {0, 0, -2}};
    for (UINT i = 0; i < 4; ++i) {
        D3DXVECTOR3 turned;
        D3DXVec3TransformCoord(&turned, &offsets[i], &turn);
        scenetest::expectNear(cornerOf(*drawn[1], i), D3DXVECTOR3(20, 0, 20) + turned, 1e-3f);
    }
    scenetest::expectNear(cornerOf(*drawn[1], 0), D3DXVECTOR3(20 + 0.866f * 2, 0, 20 - 0.5f * 2), 1e-3f);
}

TEST_F(DecalTest, UnitDecalsReadTheirPositionsWhenDrawn) {
    flatGround(0);
    CDecaler & decals = make();
    // putUnitDecal reads from and to when the decal is drawn, so the later writes to to and to
    // interpolation below decide where the quad lands.
    D3DXVECTOR3 from(10, 0, 10);
    D3DXVECTOR3 to(20, 0, 10);
    decals.putUnitDecal(ring, 0, from, to, 1, false);
    to = D3DXVECTOR3(30, 0, 10);
    // At factor 0.5 the centre is halfway between (10, 0, 10) and (30, 0, 10), which is (20, 0,
    // 10); corner 0 lies 1 further along x, at (21, 0, 10).
    interpolation = 0.5f;
    decals.renderDecals();
    ASSERT_EQ(draws().size(), 1u);
    scenetest::expectNear(cornerOf(*draws()[0], 0), D3DXVECTOR3(21, 0, 10), 1e-3f);

    // Kept until beginDecals, which drops the record without reading it.
    from = D3DXVECTOR3(40, 0, 40);
    t::clearFrameLog();
    decals.renderDecals();
    ASSERT_EQ(draws().size(), 1u);
    scenetest::expectNear(cornerOf(*draws()[0], 2), D3DXVECTOR3(34, 0, 25), 1e-3f);
    decals.beginDecals();
    t::clearFrameLog();
    decals.renderDecals();
    EXPECT_TRUE(draws().empty());
}

TEST_F(DecalTest, BucketsSlotsAndTheRing) {
    flatGround(0);
    CDecaler & decals = make();
    // kSlotCapacity + 1 ring decals with colour i go into the persistent bucket (last argument
    // false). The slot keeps the first 1024, colours 0 to 1023, and drops the extra one.
    for (unsigned i = 0; i < CDecaler::kSlotCapacity + 1; ++i)
        decals.putDecal(ring, D3DXVECTOR3(10, 0, 10), i, 1, false);
    decals.putDecal(shadow, D3DXVECTOR3(10, 0, 10), 0, 1, false);
    // The last argument true puts this ring decal in the one-frame bucket, in a slot of its own.
    decals.putDecal(ring, D3DXVECTOR3(10, 0, 10), 0, 1, true);
    // The persistent bucket is keyed by texture name.
    EXPECT_EQ(decals.getPersistentBucket().at("ring.dds")->size(), 1024u);
    EXPECT_EQ(decals.getPersistentBucket().at("ring.dds")->back().color, 1023u);

    decals.renderDecals();
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 3u);
    // The persistent slots one after another, then the one-frame bucket from 0 again.
    EXPECT_EQ(drawn[0]->baseVertexIndex, 0);
    // 1024 quads give 2048 triangles and fill vertices 0 to 4095, so the shadow slot starts at
    // 1024 * 4 = 4096.
    EXPECT_EQ(drawn[0]->primitiveCount, 2048u);
    EXPECT_EQ(drawn[1]->baseVertexIndex, 4096);
    EXPECT_EQ(scenetest::pointerParameter(*drawn[1], "tBase"), texture("shadow.dds"));
    EXPECT_EQ(drawn[2]->baseVertexIndex, 0);

    // Without beginDecals the persistent decals are drawn again; the one-frame one is gone.
    t::clearFrameLog();
    // After endDecals, the ring and shadow persistent slots draw again, but the one-frame decal
    // does not.
    decals.endDecals();
    decals.renderDecals();
    EXPECT_EQ(draws().size(), 2u);

    decals.putDecal(ring, D3DXVECTOR3(10, 0, 10), 0, 1, true);
    // clearAllSlots drops the records of both buckets, including the one-frame decal just put, so
    // the render below draws nothing.
    decals.clearAllSlots();
    t::clearFrameLog();
    decals.renderDecals();
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(decals.getPersistentBucket().size(), 2u);   // slots outlive their records
}

TEST_F(DecalTest, VertexBufferFollowsTheDevice) {
    flatGround(0);
    CDecaler & decals = make();
    decals.putDecal(ring, D3DXVECTOR3(10, 0, 10), 0, 1, false);
    // The persistent decal survives a lost and reset device and still draws its two triangles
    // afterwards.
    loseAndReset();
    t::clearFrameLog();
    decals.renderDecals();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0]->primitiveCount, 2u);
}

class LightTest : public GroundTest {
protected:
    // The colour and quad of the one light blob queued.
    CBillboarder::SBillboard const & blob(CBillboarder & board) {
        // Checks for exactly one light slot, keyed by depth flag 0 and the blob texture, holding
        // exactly one record, and returns that record.
        auto const & lights = board.getLightBucket();
        EXPECT_EQ(lights.size(), 1u);
        EXPECT_EQ(lights.begin()->first, CBillboarder::SlotKey(0, "light_blob_decal.tga"));
        EXPECT_EQ(lights.begin()->second->records.size(), 1u);
        return lights.begin()->second->records.back();
    }
    float interpolation = 1.0f;
};

TEST_F(LightTest, ColourFadesWithHeightAboveTheGround) {
    CTerrain & ground = flatGround(5);
    CBillboarder board(*context, camera, interpolation);
    // The expected colours work out as the factor capped at 0.7, scaled by intensity and colour
    // per channel and saturating at 255. In the first case 0.7 * 2 = 1.4 gives 255 for red and
    // alpha and 0.2 * 1.4 * 255 = 71.4, 0x47, for green. In the third, 0.7 * 255 = 178.5 gives
    // 0xB3.
    struct Case {
        float y, intensity, size, falloff;
        D3DXCOLOR colour;
        D3DCOLOR expected;
    } const cases[] = {
        {5.005f, 2, 3, 1, D3DXCOLOR(1, 0.2f, 0, 1), 0xFFFF4700u},   // on the ground: 0.7
        {15, 1, 2, 1, D3DXCOLOR(1, 1, 1, 1), 0x33333333u},           // 2 / (10 * 1) = 0.2
        {6, 1, 10, 1, D3DXCOLOR(1, 1, 1, 1), 0xB3B3B3B3u},           // limited to 0.7
        {15, 1, 0, 0, D3DXCOLOR(1, 1, 1, 1), 0x00000000u},           // no size, no falloff
        {15, 1, 2, -1, D3DXCOLOR(1, 1, 1, 1), 0x00000000u},          // below 0
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.y);
        // The blob stands at (40, y, 40) over flat ground at height 5, so y = 15 is 10 above it.
        global::renderLight(board, ground, D3DXVECTOR3(40, c.y, 40), c.intensity, c.size, c.falloff, c.colour);
        CBillboarder::SBillboard const & light = blob(board);
        EXPECT_EQ(light.color, c.expected);
        EXPECT_EQ(light.kind, CBillboarder::Kind_DynamicLight);
        // values[1] keeps the light's y, and values[3] and values[4] both hold the size.
        EXPECT_EQ(light.values[1], c.y);
        EXPECT_EQ(light.values[3], c.size);
        EXPECT_EQ(light.values[4], c.size);
        // Empties the light bucket, so blob() sees only the next case's record.
        board.renderDynamicLights();
    }
}

TEST_F(LightTest, LightsOffTheMapMeasureFromTheNearestGround) {
    CTerrain & ground = ramp();
    CBillboarder board(*context, camera, interpolation);
    // Beyond x = 33 the ground half a unit inside the map (x = 32.5, height 31) is taken: 2 above it.
    global::renderLight(board, ground, D3DXVECTOR3(100, 33, 16), 1, 1, 1, D3DXCOLOR(1, 1, 1, 1));
    // 0.5 * 255 rounds to 0x80 in every channel, alpha included.
    EXPECT_EQ(blob(board).color, 0x80808080u);   // 1 / 2 = 0.5
}

}  // namespace
