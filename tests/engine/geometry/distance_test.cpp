/*
 * Tests point distances against an axis-aligned unit box, a ray and a line, each with and without
 * an out-parameter for the closest point. For the box, an outside point is measured to its clamp
 * onto the box, and an inside point to the nearest of the four side walls only. A ray is cut off
 * at its origin, while a line runs both ways. Each case lists the squared distance and closest
 * point, and the plain distance is checked as its square root.
 */
#include <gtest/gtest.h>

#include "engine/geometry/DistanceHelper.h"
#include "support/near.h"

#include <cmath>

using d3dx_test::near;

namespace {

// Spans 0 to 1 on every axis.
CDistanceHelper::SAABB const kUnitBox{D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)};

// One point with its expected squared distance and closest point; what labels failures.
struct Case {
    char const * what;
    D3DXVECTOR3 point;
    float distSq;
    D3DXVECTOR3 closest;
};

}  // namespace

// A corner case worked through: (-1, -2, 3) clamps to (0, 0, 1), leaving (-1, -2, 2), so 1 + 4 + 4
// = 9. Points inside or on the surface clamp to themselves at distance 0.
TEST(DistanceHelper, PointToBox) {
    Case const cases[] = {
        {"beside a face", {2, 0, 0}, 1, {1, 0, 0}},
        {"beyond an edge", {2, 2, 0.5f}, 2, {1, 1, 0.5f}},
        {"beyond a corner", {-1, -2, 3}, 1 + 4 + 4, {0, 0, 1}},
        {"inside", {0.5f, 0.5f, 0.5f}, 0, {0.5f, 0.5f, 0.5f}},
        {"on the surface", {1, 0.5f, 0.5f}, 0, {1, 0.5f, 0.5f}},
    };
    for (Case const & c : cases) {
        D3DXVECTOR3 closest;
        // Each case checks all four overloads so the out-parameter and plain forms must agree.
        EXPECT_FLOAT_EQ(CDistanceHelper::calcDistanceSq(c.point, kUnitBox, closest), c.distSq) << c.what;
        EXPECT_TRUE(near(closest, c.closest)) << c.what;
        EXPECT_FLOAT_EQ(CDistanceHelper::calcDistanceSq(c.point, kUnitBox), c.distSq) << c.what;
        EXPECT_FLOAT_EQ(CDistanceHelper::calcDistance(c.point, kUnitBox), std::sqrt(c.distSq)) << c.what;
        EXPECT_FLOAT_EQ(CDistanceHelper::calcDistance(c.point, kUnitBox, closest), std::sqrt(c.distSq)) << c.what;
    }
}

TEST(DistanceHelper, InsideDistanceIsToTheNearestSideWall) {
    // Only the x and z walls count. (0.2, 0.9, 0.5) is 0.1 from the top but 0.2 from x = 0, so the
    // answer is 0.04. On ties a z wall beats an x wall, and a high wall beats a low one; the
    // centre is 0.5 from all four walls and goes to z = 1.
    Case const cases[] = {
        {"near x = 0; the top is ignored", {0.2f, 0.9f, 0.5f}, 0.04f, {0, 0.9f, 0.5f}},
        {"near z = 0", {0.5f, 0.5f, 0.1f}, 0.01f, {0.5f, 0.5f, 0}},
        {"near x = 1", {0.7f, 0.5f, 0.5f}, 0.09f, {1, 0.5f, 0.5f}},
        {"near z = 1", {0.5f, 0.01f, 0.8f}, 0.04f, {0.5f, 0.01f, 1}},
        {"low walls tie: z", {0.3f, 0.5f, 0.3f}, 0.09f, {0.3f, 0.5f, 0}},
        {"high walls tie: z", {0.75f, 0.5f, 0.75f}, 0.0625f, {0.75f, 0.5f, 1}},
        {"low against high tie: high", {0.5f, 0.5f, 0.5f}, 0.25f, {0.5f, 0.5f, 1}},
    };
    for (Case const & c : cases) {
        D3DXVECTOR3 closest;
        EXPECT_NEAR(CDistanceHelper::calcDistanceInsideSq(c.point, kUnitBox, closest), c.distSq, 1e-6f) << c.what;
        EXPECT_TRUE(near(closest, c.closest)) << c.what;
        EXPECT_NEAR(CDistanceHelper::calcDistanceInside(c.point, kUnitBox), std::sqrt(c.distSq), 1e-6f) << c.what;
    }
}

TEST(DistanceHelper, PointToRayAndLine) {
    struct LineCase {
        char const * what;
        D3DXVECTOR3 point, origin, direction;
        float raySq;
        D3DXVECTOR3 rayClosest;
        float lineSq;
        D3DXVECTOR3 lineClosest;
    } const cases[] = {
        {"beside the origin", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 1, {0, 0, 0}, 1, {0, 0, 0}},
        {"behind the origin", {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, 2, {1, 0, 0}, 1, {0, 0, 0}},
        {"ahead, long direction", {6, 3, 4}, {0, 0, 0}, {2, 0, 0}, 25, {6, 0, 0}, 25, {6, 0, 0}},
        {"on the ray", {0, 0, 5}, {0, 0, 1}, {0, 0, 1}, 0, {0, 0, 5}, 0, {0, 0, 5}},
    };
    for (LineCase const & c : cases) {
        CDistanceHelper::SRay const ray{c.origin, c.direction};
        CDistanceHelper::SLine const line{c.origin, c.direction};
        D3DXVECTOR3 closest;
        EXPECT_FLOAT_EQ(CDistanceHelper::calcDistanceSq(c.point, ray, closest), c.raySq) << c.what;
        EXPECT_TRUE(near(closest, c.rayClosest)) << c.what;
        EXPECT_FLOAT_EQ(CDistanceHelper::calcDistance(c.point, ray), std::sqrt(c.raySq)) << c.what;
        EXPECT_FLOAT_EQ(CDistanceHelper::calcDistanceSq(c.point, line, closest), c.lineSq) << c.what;
        EXPECT_TRUE(near(closest, c.lineClosest)) << c.what;
        EXPECT_FLOAT_EQ(CDistanceHelper::calcDistance(c.point, line, closest), std::sqrt(c.lineSq)) << c.what;
    }
}
