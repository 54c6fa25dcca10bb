/*
 * Checks vector and matrix helpers, and the world-space tests built on them, against hand-worked
 * values using Direct3D extension types. The matrices follow the row-vector layout: axis rows
 * first and the position in the fourth row. The tests therefore read rows with the row helper and
 * transform points with D3DXVec3TransformCoord. Float results are compared within 1e-5 except
 * where exact values are expected. The world tests cover sphere culling against six planes and
 * pulling a ray start into a box of given size and height band.
 */
#include <gtest/gtest.h>

#include "utils/MathUtils.h"
#include "utils/WorldTests.h"

#include <cmath>
#include <string>

namespace {

// Reads the first three entries of row r. For these matrices rows 0 to 2 are the axes and row 3 is
// the position.
D3DXVECTOR3 row(D3DXMATRIX const & m, int r) { return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]); }

void expectNear(D3DXVECTOR3 const & actual, D3DXVECTOR3 const & expected, char const * what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

}  // namespace

TEST(MathHelpers, Classify2DPointsNamesEveryPosition) {
    D3DXVECTOR2 const a(0, 0), b(1, 0);
    struct Case {
        D3DXVECTOR2 p;
        int expected;
    };
    // With a at the origin and b at (1, 0): 0 is above the line, 1 below it, 2 on the line past b,
    // 3 on the line before a, 4 strictly between, 5 at a and 6 at b.
    Case const cases[] = {
        {D3DXVECTOR2(0, 1), 0},   {D3DXVECTOR2(0.5f, -2), 1}, {D3DXVECTOR2(2, 0), 2},
        {D3DXVECTOR2(-1, 0), 3},  {D3DXVECTOR2(0.5f, 0), 4},  {D3DXVECTOR2(0, 0), 5},
        {D3DXVECTOR2(1, 0), 6},
    };
    for (Case const & c : cases) {
        EXPECT_EQ(math::classify2DPoints(c.p, a, b), c.expected) << c.p.x << ", " << c.p.y;
    }
    // A vertical segment: behind is found from the y components.
    EXPECT_EQ(math::classify2DPoints(D3DXVECTOR2(3, 1), D3DXVECTOR2(3, 2), D3DXVECTOR2(3, 5)), 3);
    // Going up from (3, 2) to (3, 5), x = 2 lies on the same side that (0, 1) has for the first
    // segment, so it also gets 0.
    EXPECT_EQ(math::classify2DPoints(D3DXVECTOR2(2, 3), D3DXVECTOR2(3, 2), D3DXVECTOR2(3, 5)), 0);
}

TEST(MathHelpers, Matrix2DMapsPixelsOntoClipSpace) {
    D3DXMATRIX m;
    math::buildMatrix2D(m, 800, 600);
    struct Case {
        D3DXVECTOR3 pixel, clip;
    };
    // x maps from 0..800 to -1..1 and y from 0..600 to 1..-1, while z passes through. For (200,
    // 450): 200/400 - 1 = -0.5 and 1 - 450/300 = -0.5.
    Case const cases[] = {
        {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-1, 1, 0)},
        {D3DXVECTOR3(800, 600, 0), D3DXVECTOR3(1, -1, 0)},
        {D3DXVECTOR3(400, 300, 0.5f), D3DXVECTOR3(0, 0, 0.5f)},
        {D3DXVECTOR3(200, 450, 0), D3DXVECTOR3(-0.5f, -0.5f, 0)},
    };
    for (Case const & c : cases) {
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &c.pixel, &m);
        expectNear(out, c.clip, "pixel to clip");
    }
}

TEST(MathHelpers, BuildMatrixLaysOutRowsAndPosition) {
    D3DXMATRIX m;
    math::buildMatrix(m, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6), D3DXVECTOR3(7, 8, 9), D3DXVECTOR3(10, 11, 12));
    // The first three vectors become rows with w set to 0, and the last becomes the translation
    // row with w set to 1.
    EXPECT_EQ(m, D3DXMATRIX(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1));
}

TEST(MathHelpers, ObjectMatricesAreOrthonormalFramesAlongTheDirection) {
    D3DXVECTOR3 const position(5, 6, 7);
    struct Case {
        char const * what;
        D3DXVECTOR3 direction, up;
        D3DXVECTOR3 xy[3];  // rows x, y, z of buildObjectMatrixXY
        D3DXVECTOR3 xz[3];  // rows x, y, z of buildObjectMatrixXZ
    };
    // In every case the z row is the normalised direction. For the first case, up (0, 1, 1) minus
    // its part along z gives y = (0, 1, 0), and x = y × z = (1, 0, 0). XZ instead yields x = (0,
    // 1, 0) and y = (-1, 0, 0). When up is parallel to the direction, the expected rows show each
    // builder settling on its own replacement frame.
    Case const cases[] = {
        {"slanted up", D3DXVECTOR3(0, 0, 2), D3DXVECTOR3(0, 1, 1),
         {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)},
         {D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(-1, 0, 0), D3DXVECTOR3(0, 0, 1)}},
        {"up along the direction", D3DXVECTOR3(0, 0, 3), D3DXVECTOR3(0, 0, 1),
         {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)},
         {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)}},
        {"looking up, up along Y", D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 2, 0),
         {D3DXVECTOR3(-1, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0)},
         {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 1, 0)}},
        {"looking along X, up along X", D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(-1, 0, 0),
         {D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 0, 0)},
         {D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(1, 0, 0)}},
    };
    for (Case const & c : cases) {
        D3DXMATRIX m;
        math::buildObjectMatrixXY(m, c.direction, c.up, position);
        expectNear(row(m, 0), c.xy[0], c.what);
        expectNear(row(m, 1), c.xy[1], c.what);
        expectNear(row(m, 2), c.xy[2], c.what);
        expectNear(row(m, 3), position, c.what);
        EXPECT_EQ(m._44, 1.0f);
        math::buildObjectMatrixXZ(m, c.direction, c.up, position);
        expectNear(row(m, 0), c.xz[0], c.what);
        expectNear(row(m, 1), c.xz[1], c.what);
        expectNear(row(m, 2), c.xz[2], c.what);
        expectNear(row(m, 3), position, c.what);
    }
}

TEST(MathHelpers, DistanceToAnInfiniteLine) {
    D3DXVECTOR3 const a(0, 0, 0), b(2, 0, 0);
    // The distance from the x axis is sqrt(3² + 4²) = 5; the x coordinate plays no part.
    EXPECT_FLOAT_EQ(math::distToLine(D3DXVECTOR3(1, 3, 4), a, b), 5.0f);
    EXPECT_FLOAT_EQ(math::distToLine(D3DXVECTOR3(-10, 0, 1), a, b), 1.0f) << "beyond the ends still counts";
    EXPECT_FLOAT_EQ(math::distToLine(D3DXVECTOR3(3, 4, 0), a, a), 5.0f) << "a degenerate line is its point";
}

TEST(WorldTests, SphereIsVisibleUnlessWhollyBehindAPlane) {
    // The box [-10, 10] on every axis, normals pointing inwards.
    D3DXPLANE const planes[6] = {D3DXPLANE(1, 0, 0, 10), D3DXPLANE(-1, 0, 0, 10), D3DXPLANE(0, 1, 0, 10),
                                 D3DXPLANE(0, -1, 0, 10), D3DXPLANE(0, 0, 1, 10), D3DXPLANE(0, 0, -1, 10)};
    // Plane (1, 0, 0, 10) gives x + 10, and a sphere is hidden only when that value is below
    // -radius. At x = -11 it is -1, equal to -1, so the sphere is still visible; at -11.5 it is
    // -1.5.
    EXPECT_TRUE(utils::is_sphere_visible(planes, D3DXVECTOR3(0, 0, 0), 1));
    EXPECT_TRUE(utils::is_sphere_visible(planes, D3DXVECTOR3(-11, 0, 0), 1)) << "touching";
    EXPECT_FALSE(utils::is_sphere_visible(planes, D3DXVECTOR3(-11.5f, 0, 0), 1));
    // Plane (0, 0, -1, 10) gives 10 - 12 = -2. That is below -1 for radius 1 but above -3 for
    // radius 3.
    EXPECT_FALSE(utils::is_sphere_visible(planes, D3DXVECTOR3(0, 0, 12), 1)) << "the last plane counts too";
    EXPECT_TRUE(utils::is_sphere_visible(planes, D3DXVECTOR3(0, 0, 12), 3));
}

TEST(WorldTests, BoundToWorldPullsRayStartsIntoTheBox) {
    D3DXVECTOR3 const size(100, 0, 50);
    float const minHeight = 0, maxHeight = 20;
    struct Case {
        char const * what;
        D3DXVECTOR3 point, direction;
        bool inside;
    };
    // The box is x in [0, 100), z in [0, 50) and y in [0, 20], so a point at x = 100 is already
    // outside. Worked rejection: from (-10, 5, 10) along (1, 0, 10), reaching x = 0 takes t = 10,
    // by which time z is 110, beyond 50.
    Case const cases[] = {
        {"inside already", D3DXVECTOR3(10, 5, 10), D3DXVECTOR3(0, -1, 0), true},
        {"left, pointing away", D3DXVECTOR3(-5, 5, 10), D3DXVECTOR3(-1, 0, 0), false},
        {"left, pointing along the face", D3DXVECTOR3(-5, 5, 10), D3DXVECTOR3(0, 0, 1), false},
        {"right, pointing away", D3DXVECTOR3(100, 5, 10), D3DXVECTOR3(0.5f, 0, 0), false},
        {"front, pointing away", D3DXVECTOR3(10, 5, -1), D3DXVECTOR3(0, 0, -1), false},
        {"left, pointing in", D3DXVECTOR3(-10, 5, 10), D3DXVECTOR3(1, 0, 0), true},
        {"enters x but misses z", D3DXVECTOR3(-10, 5, 10), D3DXVECTOR3(1, 0, 10), false},
        {"above, pointing up", D3DXVECTOR3(10, 30, 10), D3DXVECTOR3(0, 1, 0), false},
        {"above, pointing down", D3DXVECTOR3(10, 30, 10), D3DXVECTOR3(0, -1, 0), true},
        {"below, pointing up", D3DXVECTOR3(10, -5, 10), D3DXVECTOR3(0, 1, 0), true},
        {"above, leaving the sides on the way down", D3DXVECTOR3(99, 30, 10), D3DXVECTOR3(1, -1, 0), false},
    };
    for (Case const & c : cases) {
        D3DXVECTOR3 point = c.point;
        bool result = utils::boundToWorld(point, c.direction, minHeight, maxHeight, size);
        EXPECT_EQ(result, c.inside) << c.what;
        if (result) {
            EXPECT_GE(point.x, 0.0f) << c.what;
            EXPECT_LT(point.x, size.x) << c.what;
            EXPECT_GE(point.z, 0.0f) << c.what;
            EXPECT_LT(point.z, size.z) << c.what;
            EXPECT_LE(point.y, maxHeight) << c.what;
            EXPECT_GE(point.y, minHeight) << c.what;
        }
        // Only the pointing-away cases are checked for an unchanged point.
        if (!result && std::string(c.what).find("away") != std::string::npos) {
            EXPECT_EQ(point, c.point) << c.what << ": a rejected point is left alone";
        }
    }
    // The moves carry the point 1% past the face.
    D3DXVECTOR3 point(-10, 5, 10);
    ASSERT_TRUE(utils::boundToWorld(point, D3DXVECTOR3(1, 0, 0), minHeight, maxHeight, size));
    // The face is 10 away; 10 × 1.01 = 10.1, so x = 0.1.
    EXPECT_NEAR(point.x, 0.1f, 1e-5f);
    point = D3DXVECTOR3(10, 30, 10);
    ASSERT_TRUE(utils::boundToWorld(point, D3DXVECTOR3(0, -2, 0), minHeight, maxHeight, size));
    // The ceiling is 10 below; moving 10.1 down from 30 gives 19.9.
    EXPECT_NEAR(point.y, 19.9f, 1e-5f);
    point = D3DXVECTOR3(10, -5, 10);
    ASSERT_TRUE(utils::boundToWorld(point, D3DXVECTOR3(0, 1, 0), minHeight, maxHeight, size));
    // The expected y is -5 + 5.015 × 1.01, about 0.065, slightly above the floor at 0.
    EXPECT_NEAR(point.y, -5 + (5 + 0.015f) * 1.01f, 1e-5f) << "just above the floor";
}
