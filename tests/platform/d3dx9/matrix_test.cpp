/*
 * Checks the D3DX matrix functions against hand-worked values: elementary rotations, inverse and
 * determinant, output aliasing an input, row-vector multiplication order, arithmetic operators,
 * view and projection builders, and building and decomposing transforms. Small helpers supply
 * fixed test matrices. The support functions transformCoord, near and sameRotation do the
 * comparisons, with looser tolerances passed where rounding adds up.
 */
#include "support/near.h"

using d3dx_test::identity;
using d3dx_test::near;
using d3dx_test::sameRotation;
using d3dx_test::transformCoord;

namespace {

D3DXMATRIX rotationY(float angle) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, angle);
    return m;
}

// Rows (2,1,0,3), (-1,4,2,0), (0.5,0,3,1), (7,-2,1,5); a non-singular matrix with determinant
// -113, as the determinant test checks.
D3DXMATRIX general() {
    return D3DXMATRIX(2, 1, 0, 3, -1, 4, 2, 0, 0.5f, 0, 3, 1, 7, -2, 1, 5);
}

// Scale, rotate, then translate; the determinant is 2 * 3 * 0.5 = 3, since rotation and
// translation each contribute 1.
D3DXMATRIX srt() {
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 2, 3, 0.5f);
    D3DXMatrixRotationYawPitchRoll(&r, 0.4f, -1.2f, 2.2f);
    D3DXMatrixTranslation(&t, 10, -20, 30);
    return s * r * t;
}

D3DXMATRIX perspective() {
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 3, 4.0f / 3.0f, 1.0f, 500.0f);
    return m;
}

} // namespace

TEST(D3DXMatrix, ElementaryRotationsTurnLeftHanded) {
    struct Case { char const * name; D3DXMATRIX m; D3DXVECTOR3 in, out; };
    D3DXMATRIX rx, rz, ry30;
    D3DXMatrixRotationX(&rx, D3DX_PI / 2);
    D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
    D3DXMatrixRotationY(&ry30, D3DXToRadian(30.0f));
    // Left-handed turns: a quarter turn about Y sends +x to -z and +z to +x; 30 degrees sends
    // (2,0,0) to (2 cos 30, 0, -2 sin 30) = (1.732, 0, -1).
    Case const cases[] = {
        {"Y x", rotationY(D3DX_PI / 2), {1, 0, 0}, {0, 0, -1}},
        {"Y z", rotationY(D3DX_PI / 2), {0, 0, 1}, {1, 0, 0}},
        {"Y y", rotationY(D3DX_PI / 2), {0, 1, 0}, {0, 1, 0}},
        {"X y", rx, {0, 1, 0}, {0, 0, 1}},
        {"X z", rx, {0, 0, 1}, {0, -1, 0}},
        {"Z x", rz, {1, 0, 0}, {0, 1, 0}},
        {"Z y", rz, {0, 1, 0}, {-1, 0, 0}},
        {"Y 30 degrees", ry30, {2, 0, 0}, {2 * 0.8660254f, 0, -1}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near(transformCoord(c.in, c.m), c.out));
    }
    // A long axis gives the same rotation as the unit one.
    D3DXMATRIX axis;
    D3DXVECTOR3 const longY(0, 5, 0);
    D3DXMatrixRotationAxis(&axis, &longY, 0.9f);
    EXPECT_TRUE(near(axis, rotationY(0.9f)));
}

TEST(D3DXMatrix, InverseTimesMatrixIsIdentity) {
    D3DXMATRIX lookAt;
    D3DXVECTOR3 const eye(3, 4, -5), at(0, 1, 2), up(0, 1, 0);
    D3DXMatrixLookAtLH(&lookAt, &eye, &at, &up);
    D3DXMATRIX const cases[] = {identity(), rotationY(1.0f), general(), srt(), perspective(), lookAt};
    for (D3DXMATRIX const & m : cases) {
        D3DXMATRIX inverse;
        float determinant = 0.0f;
        ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &m), &inverse);
        // The tolerance is relative because the perspective and general cases have determinants
        // far from 1.
        EXPECT_NEAR(determinant, D3DXMatrixDeterminant(&m), 1e-4f * std::fabs(determinant));
        EXPECT_TRUE(near(inverse * m, identity(), 1e-4f));
        EXPECT_TRUE(near(m * inverse, identity(), 1e-4f));
    }
}

TEST(D3DXMatrix, DeterminantKnownValues) {
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 3, 4);
    EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&s), 24.0f);
    D3DXMATRIX const m = srt();
    EXPECT_NEAR(D3DXMatrixDeterminant(&m), 3.0f, 1e-4f);
    // Cofactor expansion in exact arithmetic.
    D3DXMATRIX const g = general();
    EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&g), -113.0f);
    D3DXMATRIX swapped = identity();
    // Swapping the first two rows of the identity gives determinant -1.
    swapped._11 = 0; swapped._12 = 1; swapped._21 = 1; swapped._22 = 0;
    EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&swapped), -1.0f);
}

TEST(D3DXMatrix, InverseOfASingularMatrixIsNullAndLeavesTheOutputAlone) {
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    // Presetting out and determinant lets the test see that a failed inverse writes 0 to the
    // determinant but leaves out untouched.
    D3DXMATRIX out = general();
    float determinant = 7.0f;
    EXPECT_EQ(D3DXMatrixInverse(&out, &determinant, &flat), nullptr);
    EXPECT_EQ(determinant, 0.0f);
    EXPECT_EQ(out, general());
    // A null determinant pointer is accepted on the failing path as well.
    EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &flat), nullptr);
}

TEST(D3DXMatrix, OutputMayAliasAnInput) {
    D3DXMATRIX const a = general(), b = srt();
    D3DXMATRIX expected, m;

    // Each aliased call must equal exactly the same call into a separate output, so overwriting an
    // input before it is fully read fails.
    D3DXMatrixMultiply(&expected, &a, &b);
    m = a;
    D3DXMatrixMultiply(&m, &m, &b);
    EXPECT_EQ(m, expected);
    m = b;
    D3DXMatrixMultiply(&m, &a, &m);
    EXPECT_EQ(m, expected);

    D3DXMatrixTranspose(&expected, &a);
    m = a;
    D3DXMatrixTranspose(&m, &m);
    EXPECT_EQ(m, expected);
    EXPECT_EQ(expected._12, a._21);

    D3DXMatrixInverse(&expected, nullptr, &a);
    m = a;
    D3DXMatrixInverse(&m, nullptr, &m);
    EXPECT_EQ(m, expected);

    D3DXMatrixMultiplyTranspose(&expected, &a, &b);
    m = a;
    D3DXMatrixMultiplyTranspose(&m, &m, &b);
    EXPECT_EQ(m, expected);
    D3DXMATRIX transposed;
    // The assignment yields m as an lvalue whose address can be passed; MultiplyTranspose must
    // equal the transpose of a * b.
    D3DXMatrixTranspose(&transposed, &(m = a * b));
    EXPECT_EQ(expected, transposed);
}

TEST(D3DXMatrix, MultiplyWithRowVectorsAppliesTheLeftMatrixFirst) {
    D3DXMATRIX scale, move;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixTranslation(&move, 1, 0, 0);
    D3DXVECTOR3 const p(1, 1, 1);
    // With row vectors, scale * move scales first: (1,1,1) becomes (2,2,2), then (3,2,2); move *
    // scale gives (2,1,1), then (4,2,2).
    EXPECT_EQ(transformCoord(p, scale * move), D3DXVECTOR3(3, 2, 2));
    EXPECT_EQ(transformCoord(p, move * scale), D3DXVECTOR3(4, 2, 2));
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &scale, &move);
    EXPECT_EQ(product, scale * move);
    D3DXMATRIX accumulated = scale;
    accumulated *= move;
    EXPECT_EQ(accumulated, product);
}

TEST(D3DXMatrix, ArithmeticOperatorsAndIdentityChecks) {
    D3DXMATRIX const a = general();
    D3DXMATRIX const id = identity();
    EXPECT_TRUE(D3DXMatrixIsIdentity(&id));
    EXPECT_FALSE(D3DXMatrixIsIdentity(&a));
    D3DXMATRIX sum = a + id;
    // general()._11 is 2, and adding the identity's 1 gives 3.
    EXPECT_EQ(sum._11, 3.0f);
    EXPECT_EQ(sum._12, 1.0f);
    EXPECT_EQ(sum - id, a);
    // _43 of general() is 1, doubled to 2; _14 is 3, halved to 1.5.
    EXPECT_EQ((a * 2.0f)._43, 2.0f);
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ((a / 2.0f)._14, 1.5f);
    EXPECT_EQ(-a + a, id - id);
    // The call operator takes a zero-based row and column, so (3, 0) is _41 = 7.
    EXPECT_EQ(a(3, 0), 7.0f);
    // The array is read row by row, so element 13 lands in _42.
    float const raw[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    D3DXMATRIX const fromArray(raw);
    EXPECT_EQ(fromArray._42, 5.0f);
}

TEST(D3DXMatrix, LookAtLHPutsTheEyeAtTheOriginLookingDownPositiveZ) {
    D3DXVECTOR3 const eye(0, 0, -5), origin(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    EXPECT_EQ(D3DXMatrixLookAtLH(&view, &eye, &origin, &up), &view);
    // Looking from (0,0,-5) at the origin needs only a +5 translation along z.
    EXPECT_TRUE(near(view, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1)));

    D3DXVECTOR3 const eye2(3, 4, -5), at2(0, 1, 2);
    D3DXMatrixLookAtLH(&view, &eye2, &at2, &up);
    D3DXVECTOR3 const toTarget = at2 - eye2;
    EXPECT_TRUE(near(transformCoord(eye2, view), D3DXVECTOR3(0, 0, 0), 1e-5f));
    // at2 - eye2 is (-3,-3,7), so the target lands on +z at sqrt(67).
    EXPECT_TRUE(near(transformCoord(at2, view), D3DXVECTOR3(0, 0, D3DXVec3Length(&toTarget)), 1e-5f));
    // A point above the eye stays up; a point to the right of the view stays right (+x).
    EXPECT_GT(transformCoord(eye2 + D3DXVECTOR3(0, 1, 0), view).y, 0.0f);
    D3DXVECTOR3 right;
    D3DXVec3Cross(&right, &up, &toTarget);
    EXPECT_GT(transformCoord(eye2 + right, view).x, 0.0f);
    // The view transform is rigid and unmirrored, so its determinant is 1.
    EXPECT_NEAR(D3DXMatrixDeterminant(&view), 1.0f, 1e-5f);

    D3DXMatrixLookAtRH(&view, &eye2, &at2, &up);
    // The right-handed form puts the target on -z and the viewer's right on -x.
    EXPECT_TRUE(near(transformCoord(at2, view), D3DXVECTOR3(0, 0, -D3DXVec3Length(&toTarget)), 1e-5f));
    EXPECT_LT(transformCoord(eye2 + right, view).x, 0.0f);
}

TEST(D3DXMatrix, PerspectiveFovLHStructureAndDepthRange) {
    D3DXMATRIX p;
    EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 2, 2.0f, 1.0f, 101.0f), &p);
    // A 90-degree fov gives y scale cot 45 = 1 and x scale 1 / 2 = 0.5; near 1 and far 101 give
    // 101/100 = 1.01 and -1*101/100 = -1.01.
    EXPECT_TRUE(near(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0)));
    // After the divide by w = z, near gives (1.01 - 1.01) / 1 = 0 and far gives (1.01*101 - 1.01)
    // / 101 = 1.
    EXPECT_NEAR(transformCoord(D3DXVECTOR3(0, 0, 1), p).z, 0.0f, 1e-6f);
    EXPECT_NEAR(transformCoord(D3DXVECTOR3(0, 0, 101), p).z, 1.0f, 1e-6f);
    // The edge of the 90-degree vertical field lands on y = 1.
    EXPECT_NEAR(transformCoord(D3DXVECTOR3(0, 7, 7), p).y, 1.0f, 1e-6f);
    EXPECT_NEAR(transformCoord(D3DXVECTOR3(14, 0, 7), p).x, 1.0f, 1e-6f);

    D3DXMATRIX rh;
    D3DXMatrixPerspectiveFovRH(&rh, D3DX_PI / 2, 2.0f, 1.0f, 101.0f);
    // _34 = -1 makes w = -z, so the visible range lies along -z.
    EXPECT_EQ(rh._34, -1.0f);
    EXPECT_NEAR(transformCoord(D3DXVECTOR3(0, 0, -1), rh).z, 0.0f, 1e-6f);
    EXPECT_NEAR(transformCoord(D3DXVECTOR3(0, 0, -101), rh).z, 1.0f, 1e-6f);

    // The width/height and off-centre forms describe the same frustum.
    D3DXMATRIX byExtent, offCenter;
    // Width 4 and height 2 at near 1 give 2/4 = 0.5 and 2/2 = 1, the same scales as the fov form,
    // and the symmetric off-centre box matches too.
    D3DXMatrixPerspectiveLH(&byExtent, 4.0f, 2.0f, 1.0f, 101.0f);
    D3DXMatrixPerspectiveOffCenterLH(&offCenter, -2.0f, 2.0f, -1.0f, 1.0f, 1.0f, 101.0f);
    EXPECT_TRUE(near(byExtent, p));
    EXPECT_TRUE(near(offCenter, p));
    D3DXMatrixPerspectiveOffCenterLH(&offCenter, 0.0f, 2.0f, 0.0f, 1.0f, 1.0f, 101.0f);
    // For the box from (0,0) to (2,1), its corners on the near plane map to the clip-space corners
    // at depth 0.
    EXPECT_TRUE(near(transformCoord(D3DXVECTOR3(2, 1, 1), offCenter), D3DXVECTOR3(1, 1, 0)));
    EXPECT_TRUE(near(transformCoord(D3DXVECTOR3(0, 0, 1), offCenter), D3DXVECTOR3(-1, -1, 0)));
}

TEST(D3DXMatrix, OrthographicProjectionsMapTheBoxToTheUnitCube) {
    D3DXMATRIX o;
    D3DXMatrixOrthoLH(&o, 8.0f, 4.0f, 2.0f, 12.0f);
    // Scales are 2/8, 2/4 and 1/(12-2), and the z offset -2/10 = -0.2 sends z = 2 to 0 and z = 12
    // to 1.
    EXPECT_TRUE(near(o, D3DXMATRIX(0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.1f, 0, 0, 0, -0.2f, 1)));
    EXPECT_TRUE(near(transformCoord(D3DXVECTOR3(4, -2, 2), o), D3DXVECTOR3(1, -1, 0)));
    EXPECT_TRUE(near(transformCoord(D3DXVECTOR3(-4, 2, 12), o), D3DXVECTOR3(-1, 1, 1)));

    D3DXMATRIX rh;
    D3DXMatrixOrthoRH(&rh, 8.0f, 4.0f, 2.0f, 12.0f);
    EXPECT_TRUE(near(transformCoord(D3DXVECTOR3(0, 0, -12), rh), D3DXVECTOR3(0, 0, 1)));

    D3DXMATRIX offCenter;
    D3DXMatrixOrthoOffCenterLH(&offCenter, -4.0f, 4.0f, -2.0f, 2.0f, 2.0f, 12.0f);
    EXPECT_TRUE(near(offCenter, o));
    // Top 0 and bottom 480 flip y, so the screen corner (0,0) maps to (-1,1) and (640,480) maps to
    // (1,-1).
    D3DXMatrixOrthoOffCenterLH(&offCenter, 0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(near(transformCoord(D3DXVECTOR3(0, 0, 0), offCenter), D3DXVECTOR3(-1, 1, 0)));
    EXPECT_TRUE(near(transformCoord(D3DXVECTOR3(640, 480, 1), offCenter), D3DXVECTOR3(1, -1, 1)));
}

TEST(D3DXMatrix, DecomposeRecoversTheTransformationParts) {
    D3DXVECTOR3 const scale(2, 0.5f, 3), move(1, -2, 7);
    D3DXQUATERNION rotation;
    D3DXQuaternionRotationYawPitchRoll(&rotation, 0.5f, 2.9f, -1.3f);
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, nullptr, nullptr, &scale, nullptr, &rotation, &move);

    D3DXVECTOR3 outScale, outMove;
    D3DXQUATERNION outRotation;
    ASSERT_EQ(D3DXMatrixDecompose(&outScale, &outRotation, &outMove, &m), S_OK);
    EXPECT_TRUE(near(outScale, scale));
    EXPECT_TRUE(sameRotation(outRotation, rotation));
    // Translation must come back exactly, while scale and rotation only need to be near.
    EXPECT_EQ(outMove, move);

    // A half turn decomposes too.
    D3DXQUATERNION halfTurn;
    D3DXVECTOR3 const axis(1, 1, 0);
    D3DXQuaternionRotationAxis(&halfTurn, &axis, D3DX_PI);
    D3DXMatrixTransformation(&m, nullptr, nullptr, &scale, nullptr, &halfTurn, &move);
    ASSERT_EQ(D3DXMatrixDecompose(&outScale, &outRotation, &outMove, &m), S_OK);
    EXPECT_TRUE(sameRotation(outRotation, halfTurn));

    // A mirror shows up as a negative x scale, leaving a proper rotation.
    D3DXMatrixScaling(&m, -1, 2, 3);
    ASSERT_EQ(D3DXMatrixDecompose(&outScale, &outRotation, &outMove, &m), S_OK);
    EXPECT_TRUE(near(outScale, D3DXVECTOR3(-1, 2, 3)));
    // Identity quaternion, in x, y, z, w order.
    EXPECT_TRUE(sameRotation(outRotation, D3DXQUATERNION(0, 0, 0, 1)));

    D3DXMatrixScaling(&m, 1, 0, 1);
    // A zero scale cannot be decomposed, and the call must report failure.
    EXPECT_TRUE(FAILED(D3DXMatrixDecompose(&outScale, &outRotation, &outMove, &m)));
}

TEST(D3DXMatrix, TransformationKeepsItsCentresFixed) {
    D3DXVECTOR3 const scalingCenter(1, 2, 3), scaling(2, 3, 4), rotationCenter(-1, 0, 5);
    D3DXQUATERNION scalingRotation, rotation;
    D3DXQuaternionRotationYawPitchRoll(&scalingRotation, 0.3f, 0.2f, 0.1f);
    D3DXQuaternionRotationYawPitchRoll(&rotation, 1.0f, 0, 0);

    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, &scalingCenter, &scalingRotation, &scaling, nullptr, nullptr, nullptr);
    // A scaling centre is a fixed point of scaling about it, even with a scaling rotation applied.
    EXPECT_TRUE(near(transformCoord(scalingCenter, m), scalingCenter, 1e-5f));
    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, &rotationCenter, &rotation, nullptr);
    EXPECT_TRUE(near(transformCoord(rotationCenter, m), rotationCenter, 1e-5f));

    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));

    // Scaling about the origin, then rotating, then moving: the engine's own order.
    D3DXVECTOR3 const move(5, 6, 7);
    D3DXMatrixTransformation(&m, nullptr, nullptr, &scaling, nullptr, &rotation, &move);
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, scaling.x, scaling.y, scaling.z);
    D3DXMatrixRotationQuaternion(&r, &rotation);
    D3DXMatrixTranslation(&t, move.x, move.y, move.z);
    // With no centres, the result is scaling, then rotation, then translation as row-vector
    // products.
    EXPECT_TRUE(near(m, s * r * t, 1e-5f));

    D3DXMATRIX affine, uniform;
    D3DXVECTOR3 const three(3, 3, 3);
    // A scalar scale of 3 with a rotation centre must match the general form given (3,3,3) and no
    // scaling centre.
    D3DXMatrixAffineTransformation(&affine, 3.0f, &rotationCenter, &rotation, &move);
    D3DXMatrixTransformation(&uniform, nullptr, nullptr, &three, &rotationCenter, &rotation, &move);
    EXPECT_TRUE(near(affine, uniform, 1e-5f));
}
