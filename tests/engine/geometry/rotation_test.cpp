/*
 * Tests two forms of a rotation about the up axis: an angle form and a quaternion form. Each
 * converts to the other, rotates vectors and has an integrator. calcDelta gives a bounded step
 * from a current rotation towards a target, and integrate applies that step. The angle form steps
 * by at most the maximum, while the quaternion form always takes the full step. Helpers build
 * turns about +y and read the angle back from such a quaternion.
 */
#include <gtest/gtest.h>

#include "engine/geometry/RotationOnPlane.h"
#include "support/near.h"

#include <cmath>

using d3dx_test::near;

namespace {

// Float values of pi and two pi, written out in full so the expected angles use the same floats as
// the code under test.
float const kPi = 3.1415927410125732f;
float const kTwoPi = 6.2831854820251465f;

D3DXQUATERNION aboutUp(float angle) {
    D3DXQUATERNION q;
    D3DXVECTOR3 const up(0, 1, 0);
    D3DXQuaternionRotationAxis(&q, &up, angle);
    return q;
}

// The signed turn about +y of a quaternion that turns about y only.
float turnOf(D3DXQUATERNION const & q) { return 2.0f * std::atan2(q.y, q.w); }

}  // namespace

TEST(RotationOnPlane, UpAxisIsY) {
    EXPECT_EQ(CRotationOnPlane_A::UP_AXIS, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(CRotationOnPlane_Q::UP_AXIS, D3DXVECTOR3(0, 1, 0));
}

TEST(RotationOnPlane, AngleFormFromAQuaternionIsMeasuredFromPi) {
    struct Case {
        char const * what;
        D3DXQUATERNION q;
        float angle;
    } const cases[] = {
        {"identity", D3DXQUATERNION(0, 0, 0, 1), kPi},
        {"positive turn", aboutUp(0.5f), kPi - 0.5f},
        {"negative turn", aboutUp(-0.5f), kPi + 0.5f},
    };
    for (Case const & c : cases) EXPECT_NEAR(CRotationOnPlane_A(c.q).asAngle(), c.angle, 1e-5f) << c.what;
}

TEST(RotationOnPlane, AngleFormWrapsAndTurnsAboutUp) {
    EXPECT_FLOAT_EQ(CRotationOnPlane_A().asAngle(), 0.0f);
    // Built from an angle, 7 wraps to about 0.717 and -7 to about -0.717. The sign is kept rather
    // than folded into 0..2pi.
    EXPECT_NEAR(CRotationOnPlane_A(7.0f).asAngle(), 7.0f - kTwoPi, 1e-6f);
    EXPECT_NEAR(CRotationOnPlane_A(-7.0f).asAngle(), kTwoPi - 7.0f, 1e-6f);  // keeps its sign

    CRotationOnPlane_A const quarter(D3DX_PI / 2);
    EXPECT_TRUE(near(quarter.asQuaternion(), aboutUp(D3DX_PI / 2)));
    EXPECT_TRUE(near(static_cast<D3DXQUATERNION>(quarter), aboutUp(D3DX_PI / 2)));
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXVECTOR3 const v(1, 2, 3);
    EXPECT_TRUE(near(quarter.rotate(v), d3dx_test::transformCoord(v, turn)));

    // dotProduct is the cosine of the angle between the two: equal angles modulo 2pi give 1, a
    // quarter turn gives 0, and 1 against -1 gives cos 2.
    EXPECT_NEAR(CRotationOnPlane_A(0.5f).dotProduct(CRotationOnPlane_A(0.5f + kTwoPi)), 1.0f, 1e-5f);
    EXPECT_NEAR(CRotationOnPlane_A(0.0f).dotProduct(CRotationOnPlane_A(kPi / 2)), 0.0f, 1e-6f);
    EXPECT_NEAR(CRotationOnPlane_A(1.0f).dotProduct(CRotationOnPlane_A(-1.0f)), std::cos(2.0f), 1e-6f);
}

TEST(RotationOnPlane, AngleStepsAreLimitedToTheMaximum) {
    struct Case {
        float from, to, maxStep, delta;
    } const cases[] = {
        {0, 1, 0.25f, 0.25f},  {1, 0, 0.25f, -0.25f}, {0, 0.1f, 0.25f, 0.1f},
        {0, kTwoPi + 0.1f, 0.25f, 0.1f}, {3, 3, 0.25f, 0},
    };
    for (Case const & c : cases) {
        CRotationOnPlane_A const delta =
            CRotationOnPlaneIntegrator_A::calcDelta(CRotationOnPlane_A(c.from), CRotationOnPlane_A(c.to), c.maxStep);
        EXPECT_NEAR(delta.asAngle(), c.delta, 1e-6f) << c.from << " -> " << c.to;
    }
    CRotationOnPlane_A const sum =
        CRotationOnPlaneIntegrator_A::integrate(CRotationOnPlane_A(1.0f), CRotationOnPlane_A(0.25f));
    // Integrating adds the step to the angle: 1 + 0.25.
    EXPECT_FLOAT_EQ(sum.asAngle(), 1.25f);
}

TEST(RotationOnPlane, QuaternionFormRotatesAndMeasuresFromTwoPi) {
    CRotationOnPlane_Q const identity;
    EXPECT_EQ(identity.asQuaternion(), D3DXQUATERNION(0, 0, 0, 1));
    // The quaternion form reads the identity as 2pi and measures turns back from it, with the sign
    // flipped.
    EXPECT_FLOAT_EQ(identity.asAngle(), kTwoPi);
    EXPECT_NEAR(CRotationOnPlane_Q(aboutUp(0.5f)).asAngle(), kTwoPi - 0.5f, 1e-5f);
    EXPECT_NEAR(CRotationOnPlane_Q(aboutUp(-0.5f)).asAngle(), kTwoPi + 0.5f, 1e-5f);

    CRotationOnPlane_Q turned(aboutUp(D3DX_PI / 2));
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXVECTOR3 const v(1, 2, 3);
    EXPECT_TRUE(near(turned.rotate(v), d3dx_test::transformCoord(v, turn)));

    // operator& reaches the quaternion itself.
    D3DXQUATERNION * q = &turned;
    *q = D3DXQUATERNION(0, 0, 0, 1);
    EXPECT_EQ(static_cast<D3DXQUATERNION>(turned), D3DXQUATERNION(0, 0, 0, 1));
    CRotationOnPlane_Q const & constant = turned;
    // The const asQuaternion returns a reference to the stored quaternion rather than a copy.
    EXPECT_EQ(&constant, &turned.asQuaternion());
}

TEST(RotationOnPlane, QuaternionStepTurnsTowardsTheTargetByTheFullStep) {
    struct Case {
        float from, to, step;
    } const cases[] = {
        {0, 1, 0.1f},
        {0, -1, -0.1f},
        {2, 2.5f, 0.1f},
        {0, 0.01f, 0.1f},   // never shortened to what is left
        {-3, 3, -0.1f},     // the short way round, through pi
    };
    for (Case const & c : cases) {
        for (float sign : {1.0f, -1.0f}) {  // q and -q are the same rotation
            CRotationOnPlane_Q const step = CRotationOnPlaneIntegrator_Q::calcDelta(
                CRotationOnPlane_Q(aboutUp(c.from)), CRotationOnPlane_Q(aboutUp(c.to) * sign), 0.1f);
            EXPECT_TRUE(near(step.asQuaternion(), aboutUp(c.step), 1e-6f)) << c.from << " -> " << c.to;
        }
    }
}

TEST(RotationOnPlane, IntegratingStepsApproachesTheTarget) {
    CRotationOnPlane_Q current;
    CRotationOnPlane_Q const target(aboutUp(1.0f));
    float previousGap = 1.0f;
    // Over 20 steps the quaternion stays unit length and the gap to a turn of 1 shrinks every
    // time, ending past 0.5.
    for (int i = 0; i < 20; ++i) {
        CRotationOnPlane_Q const step = CRotationOnPlaneIntegrator_Q::calcDelta(current, target, 0.1f);
        current = CRotationOnPlaneIntegrator_Q::integrate(current, step);
        EXPECT_NEAR(D3DXQuaternionLength(&current.asQuaternion()), 1.0f, 1e-5f);
        float const gap = 1.0f - turnOf(current.asQuaternion());
        EXPECT_LT(gap, previousGap);
        previousGap = gap;
    }
    EXPECT_GT(turnOf(current.asQuaternion()), 0.5f);

    // One step from the identity: normalize(q + 0.5 * step * q).
    CRotationOnPlane_Q const once =
        CRotationOnPlaneIntegrator_Q::integrate(CRotationOnPlane_Q(), CRotationOnPlane_Q(aboutUp(0.1f)));
    // Starting from the identity, step * q is just the step, so the expected value is (0, 0, 0, 1)
    // + 0.5 * step, normalized.
    D3DXQUATERNION expected = D3DXQUATERNION(0, 0, 0, 1) + aboutUp(0.1f) * 0.5f;
    D3DXQuaternionNormalize(&expected, &expected);
    EXPECT_TRUE(near(once.asQuaternion(), expected));
}
