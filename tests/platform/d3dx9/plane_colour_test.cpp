/*
 * Checks the plane and colour routines against values worked out by hand. The plane tests cover
 * building a plane from three points or from a point and a normal, the dot products,
 * normalization, meeting a line, and transforming by a matrix. The colour tests cover the
 * arithmetic and the conversions between packed and float colours. A plane is (a, b, c, d) with ax
 * + by + cz + d = 0 throughout.
 */
#include "support/near.h"

using d3dx_test::near;

TEST(D3DXPlane, FromPointsAndFromPointNormal) {
    // Each case gives three points in winding order and the unit plane expected through them. The
    // fourth case is x + y + z = 1, so every normal component is 1/sqrt(3) ≈ 0.57735 and d is its
    // negative.
    struct Case { D3DXVECTOR3 p1, p2, p3; D3DXPLANE expected; };
    // Swapping the second and third points reverses the winding, which flips the sign of all four
    // components, as the first two cases show.
    Case const cases[] = {
        // Counter-clockwise seen from +y in a left-handed frame gives the normal +y.
        {{0, 2, 0}, {0, 2, 1}, {1, 2, 0}, {0, 1, 0, -2}},
        {{0, 2, 0}, {1, 2, 0}, {0, 2, 1}, {0, -1, 0, 2}},
        {{3, 0, 0}, {3, 1, 0}, {3, 0, 5}, {1, 0, 0, -3}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.57735027f, 0.57735027f, 0.57735027f, -0.57735027f}},
    };
    for (Case const & c : cases) {
        D3DXPLANE p;
        EXPECT_EQ(D3DXPlaneFromPoints(&p, &c.p1, &c.p2, &c.p3), &p);
        EXPECT_TRUE(near(p, c.expected));
        // Checking the last point, and not only the first, shows that d agrees with the whole
        // triangle.
        EXPECT_NEAR(D3DXPlaneDotCoord(&p, &c.p3), 0.0f, 1e-6f);
    }
    D3DXPLANE p;
    D3DXVECTOR3 const point(1, 2, 3), normal(0, 0, 2);
    // The normal (0, 0, 2) is not normalized and the plane keeps its length: d = -(normal · point)
    // = -(2 × 3) = -6, so the exact comparison below holds.
    D3DXPlaneFromPointNormal(&p, &point, &normal);
    EXPECT_EQ(p, D3DXPLANE(0, 0, 2, -6));
}

TEST(D3DXPlane, DotProductsAndNormalize) {
    D3DXPLANE const p(0, 3, 4, 10);
    D3DXVECTOR3 const v(1, 1, 1);
    D3DXVECTOR4 const w(1, 1, 1, 2);
    // DotCoord treats the point as w = 1: 3 + 4 + 10 = 17. DotNormal drops d: 7. Dot uses the
    // given w: 3 + 4 + 10 × 2 = 27.
    EXPECT_EQ(D3DXPlaneDotCoord(&p, &v), 17.0f);
    EXPECT_EQ(D3DXPlaneDotNormal(&p, &v), 7.0f);
    EXPECT_EQ(D3DXPlaneDot(&p, &w), 27.0f);
    D3DXPLANE n;
    // All four components are divided by the normal's length 5, so d becomes 2. A zero normal
    // gives the all-zero plane instead of a division by zero.
    EXPECT_TRUE(near(*D3DXPlaneNormalize(&n, &p), D3DXPLANE(0, 0.6f, 0.8f, 2)));
    D3DXPLANE const degenerate(0, 0, 0, 5);
    EXPECT_EQ(*D3DXPlaneNormalize(&n, &degenerate), D3DXPLANE(0, 0, 0, 0));
    EXPECT_EQ(-p, D3DXPLANE(0, -3, -4, -10));
    EXPECT_EQ(p * 0.5f, D3DXPLANE(0, 1.5f, 2, 5));
}

TEST(D3DXPlane, IntersectLineMeetsTheInfiniteLineOrNothing) {
    D3DXPLANE const ground(0, 1, 0, -2); // y = 2
    struct Case { D3DXVECTOR3 a, b; bool hits; D3DXVECTOR3 at; };
    // The second case meets y = 2 at parameter (10 - 2) / (10 - 8) = 4, which lies past b. The
    // third meets it at 0.5, giving (2, 2, 0). Both lines with no single meeting point return
    // null.
    Case const cases[] = {
        {{1, 5, 1}, {1, -5, 1}, true, {1, 2, 1}},
        {{0, 10, 0}, {0, 8, 0}, true, {0, 2, 0}},   // beyond the second point
        {{0, 0, 0}, {4, 4, 0}, true, {2, 2, 0}},
        {{0, 3, 0}, {5, 3, 5}, false, {}},          // parallel
        {{0, 2, 0}, {5, 2, 5}, false, {}},          // lying in the plane
    };
    for (Case const & c : cases) {
        // Filled with a marker so that a reported hit must have written the point.
        D3DXVECTOR3 out(-9, -9, -9);
        D3DXVECTOR3 * r = D3DXPlaneIntersectLine(&out, &ground, &c.a, &c.b);
        if (c.hits) {
            EXPECT_EQ(r, &out);
            EXPECT_TRUE(near(out, c.at));
        } else {
            EXPECT_EQ(r, nullptr);
        }
    }
}

TEST(D3DXPlane, TransformTakesTheInverseTranspose) {
    D3DXPLANE const p(0, 1, 0, -2); // y = 2
    D3DXMATRIX move, inverse, inverseTranspose;
    D3DXMatrixTranslation(&move, 0, 3, 0);
    D3DXMatrixInverse(&inverse, nullptr, &move);
    D3DXMatrixTranspose(&inverseTranspose, &inverse);
    D3DXPLANE moved;
    // With the inverse transpose of a translation by 3 along y, d becomes d - 3b = -2 - 3 = -5,
    // which is the plane y = 5.
    D3DXPlaneTransform(&moved, &p, &inverseTranspose);
    EXPECT_TRUE(near(moved, D3DXPLANE(0, 1, 0, -5)));

    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2); // a rotation is its own inverse transpose
    D3DXPLANE turned = p;
    // The output aliases the input. The normal (0, 1, 0) turns to (-1, 0, 0) and d stays -2,
    // giving the plane x = -2.
    D3DXPlaneTransform(&turned, &turned, &turn);
    EXPECT_TRUE(near(turned, D3DXPLANE(-1, 0, 0, -2)));
    D3DXVECTOR3 const onPlane(0, 2, 0);
    D3DXVECTOR3 rotated;
    D3DXVec3TransformCoord(&rotated, &onPlane, &turn);
    // The point (0, 2, 0) turns to (-2, 0, 0), which must lie on the turned plane.
    EXPECT_NEAR(D3DXPlaneDotCoord(&turned, &rotated), 0.0f, 1e-6f);
}

TEST(D3DXColour, ArithmeticKeepsAlphaWhereItShould) {
    D3DXCOLOR const a(0.2f, 0.4f, 0.6f, 0.8f), b(0.5f, 0.5f, 1.0f, 0.5f);
    D3DXCOLOR r;
    // Add and subtract act on alpha as well and do not clamp, which gives 1.6 and 1.3. Modulate
    // multiplies alpha too (0.8 × 0.5 = 0.4), while negative replaces only red, green and blue
    // with 1 - value.
    EXPECT_TRUE(near(*D3DXColorAdd(&r, &a, &b), D3DXCOLOR(0.7f, 0.9f, 1.6f, 1.3f)));
    EXPECT_TRUE(near(*D3DXColorSubtract(&r, &a, &b), D3DXCOLOR(-0.3f, -0.1f, -0.4f, 0.3f)));
    EXPECT_TRUE(near(*D3DXColorScale(&r, &a, 0.5f), D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f)));
    EXPECT_TRUE(near(*D3DXColorModulate(&r, &a, &b), D3DXCOLOR(0.1f, 0.2f, 0.6f, 0.4f)));
    EXPECT_TRUE(near(*D3DXColorLerp(&r, &a, &b, 0.5f), D3DXCOLOR(0.35f, 0.45f, 0.8f, 0.65f)));
    EXPECT_TRUE(near(*D3DXColorNegative(&r, &a), D3DXCOLOR(0.8f, 0.6f, 0.4f, 0.8f)));
    EXPECT_TRUE(near(a + b, D3DXCOLOR(0.7f, 0.9f, 1.6f, 1.3f)));
    EXPECT_TRUE(near(a - b, D3DXCOLOR(-0.3f, -0.1f, -0.4f, 0.3f)));
    EXPECT_TRUE(near(2.0f * a, D3DXCOLOR(0.4f, 0.8f, 1.2f, 1.6f)));
    EXPECT_TRUE(near(a / 2.0f, D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f)));
    r = a;
    // With the output aliasing both inputs, every component is squared, alpha included.
    D3DXColorModulate(&r, &r, &r);
    EXPECT_TRUE(near(r, D3DXCOLOR(0.04f, 0.16f, 0.36f, 0.64f)));
}

TEST(D3DXColour, PackedConversionsRoundTripAndClamp) {
    // The expected value below reads the packed word as alpha, red, green and blue, one byte each,
    // scaled by 1/255.
    D3DXCOLOR const c(D3DCOLOR(0x80FF4000u));
    EXPECT_TRUE(near(c, D3DXCOLOR(1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f)));
    EXPECT_EQ(static_cast<D3DCOLOR>(c), 0x80FF4000u);
    // Out-of-range channels clamp, 2 to 0xFF and -1 to 0, and 0.5 × 255 = 127.5 becomes 0x80.
    EXPECT_EQ(static_cast<D3DCOLOR>(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f)), 0xFFFF0080u);
    D3DCOLORVALUE const value = {0.1f, 0.2f, 0.3f, 0.4f};
    D3DXCOLOR const fromValue(value);
    // The colour converts to a D3DCOLORVALUE reference that holds the same channels.
    D3DCOLORVALUE const & back = fromValue;
    EXPECT_EQ(back.b, 0.3f);
    float const raw[] = {0.5f, 0.25f, 0.125f, 1.0f};
    EXPECT_EQ(D3DXCOLOR(raw), D3DXCOLOR(0.5f, 0.25f, 0.125f, 1.0f));
}
