/*
 * Implements rotations about the y axis in two forms, a plain angle and a quaternion, plus
 * integrators that step one rotation towards another. The angle form builds its quaternion on
 * demand and rotates vectors through it, while the quaternion form keeps one directly. Both forms
 * rotate a vector as conjugate times the pure quaternion times q. Both read an angle out of a
 * quaternion through the library's axis-angle decomposition, with the sign of the axis's y
 * choosing whether theta is added or subtracted.
 */
#include "engine/geometry/RotationOnPlane.h"

#include <algorithm>
#include <cmath>

namespace {

// The single-precision values the angle arithmetic has always used.
float const kPi = 3.1415927410125732f;
float const kTwoPi = 6.2831854820251465f;

D3DXQUATERNION aboutUp(D3DXVECTOR3 const & up, float angle) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &up, angle);
    return q;
}

D3DXVECTOR3 rotateBy(D3DXQUATERNION const & q, D3DXVECTOR3 const & v) {
    D3DXQUATERNION conjugate, t;
    D3DXQUATERNION const pure(v.x, v.y, v.z, 0.0f);
    D3DXQuaternionConjugate(&conjugate, &q);
    D3DXQuaternionMultiply(&t, &conjugate, &pure);
    D3DXQuaternionMultiply(&t, &t, &q);
    return D3DXVECTOR3(t.x, t.y, t.z);
}

}  // namespace

D3DXVECTOR3 const CRotationOnPlane_A::UP_AXIS(0.0f, 1.0f, 0.0f);
D3DXVECTOR3 const CRotationOnPlane_Q::UP_AXIS(0.0f, 1.0f, 0.0f);

CRotationOnPlane_A::CRotationOnPlane_A(D3DXQUATERNION const & rotation) {
    D3DXVECTOR3 axis;
    float theta;
    D3DXQuaternionToAxisAngle(&rotation, &axis, &theta);
    // The sign of the axis's y chooses the direction, so a down-pointing axis adds theta instead
    // of subtracting it. For example, the identity quaternion gives theta 0 and so the angle pi.
    mAngle = axis.y < 0.0f ? kPi + theta : kPi - theta;
}

// std::fmod keeps the sign of mAngle, so -1 stays -1 and 7 becomes about 0.717.
float CRotationOnPlane_A::asAngle() const { return std::fmod(mAngle, kTwoPi); }

D3DXQUATERNION CRotationOnPlane_A::asQuaternion() const { return aboutUp(UP_AXIS, mAngle); }

D3DXVECTOR3 CRotationOnPlane_A::rotate(D3DXVECTOR3 const & v) const { return rotateBy(asQuaternion(), v); }

float CRotationOnPlane_A::dotProduct(CRotationOnPlane_A const & other) const {
    // Both angles are reduced before the subtraction. Because cos is even, fabs does not change
    // the result.
    return std::cos(std::fabs(std::fmod(mAngle, kTwoPi) - std::fmod(other.mAngle, kTwoPi)));
}

CRotationOnPlane_Q::CRotationOnPlane_Q() : mRotation(0.0f, 0.0f, 0.0f, 1.0f) {}

D3DXVECTOR3 CRotationOnPlane_Q::rotate(D3DXVECTOR3 const & v) const { return rotateBy(mRotation, v); }

float CRotationOnPlane_Q::asAngle() const {
    D3DXVECTOR3 axis;
    float theta;
    D3DXQuaternionToAxisAngle(&mRotation, &axis, &theta);
    // Same sign rule as the angle form's constructor, but offset from 2 pi and never reduced, so
    // the identity gives 2 pi.
    return axis.y < 0.0f ? kTwoPi + theta : kTwoPi - theta;
}

CRotationOnPlane_A CRotationOnPlaneIntegrator_A::integrate(CRotationOnPlane_A const & rotation,
                                                           CRotationOnPlane_A const & delta) {
    // Angles simply add with no reduction, so mAngle can grow without bound; asAngle and
    // dotProduct reduce it when it is read.
    return CRotationOnPlane_A(rotation.mAngle + delta.mAngle);
}

CRotationOnPlane_A CRotationOnPlaneIntegrator_A::calcDelta(CRotationOnPlane_A const & from,
                                                           CRotationOnPlane_A const & to, float maxStep) {
    // fmod keeps the sign of the raw difference before clamping. For example, from 0.5 to 6.0 the
    // difference is 5.5, so with maxStep 0.1 the step is +0.1.
    float const difference = std::fmod(to.mAngle - from.mAngle, kTwoPi);
    return CRotationOnPlane_A(std::max(-maxStep, std::min(maxStep, difference)));
}

CRotationOnPlane_Q CRotationOnPlaneIntegrator_Q::integrate(CRotationOnPlane_Q const & rotation,
                                                           CRotationOnPlane_Q const & delta) {
    D3DXQUATERNION t;
    // delta is multiplied after rotation in D3DX order. Half of this product is added to the
    // current quaternion, and the sum is renormalised so the result stays unit length.
    D3DXQuaternionMultiply(&t, &delta.asQuaternion(), &rotation.asQuaternion());
    D3DXQUATERNION sum = rotation.asQuaternion() + t * 0.5f;
    D3DXQuaternionNormalize(&sum, &sum);
    return CRotationOnPlane_Q(sum);
}

CRotationOnPlane_Q CRotationOnPlaneIntegrator_Q::calcDelta(CRotationOnPlane_Q const & from,
                                                           CRotationOnPlane_Q const & to, float maxStep) {
    D3DXQUATERNION const & f = from.asQuaternion();
    D3DXQUATERNION target = to.asQuaternion();
    // q and -q are the same rotation, so the target is flipped into f's hemisphere before the side
    // test.
    if (D3DXQuaternionDot(&f, &target) < 0.0f) target = -target;

    // The step's size is always maxStep; only its sense is chosen below.
    D3DXQUATERNION step = aboutUp(CRotationOnPlane_Q::UP_AXIS, -maxStep);
    // 3.14, not pi: the side test has always been made with this rotation.
    D3DXQUATERNION const half = aboutUp(CRotationOnPlane_Q::UP_AXIS, 3.14f);
    D3DXQUATERNION a;
    D3DXQuaternionMultiply(&a, &target, &half);
    D3DXQUATERNION const sum = a + f;
    D3DXQUATERNION const difference = a - f;
    // The two lengths compare the sign of the dot product of a and f. Negating the vector part of
    // a rotation quaternion reverses the sense of its turn about UP_AXIS.
    if (D3DXQuaternionLength(&sum) <= D3DXQuaternionLength(&difference)) {
        step.x = -step.x;
        step.y = -step.y;
        step.z = -step.z;
    }
    return CRotationOnPlane_Q(step);
}
