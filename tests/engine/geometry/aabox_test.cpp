/*
 * Checks the axis-aligned box: it starts zeroed, grows from inverted limits when points and other
 * boxes are added, and reports its size and centre. It also checks the box's tests against rays,
 * spheres and the six frustum planes a CCamera produces. The frustum test is checked twice: once
 * against a default camera with hand-picked boxes, and once against a plane-by-plane rule over
 * 20000 seeded random planes and boxes.
 */
#include <gtest/gtest.h>

#include "engine/geometry/AABox.h"
#include "engine/geometry/Camera.h"
#include "support/near.h"

#include <cfloat>

using d3dx_test::near;

TEST(AABox, StartsAtZeroAndGrowsFromTheInverseLimits) {
    CAABox box;
    EXPECT_EQ(box.minimum, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(box.maximum, D3DXVECTOR3(0, 0, 0));

    // With the minimum at FLT_MAX and the maximum at -FLT_MAX, the first point added becomes both
    // corners, as the next check shows.
    box.setToInverseLimits();
    EXPECT_EQ(box.minimum, D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(box.maximum, D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    box.extend(D3DXVECTOR3(1, -2, 3));
    EXPECT_EQ(box.minimum, D3DXVECTOR3(1, -2, 3));
    EXPECT_EQ(box.maximum, D3DXVECTOR3(1, -2, 3));

    // Adding (-1, 0, 5) lowers x to -1 and raises y to 0 and z to 5, while the other bounds stay
    // as they were.
    box.extend(D3DXVECTOR3(-1, 0, 5));
    EXPECT_EQ(box.minimum, D3DXVECTOR3(-1, -2, 3));
    EXPECT_EQ(box.maximum, D3DXVECTOR3(1, 0, 5));
    // Adding a box merges its corners: y reaches down to -5 and up to 7, and the other axes stay
    // inside the box.
    box.extend(CAABox(D3DXVECTOR3(0, -5, 4), D3DXVECTOR3(0.5f, 7, 4)));
    EXPECT_EQ(box.minimum, D3DXVECTOR3(-1, -5, 3));
    EXPECT_EQ(box.maximum, D3DXVECTOR3(1, 7, 5));
    // Size is maximum − minimum, (1 − −1, 7 − −5, 5 − 3) = (2, 12, 2); the centre is their
    // midpoint, (0, 1, 4).
    EXPECT_EQ(box.size(), D3DXVECTOR3(2, 12, 2));
    EXPECT_EQ(box.center(), D3DXVECTOR3(0, 1, 4));

    // setToZero collapses both corners to the origin, unlike setToInverseLimits, which prepares
    // the box for growth.
    box.setToZero();
    EXPECT_EQ(box.minimum, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(box.maximum, D3DXVECTOR3(0, 0, 0));
    box.set(D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(2, 2, 2));
    EXPECT_EQ(box.maximum, D3DXVECTOR3(2, 2, 2));
}

TEST(AABox, RayTest) {
    CAABox const box(D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(1, 1, 1));
    struct Case {
        D3DXVECTOR3 position, direction;
        bool hit;
    } const cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true},
        {{-5, 0, 0}, {-1, 0, 0}, false},  // pointing away
        {{-5, 2, 0}, {1, 0, 0}, false},   // passes above
        {{0, 0, 0}, {0, 1, 0}, true},     // starts inside
        {{-5, -5, -5}, {1, 1, 1}, true},  // through the corners
    };
    // Each case is a ray from position along direction against the cube from -1 to 1.
    for (Case const & c : cases) EXPECT_EQ(box.intersects(c.position, c.direction), c.hit);
}

TEST(AABox, SphereTestNeverCullsASphereThatTouchesTheBox) {
    // A flat box: its longest half edge (2) is well short of its half
    // diagonal (about 2.3).
    CAABox const box(D3DXVECTOR3(-2, -1, -0.5f), D3DXVECTOR3(2, 1, 0.5f));
    // outward is the unit vector towards the corner, so corner + outward × 0.2 lies 0.2 beyond the
    // corner, and a radius of 0.3 reaches 0.1 back into the box.
    D3DXVECTOR3 const corner(2, 1, 0.5f);
    D3DXVECTOR3 outward;
    D3DXVec3Normalize(&outward, &corner);
    struct Case {
        char const * what;
        D3DXVECTOR3 center;
        float radius;
        bool kept;
    } const cases[] = {
        {"centre inside", {0, 0, 0}, 0.1f, true},
        {"overlapping a face", {2.5f, 0, 0}, 1.0f, true},
        {"overlapping a corner", corner + outward * 0.2f, 0.3f, true},
        {"overlapping an edge", {2.2f, 1.2f, 0}, 0.3f, true},
        {"far away", {10, 0, 0}, 1.0f, false},
        {"far along the diagonal", corner * 3.0f, 1.0f, false},
    };
    // Edge case: from (2.2, 1.2, 0) the nearest edge point is (2, 1, 0), at √0.08 ≈ 0.283 < 0.3.
    // Far diagonal: corner × 3 lies 2 × |corner| ≈ 4.58 from the corner, beyond a radius of 1.
    for (Case const & c : cases) EXPECT_EQ(box.intersects(c.center, c.radius), c.kept) << c.what;
}

TEST(AABox, FrustumTestAgainstTheDefaultCamera) {
    CCamera camera;  // at the origin looking along +z, near 10, far 1000
    D3DXPLANE planes[6];
    // The planes are taken normalised, so each plane's value at a point is its signed distance,
    // with inside on the positive side.
    camera.getPlanes(planes, true);
    struct Case {
        char const * what;
        CAABox box;
        bool kept;
    } const cases[] = {
        {"well inside", {{-1, -1, 99}, {1, 1, 101}}, true},
        {"straddling the near plane", {{-1, -1, 5}, {1, 1, 15}}, true},
        {"straddling the left plane", {{-200, -1, 99}, {0, 1, 101}}, true},
        {"containing the whole view", {{-5000, -5000, -5000}, {5000, 5000, 5000}}, true},
        {"behind the camera", {{-1, -1, -20}, {1, 1, -11}}, false},
        {"before the near plane", {{-1, -1, 1}, {1, 1, 9}}, false},
        {"beyond the far plane", {{-1, -1, 1001}, {1, 1, 1100}}, false},
        {"left of the view", {{-400, -1, 99}, {-300, 1, 101}}, false},
        {"right of the view", {{300, -1, 99}, {400, 1, 101}}, false},
        {"above the view", {{-1, 150, 99}, {1, 200, 101}}, false},
        {"below the view", {{-1, -200, 99}, {1, -150, 101}}, false},
    };
    // "Before the near plane" covers z 1..9, all short of the near distance 10; the side cases lie
    // beyond the view's half width of 1.3 × z at z ≈ 100.
    for (Case const & c : cases) EXPECT_EQ(c.box.intersects(planes), c.kept) << c.what;
}

// The frustum test checks all six planes at once; it must keep exactly the
// boxes that the plane-by-plane rule keeps, for any plane in any slot, signed
// zeros, planes a box touches and boxes whose corners are swapped included.
TEST(AABox, FrustumTestAgreesWithThePlaneByPlaneRule) {
    // Reference rule: for each plane, take the box corner furthest along the plane's normal; if
    // even that corner is behind the plane, the box is rejected.
    auto rule = [](CAABox const & box, D3DXPLANE const * planes) {
        for (int i = 0; i < 6; ++i) {
            D3DXPLANE const & p = planes[i];
            // -0.0f >= 0.0f holds, so a signed-zero component picks the maximum just as +0 does;
            // the tested method must match this on ties.
            float const x = p.a >= 0.0f ? box.maximum.x : box.minimum.x;
            float const y = p.b >= 0.0f ? box.maximum.y : box.minimum.y;
            float const z = p.c >= 0.0f ? box.maximum.z : box.minimum.z;
            if (p.a * x + p.b * y + p.c * z + p.d < 0.0f) return false;
        }
        return true;
    };
    // A fixed seed makes each run use the same planes and boxes, so a failing round can be
    // reproduced.
    unsigned seed = 7;
    // Small integers and signed zeros, so that exact touches and ties happen.
    auto value = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The top four bits give 0..15; subtracting 8 gives integers from -8 to 7.
        int const v = static_cast<int>(seed >> 28) - 8;
        // A zero turns into -0.0f when bit 8 of the seed is set, so both signed zeros appear.
        return v == 0 && (seed & 0x100) ? -0.0f : static_cast<float>(v);
    };
    int kept = 0, rejected = 0;
    for (int round = 0; round < 20000; ++round) {
        D3DXPLANE planes[6];
        // The plane distance is scaled by 4, giving -32..28, so planes reach beyond as well as
        // through the small boxes.
        for (D3DXPLANE & p : planes) p = D3DXPLANE(value(), value(), value(), value() * 4);
        // The two corners are drawn independently, so the minimum may exceed the maximum on any
        // axis.
        CAABox const box({value(), value(), value()}, {value(), value(), value()});
        bool const expected = rule(box, planes);
        ASSERT_EQ(box.intersects(planes), expected) << "round " << round;
        ++(expected ? kept : rejected);
    }
    // Both outcomes must occur often enough for the agreement above to mean something.
    EXPECT_GT(kept, 100);
    EXPECT_GT(rejected, 100);
}
