/*
 * Checks CBounds, an upright cylinder of given height and radius that can also point at an
 * oriented box, and COBBBounds, a box with a planar extent, a rotation and a height. The
 * cylinder's sphere tests use a sphere of its radius. When a box is attached, ray and sphere tests
 * also consult it, so a hit inside the sphere but beside the box is rejected. The box tests trace
 * distances, sphere contacts, stacked-sphere contacts and ray clipping, with a quarter turn
 * showing that results come back in the object's frame.
 */
#include <gtest/gtest.h>

#include "engine/geometry/Bounds.h"
#include "engine/geometry/OBBBounds.h"
#include "support/near.h"

#include <cmath>

using d3dx_test::near;

namespace {

// A quarter turn about the vertical axis: rotate() takes object x to -z and
// object z to +x.
CRotationOnPlane_Q quarterTurn() {
    D3DXQUATERNION q;
    D3DXVECTOR3 const up(0, 1, 0);
    D3DXQuaternionRotationAxis(&q, &up, D3DX_PI / 2);
    return CRotationOnPlane_Q(q);
}

}  // namespace

TEST(Bounds, DefaultIsAUnitCylinderWithoutABox) {
    CBounds bounds;
    EXPECT_EQ(bounds.getHeight(), 1.0f);
    EXPECT_EQ(bounds.getRadius(), 1.0f);
    EXPECT_EQ(bounds.getOBB(), nullptr);

    COBBBounds box(D3DXVECTOR2(1, 1), CRotationOnPlane_Q(), 2);
    bounds.setOBB(box);
    bounds.setHeight(3);
    bounds.setRadius(0.5f);
    // getOBB returns the address of the box passed in, so the bounds refer to box itself rather
    // than to a copy of it.
    EXPECT_EQ(bounds.getOBB(), &box);
    EXPECT_EQ(bounds.getHeight(), 3.0f);
    EXPECT_EQ(bounds.getRadius(), 0.5f);
}

TEST(Bounds, SphereTestAgainstTheCylindersBoundingSphere) {
    CBounds const bounds;
    struct Case {
        D3DXVECTOR3 point;
        float r;
        bool hit;
    } const cases[] = {
        {{1.5f, 0, 0}, 0.6f, true},
        {{1.5f, 0, 0}, 0.4f, false},
        {{1.5f, 0, 0}, 0.5f, false},  // touching is not enough
        {{0, 0, 0}, 0.0f, true},
        {{1, 1, 1}, 1.0f, true},
    };
    // The cases place the test sphere at radius 1 about the origin: at distance 1.5, a radius of
    // 0.6 overlaps, 0.4 falls short and 0.5 only touches, which counts as a miss.
    for (Case const & c : cases) EXPECT_EQ(bounds.intersects(c.point, c.r), c.hit) << c.point.x << " r " << c.r;

    // The three-argument form also tries the point raised by 2r.
    D3DXVECTOR3 const below(0, -2.5f, 0);
    EXPECT_FALSE(bounds.intersects(below, 1.0f));
    // Raised by 2r = 2, the point at y = -2.5 moves to -0.5, inside radius 1; the third argument,
    // 123 here, does not change that.
    EXPECT_TRUE(bounds.intersects(below, 1.0f, 123.0f));
    // From -5, raised by 2 to -3, the sphere still misses.
    EXPECT_FALSE(bounds.intersects(D3DXVECTOR3(0, -5, 0), 1.0f, 0.0f));
}

TEST(Bounds, OrientedBoxRefinesTheTests) {
    // A thin wall, 2 wide along the object's z after the quarter turn.
    COBBBounds box(D3DXVECTOR2(1, 0.2f), quarterTurn(), 1);
    CBounds bounds(1, 1, &box);

    // The wall stands along the object's z (x within 0.2 of the axis); the
    // cylinder's box takes any x in -1..1.
    EXPECT_FALSE(bounds.intersects(D3DXVECTOR3(0.5f, 0.5f, -5), D3DXVECTOR3(0, 0, 1)));
    EXPECT_TRUE(bounds.intersects(D3DXVECTOR3(0, 0.5f, -5), D3DXVECTOR3(0, 0, 1)));
    EXPECT_FALSE(bounds.intersects(D3DXVECTOR3(0, 0.5f, 5), D3DXVECTOR3(0, 0, 1)));  // pointing away
    EXPECT_TRUE(bounds.intersects(D3DXVECTOR3(-5, 0.5f, 0.5f), D3DXVECTOR3(1, 0, 0)));
    // y = 1.5 is above the height of 1, so neither the cylinder nor the wall is hit.
    EXPECT_FALSE(bounds.intersects(D3DXVECTOR3(-5, 1.5f, 0), D3DXVECTOR3(1, 0, 0)));  // over both
    CBounds const plain(1, 1, nullptr);
    EXPECT_TRUE(plain.intersects(D3DXVECTOR3(0.5f, 0.5f, -5), D3DXVECTOR3(0, 0, 1)));

    // Spheres: within the bounding sphere but beside the wall.
    EXPECT_FALSE(bounds.intersects(D3DXVECTOR3(0.6f, 0.5f, 0), 0.1f));
    EXPECT_TRUE(bounds.intersects(D3DXVECTOR3(0, 0.5f, 0.6f), 0.1f));
    EXPECT_TRUE(plain.intersects(D3DXVECTOR3(0.6f, 0.5f, 0), 0.1f));
}

TEST(Bounds, RayAgainstTheSphereOfTheRadius) {
    CBounds const bounds;
    struct Case {
        char const * what;
        D3DXVECTOR3 origin, direction;
        int count;
        D3DXVECTOR3 first, second;
    } const cases[] = {
        {"through", {-3, 0, 0}, {1, 0, 0}, 2, {-1, 0, 0}, {1, 0, 0}},
        {"through, long direction", {-3, 0, 0}, {2, 0, 0}, 2, {-1, 0, 0}, {1, 0, 0}},
        {"from inside", {0, 0, 0}, {0, 0, 1}, 1, {0, 0, 1}, {}},
        {"tangent", {-3, 1, 0}, {1, 0, 0}, 1, {0, 1, 0}, {}},
        {"behind", {3, 0, 0}, {1, 0, 0}, 0, {}, {}},
        {"tangent behind", {3, 1, 0}, {1, 0, 0}, 0, {}, {}},
        {"missing", {-3, 2, 0}, {1, 0, 0}, 0, {}, {}},
    };
    for (Case const & c : cases) {
        D3DXVECTOR3 points[2];
        int count = -1;
        // The result is true only when at least one point was found; count starts at -1 so that an
        // unwritten count would fail the next check.
        EXPECT_EQ(bounds.findIntersection(c.origin, c.direction, count, points), c.count > 0) << c.what;
        // Through gives the entry and exit points; from inside gives only the exit; a tangent
        // gives one point; a sphere behind the origin gives none. Doubling the direction's length
        // does not move the points.
        EXPECT_EQ(count, c.count) << c.what;
        if (c.count > 0) {
            EXPECT_TRUE(near(points[0], c.first)) << c.what;
        }
        if (c.count > 1) {
            EXPECT_TRUE(near(points[1], c.second)) << c.what;
        }
    }
}

TEST(Bounds, InsideTellsWhetherTheCylinderReachesThePlanesInnerSide) {
    CBounds const bounds(2, 1, nullptr);  // centre 1 above the origin
    struct Case {
        char const * what;
        D3DXVECTOR3 v, normal;
        bool inside;
    } const cases[] = {
        {"wholly on the inner side", {-3, 0, 0}, {1, 0, 0}, true},
        {"plane through the axis", {0, 0, 0}, {1, 0, 0}, true},
        {"plane cutting the side", {0.5f, 0, 0}, {1, 0, 0}, true},
        {"just outside the plane", {1.5f, 1, 0}, {1, 0, 0}, false},
        {"far outside the plane", {10, 0, 0}, {1, 0, 0}, false},
        {"top reaching above a level plane", {0, 1.5f, 0}, {0, 1, 0}, true},
        {"top below a level plane", {0, 2.5f, 0}, {0, 1, 0}, false},
    };
    // A plane given by point v and normal counts as inside when some of the cylinder lies on the
    // side the normal points to: a plane at x = 1.5 with normal +x leaves all of the cylinder (x ≤
    // 1) behind it, but a level plane at y = 1.5 still has the top at 2 above it.
    for (Case const & c : cases) EXPECT_EQ(bounds.inside(c.v, c.normal), c.inside) << c.what;

    COBBBounds const box(D3DXVECTOR2(1, 1), CRotationOnPlane_Q(), 1);
    EXPECT_FALSE(box.inside(D3DXVECTOR3(-3, 0, 0), D3DXVECTOR3(1, 0, 0)));
    EXPECT_FALSE(box.inside(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0)));
}

TEST(OBBBounds, DistanceInTheBoxFrameComesBackIntoTheObjectFrame) {
    // Extent 2 along its own x and 0.5 along its own z; height 2.
    COBBBounds const box(D3DXVECTOR2(2, 0.5f), quarterTurn(), 2);
    EXPECT_EQ(box.getExtent(), D3DXVECTOR2(2, 0.5f));
    EXPECT_EQ(box.getHeight(), 2.0f);
    struct Case {
        char const * what;
        D3DXVECTOR3 point;
        float distSq;
        D3DXVECTOR3 closest;
    } const cases[] = {
        {"outside, off the long side", {0, 1, 3}, 1, {0, 1, 2}},
        {"outside, off the short side", {-1.5f, 1, 0}, 1, {-0.5f, 1, 0}},
        {"inside: nearest side wall", {0, 1, 1.5f}, 0.25f, {-0.5f, 1, 1.5f}},
    };
    for (Case const & c : cases) {
        D3DXVECTOR3 closest;
        // From (0, 1, 3), the nearest face is at z = 2, one away, so distSq is 1. Inside at (0, 1,
        // 1.5), the nearest walls are the side walls at x = ±0.5, 0.5 away, giving 0.25.
        EXPECT_NEAR(box.calcDistanceSq(c.point, closest), c.distSq, 1e-5f) << c.what;
        EXPECT_TRUE(near(closest, c.closest)) << c.what;
        // calcDistance is the square root of the same squared distance.
        EXPECT_NEAR(box.calcDistance(c.point, closest), std::sqrt(c.distSq), 1e-5f) << c.what;
    }
}

TEST(OBBBounds, SphereTests) {
    COBBBounds const box(D3DXVECTOR2(2, 0.5f), quarterTurn(), 2);
    float distSq = -1;
    D3DXVECTOR3 closest(9, 9, 9);
    // The sphere's centre is 0.5 past the face at z = 2, so distSq is 0.25 and the closest point
    // is (0, 1, 2); a radius of 0.6 reaches the face.
    EXPECT_TRUE(box.findIntersection(D3DXVECTOR3(0, 1, 2.5f), 0.6f, distSq, closest));
    EXPECT_NEAR(distSq, 0.25f, 1e-5f);
    EXPECT_TRUE(near(closest, D3DXVECTOR3(0, 1, 2)));
    EXPECT_FALSE(box.findIntersection(D3DXVECTOR3(0, 1, 2.5f), 0.4f, distSq, closest));
    // On a miss the squared distance is still written.
    EXPECT_NEAR(distSq, 0.25f, 1e-5f);

    EXPECT_TRUE(box.intersects(D3DXVECTOR3(0, 1, 2.5f), 0.6f));
    EXPECT_FALSE(box.intersects(D3DXVECTOR3(0, 1, 2.5f), 0.4f));
    // The box reaches only x = 0.5, leaving a gap of 0.5, more than the radius of 0.4.
    EXPECT_FALSE(box.intersects(D3DXVECTOR3(1, 1, 0), 0.4f));  // turned: the box is narrow in object x
    // The top is at y = 2, 0.3 below the centre, within the radius.
    EXPECT_TRUE(box.intersects(D3DXVECTOR3(0, 2.3f, 0), 0.4f));
}

TEST(OBBBounds, StackOfSpheresReportsTheNearestOrDeepestContact) {
    // Unturned: x and z in -1..1, y in 0..2. Spheres of radius 0.5 each 1
    // above the last, up to 2 above the base.
    COBBBounds const box(D3DXVECTOR2(1, 1), CRotationOnPlane_Q(), 2);
    struct Case {
        char const * what;
        D3DXVECTOR3 base;
        bool hit;
        float distSq;
        D3DXVECTOR3 closest;
        float sign;
    } const cases[] = {
        {"all outside and apart", {3, 0, 0}, false, 0, {}, 1},
        {"grazing from below, nearest higher up", {1.4f, -0.3f, 0}, true, 0.16f, {1, 0.7f, 0}, 1},
        {"base inside", {0.5f, 0, 0}, true, 0.25f, {1, 0, 0}, -1},
        {"higher sphere inside wins", {0.5f, -0.4f, 0}, true, 0.25f, {1, 0.6f, 0}, -1},
        {"only the top sphere reaches", {0, -2.4f, 0}, true, 0.16f, {0, 0, 0}, 1},
    };
    for (Case const & c : cases) {
        // Spheres sit at base, base + 1 and base + 2. For base (1.4, -0.3, 0), the middle sphere
        // at y 0.7 is 0.4 from (1, 0.7, 0), giving 0.16, nearer than the lowest sphere's 0.25, so
        // 0.16 is reported with sign 1.
        float distSq = -1, sign = 0;
        D3DXVECTOR3 closest(9, 9, 9);
        EXPECT_EQ(box.findIntersection(c.base, 0.5f, 2.0f, distSq, closest, sign), c.hit) << c.what;
        // sign is -1 when a sphere's centre is inside the box, and then that sphere's depth to the
        // nearest wall is reported even when an outside sphere is nearer. Sign 1 is also reported
        // on a miss.
        EXPECT_EQ(sign, c.sign) << c.what;
        if (!c.hit) continue;
        EXPECT_NEAR(distSq, c.distSq, 1e-5f) << c.what;
        EXPECT_TRUE(near(closest, c.closest)) << c.what;
    }
}

TEST(OBBBounds, RayClipping) {
    COBBBounds const box(D3DXVECTOR2(1, 1), CRotationOnPlane_Q(), 2);
    struct Case {
        char const * what;
        D3DXVECTOR3 origin, direction;
        int count;
        D3DXVECTOR3 first, second;
    } const cases[] = {
        {"across at floor level", {-5, 0, 0}, {1, 0, 0}, 2, {-1, 0, 0}, {1, 0, 0}},
        {"across, long direction", {-5, 0, 0.5f}, {4, 0, 0}, 2, {-1, 0, 0.5f}, {1, 0, 0.5f}},
        {"across along z", {0.5f, 1.5f, 5}, {0, 0, -1}, 2, {0.5f, 1.5f, 1}, {0.5f, 1.5f, -1}},
        {"just under the top", {-5, 1.9f, 0}, {1, 0, 0}, 2, {-1, 1.9f, 0}, {1, 1.9f, 0}},
        {"over the top", {-5, 2.5f, 0}, {1, 0, 0}, 0, {}, {}},
        {"under the floor", {-5, -0.5f, 0}, {1, 0, 0}, 0, {}, {}},
        {"down through the box", {0, 5, 0}, {0, -1, 0}, 2, {0, 2, 0}, {0, 0, 0}},
        {"pointing away", {-5, 0, 0}, {-1, 0, 0}, 0, {}, {}},
        {"passing beside", {-5, 0, 3}, {1, 0, 0}, 0, {}, {}},
    };
    for (Case const & c : cases) {
        D3DXVECTOR3 points[2];
        int count = -1;
        // The points are the entry and the exit, in order along the ray; going down from y = 5,
        // the ray enters at the top, y = 2, and leaves at the floor, y = 0.
        EXPECT_EQ(box.findIntersection(c.origin, c.direction, count, points), c.count > 0) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        if (c.count > 0) {
            EXPECT_TRUE(near(points[0], c.first)) << c.what;
        }
        if (c.count > 1) {
            EXPECT_TRUE(near(points[1], c.second)) << c.what;
        }
    }

    // Turned a quarter: the long side now lies along the object's z.
    COBBBounds const wall(D3DXVECTOR2(2, 0.5f), quarterTurn(), 2);
    D3DXVECTOR3 points[2];
    int count = 0;
    // The long extent of 2 now lies along object z, so the ray along z enters at -2 and leaves at
    // 2.
    ASSERT_TRUE(wall.findIntersection(D3DXVECTOR3(0, 0, -5), D3DXVECTOR3(0, 0, 1), count, points));
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(near(points[0], D3DXVECTOR3(0, 0, -2)));
    EXPECT_TRUE(near(points[1], D3DXVECTOR3(0, 0, 2)));
}
