#pragma once
// Rotations about the world's vertical axis, kept as an angle or as a
// quaternion, and the steps that turn one towards another.
//
// The two forms do not agree on where angle 0 points: the angle built from a
// quaternion is measured from pi (2 pi for asAngle of the quaternion form),
// and stored data and scripts depend on those values.
#include <d3dx9.h>

class CRotationOnPlane_A {
public:
    static D3DXVECTOR3 const UP_AXIS;

    CRotationOnPlane_A(float angle = 0.0f) : mAngle(angle) {}
    // pi + theta when the quaternion's axis points down, else pi - theta.
    explicit CRotationOnPlane_A(D3DXQUATERNION const & rotation);

    // The angle modulo 2 pi (keeps its sign).
    float asAngle() const;
    // The rotation about UP_AXIS by the angle.
    D3DXQUATERNION asQuaternion() const;
    operator D3DXQUATERNION() const { return asQuaternion(); }
    D3DXVECTOR3 rotate(D3DXVECTOR3 const & v) const;
    // cos of the difference of the two angles.
    float dotProduct(CRotationOnPlane_A const & other) const;

private:
    friend class CRotationOnPlaneIntegrator_A;
    float mAngle;
};

class CRotationOnPlane_Q {
public:
    static D3DXVECTOR3 const UP_AXIS;

    CRotationOnPlane_Q();
    CRotationOnPlane_Q(D3DXQUATERNION const & rotation) : mRotation(rotation) {}

    D3DXQUATERNION const & asQuaternion() const { return mRotation; }
    operator D3DXQUATERNION() const { return mRotation; }
    D3DXQUATERNION * operator&() { return &mRotation; }
    D3DXQUATERNION const * operator&() const { return &mRotation; }

    // The vector part of q (v, 0) q^-1.
    D3DXVECTOR3 rotate(D3DXVECTOR3 const & v) const;
    // 2 pi + theta when the axis points down, else 2 pi - theta (no modulo).
    float asAngle() const;

private:
    D3DXQUATERNION mRotation;
};

class CRotationOnPlaneIntegrator_A {
public:
    // The sum of the two angles.
    static CRotationOnPlane_A integrate(CRotationOnPlane_A const & rotation, CRotationOnPlane_A const & delta);
    // The difference to go, modulo 2 pi, limited to maxStep either way.
    static CRotationOnPlane_A calcDelta(CRotationOnPlane_A const & from, CRotationOnPlane_A const & to,
                                        float maxStep);
};

class CRotationOnPlaneIntegrator_Q {
public:
    // First-order step: normalize(q + 0.5 * (delta applied after q)).
    static CRotationOnPlane_Q integrate(CRotationOnPlane_Q const & rotation, CRotationOnPlane_Q const & delta);
    // A rotation of exactly maxStep about UP_AXIS in the direction of to; it
    // is never shortened, so repeated steps swing about the target.
    static CRotationOnPlane_Q calcDelta(CRotationOnPlane_Q const & from, CRotationOnPlane_Q const & to,
                                        float maxStep);
};
