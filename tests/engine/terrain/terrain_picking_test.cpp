// Picking the terrain with rays: flat and sloped ground, rays that miss,
// and rays that cannot march.
#include "support/terrain_fixture.h"

#include "engine/terrain/TerrainPicker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using terraintest::TerrainTest;

bool isNoPick(CTerrainPick const & pick) {
    return pick.position == D3DXVECTOR3(0, 0, 0) && pick.column == 0 && pick.row == 0;
}

class Picking : public TerrainTest {
protected:
    // 32 x 32 samples over 320 x 320, flat at 20 of a 100-unit height scale.
    CTerrain & flat() {
        writeFlatMap("flat.raw", 32, 32, 13107, 320, 320, 100);
        return make(params("flat.raw", "flat.raw", 32, 32, 8));
    }
    // 64 x 64 samples one unit apart; sample column c stands c high.
    CTerrain & ramp() {
        writeHeightMap("ramp.raw", 64, 64, [](unsigned c, unsigned) { return std::uint16_t(100 * c); }, 65, 65,
                       655.35f);
        return make(params("ramp.raw", "ramp.raw", 64, 64, 16));
    }
};

TEST_F(Picking, AVerticalRayFindsTheGroundUnderItsStart) {
    CTerrain & terrain = flat();
    CTerrainPick const pick = CTerrainPicker::pick(terrain, D3DXVECTOR3(100, 500, 150), D3DXVECTOR3(0, -1, 0));
    EXPECT_EQ(pick.position.x, 100);
    EXPECT_EQ(pick.position.z, 150);
    EXPECT_NEAR(pick.position.y, 20, 4);
    // 33 columns over 320 units: round(33 * 100 / 320 - 0.5) and round(33 * 150 / 320 - 0.5).
    EXPECT_EQ(pick.column, 10);
    EXPECT_EQ(pick.row, 15);
}

TEST_F(Picking, TheCamerasMouseRayPicksWhatItLooksAt) {
    CTerrain & terrain = flat();
    lookDown(D3DXVECTOR3(160, 300, 160));
    CTerrainPick const centre = CTerrainPicker::pick(terrain, camera.getPosition(), camera.getWorldRay(0, 0));
    EXPECT_NEAR(centre.position.x, 160, 1e-3f);
    EXPECT_NEAR(centre.position.z, 160, 1e-3f);
    EXPECT_NEAR(centre.position.y, 20, 4);
    // Half way to the right edge of a 90-degree view, 280 above the ground.
    CTerrainPick const right = CTerrainPicker::pick(terrain, camera.getPosition(), camera.getWorldRay(0.5f, 0));
    EXPECT_NEAR(right.position.x, 160 + 0.5f * (300 - right.position.y), 1e-2f);
    EXPECT_NEAR(right.position.y, 20, 4);
}

TEST_F(Picking, ASlantedRayMeetsASlope) {
    CTerrain & terrain = ramp();
    // The ray's height 110 - x meets the ground x - 0.5 at x = 55.25.
    D3DXVECTOR3 direction(1, -1, 0);
    D3DXVec3Normalize(&direction, &direction);
    CTerrainPick const pick = CTerrainPicker::pick(terrain, D3DXVECTOR3(10, 100, 32), direction);
    ASSERT_FALSE(isNoPick(pick));
    EXPECT_NEAR(pick.position.y, 110 - pick.position.x, 1e-3f);
    EXPECT_NEAR(pick.position.x, 55.25f, 2.0f);
    D3DXVECTOR3 ground;
    ASSERT_TRUE(terrain.projectDown(pick.position, ground));
    EXPECT_LE(std::fabs(ground.y - pick.position.y), 4.0f);
    EXPECT_NEAR(pick.column, 55, 2);
    EXPECT_EQ(pick.row, 32);

    // From outside the map, entering through its side: 80 - x meets x - 0.5 at 40.25.
    CTerrainPick const side = CTerrainPicker::pick(terrain, D3DXVECTOR3(-20, 100, 32), direction);
    EXPECT_NEAR(side.position.x, 40.25f, 2.0f);
}

TEST_F(Picking, OnAMapWiderThanItIsLongTheRowFollowsZ) {
    // 64 x 32 samples over 640 x 320, flat at 20.
    writeFlatMap("wide.raw", 64, 32, 13107, 640, 320, 100);
    CTerrain & terrain = make(params("wide.raw", "wide.raw", 64, 32, 16));
    // Down and along z: the ray's height 248 - z meets the ground at z = 228.
    D3DXVECTOR3 direction(0, -1, 1);
    D3DXVec3Normalize(&direction, &direction);
    CTerrainPick const pick = CTerrainPicker::pick(terrain, D3DXVECTOR3(300, 200, 48), direction);
    ASSERT_FALSE(isNoPick(pick));
    EXPECT_NEAR(pick.position.x, 300, 1e-3f);
    EXPECT_NEAR(pick.position.y, 248 - pick.position.z, 1e-3f);
    EXPECT_NEAR(pick.position.y, 20, 4);
    // 65 columns over 640 and 33 rows over 320: round(65 * 300 / 640 - 0.5)
    // and round(33 * 228 / 320 - 0.5), all through the 4 units the search
    // may end off the ground.
    EXPECT_EQ(pick.column, 30);
    EXPECT_EQ(pick.row, 23);
}

TEST_F(Picking, RaysThatMissOrCannotMarchPickNothing) {
    CTerrain & terrain = flat();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        char const * what;
        D3DXVECTOR3 origin;
        D3DXVECTOR3 direction;
    };
    Case const cases[] = {
        {"up and away", {100, 500, 150}, {0, 1, 0}},
        {"away from the side", {-50, 50, 150}, {-1, 0, 0}},
        {"level, above the ground", {-10, 50, 150}, {1, 0, 0}},
        {"no direction", {100, 50, 150}, {0, 0, 0}},
        {"a NaN direction", {100, 50, 150}, {nan, -1, 0}},
        {"a NaN origin", {nan, 50, 150}, {0, -1, 0}},
        {"a step too small to move", {100, 50, 150}, {0, -1e-30f, 0}},
    };
    for (Case const & c : cases)
        EXPECT_TRUE(isNoPick(CTerrainPicker::pick(terrain, c.origin, c.direction))) << c.what;
    EXPECT_TRUE(isNoPick(CTerrainPicker::mNoPick));
}

}  // namespace
