/*
 * Checks the two-, three- and four-component vector routines. It covers component arithmetic,
 * cross and dot products, normalization, and transforms by a matrix with their differing treatment
 * of the fourth component. It also covers projection to and from a viewport, the constructors and
 * the angle helpers. Most results are exact small values compared with EXPECT_EQ, while square
 * roots and trigonometry go through near. The aliasing test requires each routine to read its
 * inputs before writing an output that shares their memory.
 */
#include "support/near.h"

using d3dx_test::identity;
using d3dx_test::near;
using d3dx_test::transformCoord;

TEST(D3DXVector, ThreeComponentArithmetic) {
    D3DXVECTOR3 const a(1, 2, 3), b(-4, 5, 0.5f);
    D3DXVECTOR3 r;
    EXPECT_EQ(*D3DXVec3Add(&r, &a, &b), D3DXVECTOR3(-3, 7, 3.5f));
    EXPECT_EQ(*D3DXVec3Subtract(&r, &a, &b), D3DXVECTOR3(5, -3, 2.5f));
    EXPECT_EQ(*D3DXVec3Scale(&r, &a, -2), D3DXVECTOR3(-2, -4, -6));
    // Dot: -4 + 10 + 1.5 = 7.5. Lerp at 0.25 is a + 0.25(b - a), so for x that is 1 + 0.25 × -5 =
    // -0.25.
    EXPECT_EQ(D3DXVec3Dot(&a, &b), -4 + 10 + 1.5f);
    EXPECT_EQ(*D3DXVec3Lerp(&r, &a, &b, 0.25f), D3DXVECTOR3(-0.25f, 2.75f, 2.375f));
    // Minimize and maximize choose per component, so the result can mix both inputs.
    EXPECT_EQ(*D3DXVec3Minimize(&r, &a, &b), D3DXVECTOR3(-4, 2, 0.5f));
    EXPECT_EQ(*D3DXVec3Maximize(&r, &a, &b), D3DXVECTOR3(1, 5, 3));
    D3DXVECTOR3 const x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(*D3DXVec3Cross(&r, &x, &y), D3DXVECTOR3(0, 0, 1));
    // Reversing the operands flips the sign, which pins down x × y = +z.
    EXPECT_EQ(*D3DXVec3Cross(&r, &y, &x), D3DXVECTOR3(0, 0, -1));
    D3DXVECTOR3 const v345(3, 4, 0);
    EXPECT_EQ(D3DXVec3Length(&v345), 5.0f);
    EXPECT_EQ(D3DXVec3LengthSq(&v345), 25.0f);
    EXPECT_TRUE(near(*D3DXVec3Normalize(&r, &v345), D3DXVECTOR3(0.6f, 0.8f, 0)));
    D3DXVECTOR3 const zero(0, 0, 0);
    // Normalizing the zero vector returns zero rather than dividing by zero.
    EXPECT_EQ(*D3DXVec3Normalize(&r, &zero), zero);
}

TEST(D3DXVector, OutputMayAliasAnInput) {
    D3DXVECTOR3 a(1, 2, 3);
    D3DXVECTOR3 const b(4, 5, 6);
    // The output aliases the first input, so all of a must be read before writing: (2·6 - 3·5, 3·4
    // - 1·6, 1·5 - 2·4) = (-3, 6, -3).
    D3DXVec3Cross(&a, &a, &b);
    EXPECT_EQ(a, D3DXVECTOR3(2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4));

    D3DXMATRIX rotation;
    D3DXMatrixRotationZ(&rotation, D3DX_PI / 2);
    D3DXVECTOR3 v(1, 0, 0);
    D3DXVec3TransformCoord(&v, &v, &rotation);
    EXPECT_TRUE(near(v, D3DXVECTOR3(0, 1, 0)));
    // TransformNormal applies the same quarter turn about z again, so (0, 1, 0) becomes (-1, 0,
    // 0).
    D3DXVec3TransformNormal(&v, &v, &rotation);
    EXPECT_TRUE(near(v, D3DXVECTOR3(-1, 0, 0)));

    D3DXVECTOR4 w(1, 0, 0, 1);
    D3DXVec4Transform(&w, &w, &rotation);
    EXPECT_TRUE(near(w, D3DXVECTOR4(0, 1, 0, 1)));
}

TEST(D3DXVector, TransformsTreatTheFourthComponentAsTheyShould) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 10, 20, 30);
    D3DXVECTOR3 const p(1, 2, 3);
    D3DXVECTOR4 w;
    // Vec3Transform takes w as 1 and returns the full four-component product, so the translation
    // shows and w stays 1. TransformCoord gives the same point after dividing by that w.
    // TransformNormal takes w as 0 and so ignores the translation.
    EXPECT_EQ(*D3DXVec3Transform(&w, &p, &m), D3DXVECTOR4(11, 22, 33, 1));
    D3DXVECTOR3 r;
    EXPECT_EQ(*D3DXVec3TransformCoord(&r, &p, &m), D3DXVECTOR3(11, 22, 33));
    EXPECT_EQ(*D3DXVec3TransformNormal(&r, &p, &m), p);

    // Coordinates are divided by the resulting w.
    D3DXMATRIX homogeneous = identity();
    homogeneous._44 = 2.0f;
    homogeneous._34 = 1.0f;
    // With _34 = 1 and _44 = 2, the resulting w is 3 × 1 + 1 × 2 = 5, and (1, 2, 3) / 5 = (0.2,
    // 0.4, 0.6).
    EXPECT_EQ(*D3DXVec3TransformCoord(&r, &p, &homogeneous), D3DXVECTOR3(0.2f, 0.4f, 0.6f));

    D3DXVECTOR2 const p2(1, 2);
    D3DXVECTOR2 r2;
    // A two-component point is taken as z = 0 and w = 1, so z picks up only the translation's 30.
    EXPECT_EQ(*D3DXVec2Transform(&w, &p2, &m), D3DXVECTOR4(11, 22, 30, 1));
    EXPECT_EQ(*D3DXVec2TransformCoord(&r2, &p2, &m), D3DXVECTOR2(11, 22));
    EXPECT_EQ(*D3DXVec2TransformNormal(&r2, &p2, &m), p2);

    D3DXVECTOR4 const v4(1, 2, 3, 0);
    // Vec4Transform uses the given w: with w = 0 the translation has no effect, and with w = 1 it
    // applies in full.
    EXPECT_EQ(*D3DXVec4Transform(&w, &v4, &m), v4);
    D3DXVECTOR4 const p4(D3DXVECTOR3(1, 2, 3), 1);
    EXPECT_EQ(*D3DXVec4Transform(&w, &p4, &m), D3DXVECTOR4(11, 22, 33, 1));
}

TEST(D3DXVector, TwoAndFourComponentArithmetic) {
    D3DXVECTOR2 const a(3, 4), b(-1, 2);
    D3DXVECTOR2 r;
    EXPECT_EQ(*D3DXVec2Add(&r, &a, &b), D3DXVECTOR2(2, 6));
    EXPECT_EQ(*D3DXVec2Subtract(&r, &a, &b), D3DXVECTOR2(4, 2));
    EXPECT_EQ(*D3DXVec2Scale(&r, &a, 0.5f), D3DXVECTOR2(1.5f, 2));
    EXPECT_EQ(D3DXVec2Dot(&a, &b), 5.0f);
    // CCW is the z of the 2D cross product: 3 × 2 - 4 × (-1) = 10.
    EXPECT_EQ(D3DXVec2CCW(&a, &b), 3 * 2 - 4 * -1.0f);
    EXPECT_EQ(D3DXVec2Length(&a), 5.0f);
    EXPECT_EQ(D3DXVec2LengthSq(&a), 25.0f);
    EXPECT_TRUE(near(*D3DXVec2Normalize(&r, &a), D3DXVECTOR2(0.6f, 0.8f)));
    EXPECT_EQ(*D3DXVec2Lerp(&r, &a, &b, 0.5f), D3DXVECTOR2(1, 3));
    EXPECT_EQ(*D3DXVec2Minimize(&r, &a, &b), D3DXVECTOR2(-1, 2));
    EXPECT_EQ(*D3DXVec2Maximize(&r, &a, &b), D3DXVECTOR2(3, 4));

    D3DXVECTOR4 const c(1, 2, 2, 4), d(0, -1, 3, 1);
    D3DXVECTOR4 s;
    EXPECT_EQ(*D3DXVec4Add(&s, &c, &d), D3DXVECTOR4(1, 1, 5, 5));
    EXPECT_EQ(*D3DXVec4Subtract(&s, &c, &d), D3DXVECTOR4(1, 3, -1, 3));
    EXPECT_EQ(*D3DXVec4Scale(&s, &c, 2), D3DXVECTOR4(2, 4, 4, 8));
    // The dot product is 0 - 2 + 6 + 4 = 8. The length is sqrt(1 + 4 + 4 + 16) = 5, so normalizing
    // divides by 5.
    EXPECT_EQ(D3DXVec4Dot(&c, &d), 8.0f);
    EXPECT_EQ(D3DXVec4Length(&c), 5.0f);
    EXPECT_EQ(D3DXVec4LengthSq(&c), 25.0f);
    EXPECT_TRUE(near(*D3DXVec4Normalize(&s, &c), D3DXVECTOR4(0.2f, 0.4f, 0.4f, 0.8f)));
    // t = 1 gives the second vector exactly.
    EXPECT_EQ(*D3DXVec4Lerp(&s, &c, &d, 1.0f), d);
    EXPECT_EQ(*D3DXVec4Minimize(&s, &c, &d), D3DXVECTOR4(0, -1, 2, 1));
    EXPECT_EQ(*D3DXVec4Maximize(&s, &c, &d), D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_EQ(c / 2.0f, D3DXVECTOR4(0.5f, 1, 1, 2));
    EXPECT_EQ(2.0f * c, c * 2.0f);
}

TEST(D3DXVector, ProjectAndUnprojectThroughTheViewport) {
    // The viewport starts at (10, 20) and is 640 × 480, so its centre is (10 + 320, 20 + 240) =
    // (330, 260). Depth runs from 0 to 1.
    D3DVIEWPORT9 const viewport = {10, 20, 640, 480, 0.0f, 1.0f};
    D3DXMATRIX projection, view, world;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 640.0f / 480.0f, 1.0f, 100.0f);
    D3DXVECTOR3 const eye(0, 5, -10), at(0, 5, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The world translation moves the probe points 20 along z, so (0, 5, 0) ends at (0, 5, 20),
    // straight ahead of the eye at (0, 5, -10).
    D3DXMatrixTranslation(&world, 0, 0, 20);

    // A point on the line of sight lands on the viewport's centre.
    D3DXVECTOR3 const onAxis(0, 5, 0);
    D3DXVECTOR3 screen;
    EXPECT_EQ(D3DXVec3Project(&screen, &onAxis, &viewport, &projection, &view, &world), &screen);
    EXPECT_NEAR(screen.x, 330.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 260.0f, 1e-3f);
    // The point is 30 units ahead, between the near plane at 1 and the far plane at 100, so its
    // depth lies strictly inside 0..1.
    EXPECT_GT(screen.z, 0.0f);
    EXPECT_LT(screen.z, 1.0f);

    // Up in the world is up on the screen, which is a smaller y.
    D3DXVECTOR3 const above(0, 6, 0);
    D3DXVECTOR3 screenAbove;
    D3DXVec3Project(&screenAbove, &above, &viewport, &projection, &view, &world);
    EXPECT_LT(screenAbove.y, screen.y);

    D3DXVECTOR3 const points[] = {{0, 5, 0}, {3, -2, 4}, {-7, 11, 30}};
    for (D3DXVECTOR3 const & p : points) {
        D3DXVECTOR3 s, back;
        D3DXVec3Project(&s, &p, &viewport, &projection, &view, &world);
        // Unprojecting the screen point must give back the world point within 2e-3, for points
        // both on and off the axis.
        ASSERT_NE(D3DXVec3Unproject(&back, &s, &viewport, &projection, &view, &world), nullptr);
        EXPECT_TRUE(near(back, p, 2e-3f));
    }

    // Null matrices are identities: the cube -1..1 fills the viewport.
    D3DXVECTOR3 const corner(1, 1, 0.5f);
    D3DXVec3Project(&screen, &corner, &viewport, nullptr, nullptr, nullptr);
    // x = 1 maps to 10 + 640 = 650, y = 1 maps to the top edge at 20, and z = 0.5 passes through
    // unchanged with depth 0..1.
    EXPECT_TRUE(near(screen, D3DXVECTOR3(650, 20, 0.5f)));

    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 0, 1, 1);
    D3DXVECTOR3 out;
    // A zero x scale makes the projection singular, so unprojecting reports failure with null.
    EXPECT_EQ(D3DXVec3Unproject(&out, &screen, &viewport, &flat, nullptr, nullptr), nullptr);
}

TEST(D3DXVector, ValueTypeConstructors) {
    float const raw[] = {1, 2, 3, 4};
    EXPECT_EQ(D3DXVECTOR2(raw), D3DXVECTOR2(1, 2));
    EXPECT_EQ(D3DXVECTOR3(raw), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(D3DXVECTOR4(raw), D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_EQ(D3DXVECTOR4(D3DXVECTOR3(5, 6, 7), 8), D3DXVECTOR4(5, 6, 7, 8));
    D3DVECTOR const plain = {1, 2, 3};
    EXPECT_EQ(D3DXVECTOR3(plain), D3DXVECTOR3(1, 2, 3));
    D3DXVECTOR3 v(7, 8, 9);
    // The vector converts to a float pointer over x, y and z in that order.
    float * p = v;
    EXPECT_EQ(p[2], 9.0f);
}

TEST(D3DXVector, DegreeAndRadianHelpers) {
    EXPECT_FLOAT_EQ(D3DXToRadian(180.0f), D3DX_PI);
    EXPECT_FLOAT_EQ(D3DXToDegree(D3DX_PI / 2), 90.0f);
    // D3DX_PI is the float nearest π and is compared exactly; D3DX_1BYPI is its reciprocal.
    EXPECT_EQ(D3DX_PI, 3.1415927410125732f);
    EXPECT_FLOAT_EQ(D3DX_1BYPI * D3DX_PI, 1.0f);
}
