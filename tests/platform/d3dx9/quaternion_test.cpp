/*
 * Checks the quaternion routines against the matrix rotations and against each other. It covers
 * axis-angle construction, conversion to and from matrices including half turns, the order of
 * composition, yaw-pitch-roll, axis-angle extraction, normalize, conjugate, inverse, slerp and the
 * component-wise operators. The table of rotations is shared by the first two tests, so both
 * conversions see the same awkward cases. The small helpers return their results by value so that
 * checks can be written inline.
 */
#include "support/near.h"

using d3dx_test::near;
using d3dx_test::rotateByQuaternion;
using d3dx_test::sameRotation;
using d3dx_test::transformCoord;

namespace {

D3DXQUATERNION axisAngle(D3DXVECTOR3 const & axis, float angle) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

D3DXMATRIX matrixOf(D3DXQUATERNION const & q) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

// One row of kRotations: an axis, which need not be unit length, and an angle in radians.
struct AxisAngle {
    D3DXVECTOR3 axis;
    float angle;
};

// Includes the half turns, where the trace of the matrix is -1 and a naive conversion divides by zero.
AxisAngle const kRotations[] = {
    {{1, 0, 0}, 0.0f},           {{0, 1, 0}, D3DX_PI / 2},     {{1, 0, 0}, D3DX_PI / 3},
    {{0, 0, 1}, -D3DX_PI / 4},   {{1, 2, 3}, 1.0f},            {{-2, 0.5f, 1}, 2.5f},
    {{1, 0, 0}, D3DX_PI},        {{0, 1, 0}, D3DX_PI},         {{0, 0, 1}, D3DX_PI},
    {{1, 1, 0}, D3DX_PI},        {{0, -1, 1}, D3DX_PI},        {{1, 1, 1}, D3DX_PI},
    {{0.3f, -0.2f, 0.9f}, 3.1f},
};

} // namespace

TEST(D3DXQuaternion, RotationAxisMatchesTheMatrixRotationAndRotatesVectorsTheSameWay) {
    D3DXVECTOR3 const probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 3}};
    for (AxisAngle const & c : kRotations) {
        SCOPED_TRACE(c.angle);
        D3DXQUATERNION const q = axisAngle(c.axis, c.angle);
        // Even for an axis such as (1, 2, 3), the result must be a unit quaternion.
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, 1e-6f);
        D3DXMATRIX fromAxis;
        D3DXMatrixRotationAxis(&fromAxis, &c.axis, c.angle);
        EXPECT_TRUE(near(matrixOf(q), fromAxis));
        // The probes include (1, -2, 3), which lies off every axis, so a mix-up between components
        // would show.
        for (D3DXVECTOR3 const & v : probes)
            EXPECT_TRUE(near(rotateByQuaternion(v, q), transformCoord(v, fromAxis), 1e-5f));
    }
}

TEST(D3DXQuaternion, RotationMatrixRoundTripsIncludingHalfTurns) {
    for (AxisAngle const & c : kRotations) {
        SCOPED_TRACE(c.angle);
        D3DXQUATERNION const q = axisAngle(c.axis, c.angle);
        D3DXMATRIX const m = matrixOf(q);
        D3DXQUATERNION back;
        // The call returns the output pointer.
        EXPECT_EQ(D3DXQuaternionRotationMatrix(&back, &m), &back);
        // q and -q produce the same matrix, so the recovered quaternion is compared with
        // sameRotation rather than component by component.
        EXPECT_TRUE(sameRotation(back, q));
    }
}

// Multiply(a, b) applies a first and then b, which matches the row-vector matrix product a × b.
TEST(D3DXQuaternion, MultiplyAppliesTheFirstRotationFirst) {
    D3DXQUATERNION const yaw = axisAngle(D3DXVECTOR3(0, 1, 0), D3DX_PI / 2);
    D3DXQUATERNION const pitch = axisAngle(D3DXVECTOR3(1, 0, 0), D3DX_PI / 2);
    D3DXVECTOR3 const x(1, 0, 0);

    D3DXQUATERNION yawThenPitch, pitchThenYaw;
    D3DXQuaternionMultiply(&yawThenPitch, &yaw, &pitch);
    D3DXQuaternionMultiply(&pitchThenYaw, &pitch, &yaw);
    // (1,0,0) turns to (0,0,-1) about y, then to (0,1,0) about x; about x first it stays put.
    EXPECT_TRUE(near(rotateByQuaternion(x, yawThenPitch), D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(near(rotateByQuaternion(x, pitchThenYaw), D3DXVECTOR3(0, 0, -1)));
    // The same order as the matrix product with row vectors.
    EXPECT_TRUE(near(matrixOf(yawThenPitch), matrixOf(yaw) * matrixOf(pitch)));
    // The * operator and *= follow the same order as D3DXQuaternionMultiply.
    EXPECT_TRUE(near(yaw * pitch, yawThenPitch));
    D3DXQUATERNION accumulated = yaw;
    accumulated *= pitch;
    EXPECT_TRUE(near(accumulated, yawThenPitch));
}

TEST(D3DXQuaternion, YawPitchRollRollsThenPitchesThenYaws) {
    struct Case { float yaw, pitch, roll; };
    Case const cases[] = {{0, 0, 0}, {0.7f, 0, 0}, {0, 0.7f, 0}, {0, 0, 0.7f}, {0.3f, -1.1f, 2.0f}, {-2.5f, 0.4f, -0.9f}};
    for (Case const & c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, c.yaw, c.pitch, c.roll);
        D3DXQUATERNION const roll = axisAngle(D3DXVECTOR3(0, 0, 1), c.roll);
        D3DXQUATERNION const pitch = axisAngle(D3DXVECTOR3(1, 0, 0), c.pitch);
        D3DXQUATERNION const yaw = axisAngle(D3DXVECTOR3(0, 1, 0), c.yaw);
        // Because the left factor applies first, roll * pitch * yaw rolls about z, then pitches
        // about x, then yaws about y. The matrix built from rz * rx * ry below uses the same
        // order.
        EXPECT_TRUE(near(q, roll * pitch * yaw));

        D3DXMATRIX m, rz, rx, ry;
        D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
        D3DXMatrixRotationZ(&rz, c.roll);
        D3DXMatrixRotationX(&rx, c.pitch);
        D3DXMatrixRotationY(&ry, c.yaw);
        EXPECT_TRUE(near(m, rz * rx * ry));
        // Ties together the quaternion and matrix forms of the same three angles.
        EXPECT_TRUE(near(matrixOf(q), m));
    }
}

TEST(D3DXQuaternion, ToAxisAngleGivesTheVectorPartAndTheFullAngle) {
    D3DXVECTOR3 axis;
    // Preset to -1 so that the zero below proves the call wrote it.
    float angle = -1.0f;
    D3DXQUATERNION const identity(0, 0, 0, 1);
    D3DXQuaternionToAxisAngle(&identity, &axis, &angle);
    // The identity has no defined axis, so its zero vector part comes back as the axis.
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, D3DXVECTOR3(0, 0, 0));

    D3DXQUATERNION const q = axisAngle(D3DXVECTOR3(0, -1, 0), D3DX_PI / 2);
    // The axis is the unnormalized vector part: for a quarter turn about -y that is (0, -sin(π/4),
    // 0), about -0.707. The angle comes back as the full π/2, not the half angle.
    D3DXQuaternionToAxisAngle(&q, &axis, &angle);
    EXPECT_NEAR(angle, D3DX_PI / 2, 1e-6f);
    EXPECT_LT(axis.y, 0.0f);
    EXPECT_TRUE(near(axis, D3DXVECTOR3(0, -std::sin(D3DX_PI / 4), 0)));

    // w rounded just above 1 must not turn the angle into NaN.
    D3DXQUATERNION const overshoot(0, 0, 0, 1.0000001f);
    D3DXQuaternionToAxisAngle(&overshoot, &axis, &angle);
    EXPECT_EQ(angle, 0.0f);
}

TEST(D3DXQuaternion, NormalizeConjugateAndInverse) {
    D3DXQUATERNION r;
    // Normalize divides by the length 2, giving the identity. A zero quaternion stays zero instead
    // of dividing by zero.
    D3DXQUATERNION const scaled(0, 0, 0, 2);
    D3DXQuaternionNormalize(&r, &scaled);
    EXPECT_EQ(r, D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_TRUE(D3DXQuaternionIsIdentity(&r));
    D3DXQUATERNION const zero(0, 0, 0, 0);
    D3DXQuaternionNormalize(&r, &zero);
    EXPECT_EQ(r, zero);

    D3DXQUATERNION const q(1, 2, 3, 4);
    D3DXQuaternionConjugate(&r, &q);
    EXPECT_EQ(r, D3DXQUATERNION(-1, -2, -3, 4));
    // The squared length is 1 + 4 + 9 + 16 = 30. Against the conjugate the vector terms change
    // sign, so the dot product is -14 + 16 = 2.
    EXPECT_EQ(D3DXQuaternionLengthSq(&q), 30.0f);
    EXPECT_EQ(D3DXQuaternionDot(&q, &r), -1 - 4 - 9 + 16.0f);

    D3DXQUATERNION inverse;
    // The inverse is the conjugate divided by the squared length 30, so it cancels q from either
    // side.
    D3DXQuaternionInverse(&inverse, &q);
    EXPECT_TRUE(near(inverse * q, D3DXQUATERNION(0, 0, 0, 1)));
    EXPECT_TRUE(near(q * inverse, D3DXQUATERNION(0, 0, 0, 1)));
    EXPECT_FALSE(D3DXQuaternionIsIdentity(&q));
}

TEST(D3DXQuaternion, SlerpFollowsTheShorterArc) {
    D3DXQUATERNION const from(0, 0, 0, 1);
    D3DXQUATERNION const to = axisAngle(D3DXVECTOR3(0, 1, 0), D3DX_PI / 2);
    D3DXQUATERNION r;
    // Halfway from the identity to a quarter turn about y is an eighth turn about y.
    D3DXQuaternionSlerp(&r, &from, &to, 0.5f);
    EXPECT_TRUE(near(r, axisAngle(D3DXVECTOR3(0, 1, 0), D3DX_PI / 4)));
    D3DXQuaternionSlerp(&r, &from, &to, 0.0f);
    EXPECT_TRUE(near(r, from));
    D3DXQuaternionSlerp(&r, &from, &to, 1.0f);
    EXPECT_TRUE(near(r, to));

    // -to is the same rotation; the path must not go the long way round.
    D3DXQUATERNION const negated = -to;
    // The result may come back as either sign of the eighth turn, so it is compared with
    // sameRotation.
    D3DXQuaternionSlerp(&r, &from, &negated, 0.5f);
    EXPECT_TRUE(sameRotation(r, axisAngle(D3DXVECTOR3(0, 1, 0), D3DX_PI / 4)));

    // Equal ends stay put without dividing by sin(0).
    D3DXQuaternionSlerp(&r, &to, &to, 0.3f);
    EXPECT_TRUE(near(r, to));
}

TEST(D3DXQuaternion, OperatorsWorkComponentWise) {
    // Unlike quaternion times quaternion, the scalar operators, sums and differences act on each
    // of the four components separately; a / 2 halves each one.
    D3DXQUATERNION const a(1, 2, 3, 4), b(0.5f, -1, 2, 0);
    EXPECT_EQ(a + b, D3DXQUATERNION(1.5f, 1, 5, 4));
    EXPECT_EQ(a - b, D3DXQUATERNION(0.5f, 3, 1, 4));
    EXPECT_EQ(a * 2.0f, D3DXQUATERNION(2, 4, 6, 8));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(a / 2.0f, D3DXQUATERNION(0.5f, 1, 1.5f, 2));
    EXPECT_EQ(-a, D3DXQUATERNION(-1, -2, -3, -4));
    float const raw[] = {9, 8, 7, 6};
    // The float-array constructor reads x, y, z and w in that order.
    EXPECT_EQ(D3DXQUATERNION(raw), D3DXQUATERNION(9, 8, 7, 6));
}
