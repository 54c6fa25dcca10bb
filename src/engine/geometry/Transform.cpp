/*
 * Implements the translation-rotation-scale transform: identity constants, factory functions,
 * in-place edits, conversion to a row-vector matrix, and decomposition back from a matrix.
 * Composition goes through matrices: the two matrices are multiplied and the product is decomposed
 * again. orientVector turns a vector by the quaternion alone. transformCoord and transformNormal
 * build the full matrix on every call.
 */
#include "engine/geometry/Transform.h"

#include "engine/console/Channel.h"
#include "engine/geometry/D3DXStream.h"

#include <cmath>
#include <ostream>

CTransform::CTransform(D3DXVECTOR3 const & translation, D3DXQUATERNION const & rotation, D3DXVECTOR3 const & scale)
    : mTranslation(translation), mRotation(rotation), mScale(scale) {}

// Function-local so that other libraries' start-up code may use them.
D3DXVECTOR3 const & CTransform::nullTranslation() {
    static D3DXVECTOR3 const value(0.0f, 0.0f, 0.0f);
    return value;
}

D3DXQUATERNION const & CTransform::identityRotation() {
    static D3DXQUATERNION const value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

D3DXVECTOR3 const & CTransform::identityScale() {
    static D3DXVECTOR3 const value(1.0f, 1.0f, 1.0f);
    return value;
}

D3DXMATRIX const & CTransform::identityMatrix() {
    // Row-major, with the translation row last as matrix() fills it.
    static D3DXMATRIX const value(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return value;
}

CTransform const & CTransform::identity() { return mIdentityTransform; }

CTransform CTransform::scaling(D3DXVECTOR3 const & scale) {
    return CTransform(nullTranslation(), identityRotation(), scale);
}

CTransform CTransform::translating(D3DXVECTOR3 const & translation) {
    return CTransform(translation, identityRotation(), identityScale());
}

CTransform CTransform::rotating(D3DXQUATERNION const & rotation) {
    return CTransform(nullTranslation(), rotation, identityScale());
}

CTransform CTransform::scaling(float s) {
    return CTransform(nullTranslation(), identityRotation(), D3DXVECTOR3(s, s, s));
}

CTransform CTransform::scaling(float x, float y, float z) {
    return CTransform(nullTranslation(), identityRotation(), D3DXVECTOR3(x, y, z));
}

CTransform CTransform::translating(float x, float y, float z) {
    return CTransform(D3DXVECTOR3(x, y, z), identityRotation(), identityScale());
}

// Returns the rotation by value; angle is in radians.
D3DXQUATERNION CTransform::rotationAxisAngle(D3DXVECTOR3 const & axis, float angle) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

void CTransform::scaleBy(D3DXVECTOR3 const & scale) {
    // Each axis is scaled separately, so scaleBy(2, 1, 1) on a scale of (3, 3, 3) gives (6, 3, 3).
    mScale.x *= scale.x;
    mScale.y *= scale.y;
    mScale.z *= scale.z;
}

void CTransform::scaleBy(float s) {
    mScale *= s;
}

void CTransform::translateBy(D3DXVECTOR3 const & offset) {
    mTranslation += offset;
}

void CTransform::rotateBy(D3DXQUATERNION const & q) {
    // In D3DX multiply order mRotation acts first and q second, which matches row vectors.
    D3DXQuaternionMultiply(&mRotation, &mRotation, &q);
}

void CTransform::identify() {
    mTranslation = nullTranslation();
    mRotation = identityRotation();
    mScale = identityScale();
}

D3DXQUATERNION CTransform::rotationConjugate() const {
    // For a unit quaternion the conjugate is also the inverse.
    return D3DXQUATERNION(-mRotation.x, -mRotation.y, -mRotation.z, mRotation.w);
}

D3DXMATRIX CTransform::matrix() const {
    D3DXMATRIX m;
    // Row r of the rotation matrix is multiplied by scale r. This equals diag(scale) times R, so
    // with row vectors the scale acts before the rotation.
    D3DXMatrixRotationQuaternion(&m, &mRotation);
    float const scale[3] = {mScale.x, mScale.y, mScale.z};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) m.m[row][column] *= scale[row];
    // The translation sits in the last row, so it is applied after scale and rotation.
    m._41 = mTranslation.x;
    m._42 = mTranslation.y;
    m._43 = mTranslation.z;
    m._44 = 1.0f;
    return m;
}

CTransform & CTransform::operator=(D3DXMATRIX const & m) {
    mTranslation = D3DXVECTOR3(m._41, m._42, m._43);

    D3DXVECTOR3 rows[3];
    float lengths[3];
    for (int row = 0; row < 3; ++row) {
        rows[row] = D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]);
        // Each row's length is that axis's scale. A zero row is left as zeros rather than divided.
        lengths[row] = D3DXVec3Length(&rows[row]);
        if (lengths[row] != 0.0f) rows[row] /= lengths[row];
    }
    mScale = D3DXVECTOR3(lengths[0], lengths[1], lengths[2]);

    D3DXVECTOR3 const & a = rows[0];
    D3DXVECTOR3 const & b = rows[1];
    D3DXVECTOR3 const & c = rows[2];
    // trace is 1 plus the rotation matrix's trace, which equals 4 w squared for a unit quaternion.
    // For the identity, trace is 4 and s is 4, so w = 1 and x = y = z = 0.
    float const trace = a.x + b.y + c.z + 1.0f;
    if (trace >= 0.000001f) {
        float const s = 2.0f * std::sqrt(trace);
        mRotation = D3DXQUATERNION((b.z - c.y) / s, (c.x - a.z) / s, (a.y - b.x) / s, s / 4.0f);
    } else if (a.x > b.y && a.x > c.z) {
        float const s = 2.0f * std::sqrt(1.0f + a.x - b.y - c.z);
        mRotation = D3DXQUATERNION(s / 4.0f, (a.y + b.x) / s, (a.z + c.x) / s, (b.z - c.y) / s);
    } else if (b.y > c.z) {
        float const s = 2.0f * std::sqrt(1.0f + b.y - a.x - c.z);
        mRotation = D3DXQUATERNION((a.y + b.x) / s, s / 4.0f, (b.z + c.y) / s, (c.x - a.z) / s);
    } else {
        float const s = 2.0f * std::sqrt(1.0f + c.z - a.x - b.y);
        mRotation = D3DXQUATERNION((a.z + c.x) / s, (b.z + c.y) / s, s / 4.0f, (a.y - b.x) / s);
    }
    return *this;
}

D3DXVECTOR3 CTransform::orientVector(D3DXVECTOR3 const & v) const {
    D3DXQUATERNION const conjugate = rotationConjugate();
    D3DXQUATERNION const pure(v.x, v.y, v.z, 0.0f);
    D3DXQUATERNION t;
    D3DXQuaternionMultiply(&t, &conjugate, &pure);
    D3DXQuaternionMultiply(&t, &t, &mRotation);
    // Scale and translation are not applied here, only the rotation, in the same product order as
    // rotateBy in RotationOnPlane.
    return D3DXVECTOR3(t.x, t.y, t.z);
}

D3DXVECTOR3 CTransform::transformCoord(D3DXVECTOR3 const & v) const {
    // The matrix's fourth column is (0, 0, 0, 1), so TransformCoord's division by w leaves the
    // point unchanged.
    D3DXMATRIX const m = matrix();
    D3DXVECTOR3 result;
    D3DXVec3TransformCoord(&result, &v, &m);
    return result;
}

D3DXVECTOR3 CTransform::transformNormal(D3DXVECTOR3 const & v) const {
    D3DXMATRIX const m = matrix();
    D3DXVECTOR3 result;
    // Only the upper 3x3 is used, so rotation and scale apply but translation does not.
    D3DXVec3TransformNormal(&result, &v, &m);
    return result;
}

// Row-vector order, so this transform acts first and other second. The product goes back through
// the decomposition in operator=, so only translation, rotation and per-row scale are kept.
CTransform CTransform::operator*(CTransform const & other) const { return CTransform(matrix() * other.matrix()); }

D3DXMATRIX CTransform::operator*(D3DXMATRIX const & m) const { return matrix() * m; }

D3DXMATRIX operator*(D3DXMATRIX const & m, CTransform const & t) { return m * t.matrix(); }

std::ostream & operator<<(std::ostream & out, CTransform const & t) {
    // The three parts are written with no separator between them.
    return out << t.translation() << t.rotation() << t.scale();
}

con::CChannel & operator<<(con::CChannel & channel, CTransform const & t) {
    // The channel writes vectors and quaternions with two decimals.
    return channel << t.translation() << " " << t.rotation() << " " << t.scale();
}
