// D3DX quaternions and matrices.
#include "d3dx9math.h"
#include "d3dx9/d3dx9math_internals.h"

#include <algorithm>
#include <cmath>

using platform::d3dx9::identityMatrix;
using platform::d3dx9::kInvalidCall;

namespace {

// The translation by t.
D3DXMATRIX translationMatrix(D3DXVECTOR3 const & t) { return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1); }

// Wraps the out-parameter call so a quaternion's matrix can be used inline in the products below.
D3DXMATRIX rotationMatrix(D3DXQUATERNION const & q) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

} // namespace

// ---- Quaternions ----

D3DXQUATERNION * D3DXQuaternionIdentity(D3DXQUATERNION * out) {
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

BOOL D3DXQuaternionIsIdentity(D3DXQUATERNION const * q) {
    // An exact compare, so a quaternion that is off by rounding is not the identity.
    return q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f;
}

float D3DXQuaternionDot(D3DXQUATERNION const * a, D3DXQUATERNION const * b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXQuaternionLengthSq(D3DXQUATERNION const * q) { return D3DXQuaternionDot(q, q); }

float D3DXQuaternionLength(D3DXQUATERNION const * q) { return std::sqrt(D3DXQuaternionDot(q, q)); }

D3DXQUATERNION * D3DXQuaternionNormalize(D3DXQUATERNION * out, D3DXQUATERNION const * q) {
    float length = D3DXQuaternionLength(q);
    *out = length == 0.0f ? D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f) : *q / length;
    return out;
}

D3DXQUATERNION * D3DXQuaternionConjugate(D3DXQUATERNION * out, D3DXQUATERNION const * q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION * D3DXQuaternionInverse(D3DXQUATERNION * out, D3DXQUATERNION const * q) {
    // The conjugate divided by the squared length, which for a unit quaternion is just the
    // conjugate; a zero quaternion gives zero.
    float lengthSq = D3DXQuaternionLengthSq(q);
    if (lengthSq == 0.0f) {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXQUATERNION(-q->x / lengthSq, -q->y / lengthSq, -q->z / lengthSq, q->w / lengthSq);
    }
    return out;
}

D3DXQUATERNION * D3DXQuaternionMultiply(D3DXQUATERNION * out, D3DXQUATERNION const * q1, D3DXQUATERNION const * q2) {
    // The Hamilton product q2 q1, so that q1 acts first.
    D3DXQUATERNION const a = *q2;
    // Both inputs are copied first so out may alias either.
    D3DXQUATERNION const b = *q1;
    *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return out;
}

D3DXQUATERNION * D3DXQuaternionRotationAxis(D3DXQUATERNION * out, D3DXVECTOR3 const * axis, float angle) {
    D3DXVECTOR3 n;
    // The axis is normalised, so its length does not matter; q holds half the angle, e.g. pi about
    // z gives (0,0,1,0) up to rounding.
    D3DXVec3Normalize(&n, axis);
    float const s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION * D3DXQuaternionRotationMatrix(D3DXQUATERNION * out, D3DXMATRIX const * m) {
    float const trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    // With a positive trace w is large, so dividing by s = 4w is well conditioned; the identity
    // gives trace 3, s=4 and (0,0,0,1).
    if (trace > 0.0f) {
        float const s = 2.0f * std::sqrt(trace + 1.0f);
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // Near 180 degrees the trace loses precision: solve from the largest diagonal element.
        float const s = 2.0f * std::sqrt(1.0f + m->_11 - m->_22 - m->_33);
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        // The y and z branches mirror the x one, each solving from the largest remaining diagonal
        // element so s stays away from zero.
        float const s = 2.0f * std::sqrt(1.0f + m->_22 - m->_11 - m->_33);
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        float const s = 2.0f * std::sqrt(1.0f + m->_33 - m->_11 - m->_22);
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION * D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION * out, float yaw, float pitch, float roll) {
    // Yaw alone, with pitch and roll 0, gives (0, sin(yaw/2), 0, cos(yaw/2)), a turn about y.
    float const sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    float const sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
    float const sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    // roll (z), then pitch (x), then yaw (y): the product qyaw qpitch qroll.
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                          cy * cp * cr + sy * sp * sr);
    return out;
}

void D3DXQuaternionToAxisAngle(D3DXQUATERNION const * q, D3DXVECTOR3 * axis, float * angle) {
    // The axis is the raw vector part and is not normalised: for a unit quaternion its length is
    // sin(angle/2), and the identity gives a zero axis with angle 0.
    if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    // Rounding can push w of a unit quaternion just past 1.
    if (angle) *angle = 2.0f * std::acos(std::max(-1.0f, std::min(1.0f, q->w)));
}

D3DXQUATERNION * D3DXQuaternionSlerp(D3DXQUATERNION * out, D3DXQUATERNION const * a, D3DXQUATERNION const * b,
                                     float t) {
    D3DXQUATERNION const from = *a;
    D3DXQUATERNION to = *b;
    float cosine = D3DXQuaternionDot(&from, &to);
    // q and -q give the same rotation; flipping one makes the blend take the shorter arc.
    if (cosine < 0.0f) {
        cosine = -cosine;
        to = -to;
    }
    float wa = 1.0f - t;
    float wb = t;
    // Nearly equal rotations: the linear blend is exact enough and avoids dividing by sin(0).
    if (cosine < 0.9999f) {
        float const theta = std::acos(cosine);
        float const sine = std::sin(theta);
        // Sine weights keep the turn even along the arc: (0,0,0,1) and (0,0,1,0) at t=0.5 give
        // cosine 0, theta pi/2 and both weights sin(pi/4) ≈ 0.707, a quarter turn about z; t is
        // not clamped.
        wa = std::sin((1.0f - t) * theta) / sine;
        wb = std::sin(t * theta) / sine;
    }
    *out = from * wa + to * wb;
    return out;
}

// ---- Matrices ----

D3DXMATRIX * D3DXMatrixIdentity(D3DXMATRIX * out) {
    *out = identityMatrix();
    return out;
}

// Compares with operator== exactly, so any rounding makes it false.
BOOL D3DXMatrixIsIdentity(D3DXMATRIX const * m) { return *m == identityMatrix(); }

D3DXMATRIX * D3DXMatrixMultiply(D3DXMATRIX * out, D3DXMATRIX const * a, D3DXMATRIX const * b) {
    // r is built apart from out so out may be a or b; row i of a meets column j of b, so with row
    // vectors a applies before b.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
        }
    }
    *out = r;
    return out;
}

D3DXMATRIX * D3DXMatrixMultiplyTranspose(D3DXMATRIX * out, D3DXMATRIX const * a, D3DXMATRIX const * b) {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, a, b);
    return D3DXMatrixTranspose(out, &r);
}

D3DXMATRIX * D3DXMatrixTranspose(D3DXMATRIX * out, D3DXMATRIX const * m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace {

// The 2x2 minors of the lower and upper row pairs; the 4x4 cofactors and the determinant come from them.
struct Minors {
    float s0, s1, s2, s3, s4, s5; // rows 1 and 2
    float c0, c1, c2, c3, c4, c5; // rows 3 and 4
    // Each s is a 2x2 minor of rows 1 and 2 over a pair of columns, and c of matching index 5-i is
    // the minor of rows 3 and 4 over the complementary pair.
    explicit Minors(D3DXMATRIX const & a) {
        s0 = a._11 * a._22 - a._21 * a._12;
        s1 = a._11 * a._23 - a._21 * a._13;
        s2 = a._11 * a._24 - a._21 * a._14;
        s3 = a._12 * a._23 - a._22 * a._13;
        s4 = a._12 * a._24 - a._22 * a._14;
        s5 = a._13 * a._24 - a._23 * a._14;
        c5 = a._33 * a._44 - a._43 * a._34;
        c4 = a._32 * a._44 - a._42 * a._34;
        c3 = a._32 * a._43 - a._42 * a._33;
        c2 = a._31 * a._44 - a._41 * a._34;
        c1 = a._31 * a._43 - a._41 * a._33;
        c0 = a._31 * a._42 - a._41 * a._32;
    }
    // Laplace expansion along the first two rows: each upper minor times its complementary lower
    // minor, with alternating signs; for the identity only s0 and c5 are 1, so the determinant is
    // 1.
    float determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

} // namespace

float D3DXMatrixDeterminant(D3DXMATRIX const * m) { return Minors(*m).determinant(); }

D3DXMATRIX * D3DXMatrixInverse(D3DXMATRIX * out, float * determinant, D3DXMATRIX const * m) {
    D3DXMATRIX const a = *m;
    Minors const k(a);
    float const det = k.determinant();
    // The determinant is reported even when the inverse then fails.
    if (determinant) *determinant = det;
    // A zero or non-finite determinant returns null with out untouched.
    if (det == 0.0f || !std::isfinite(det)) return nullptr;
    float const inv = 1.0f / det;
    D3DXMATRIX r;
    // Each entry is a cofactor built from the same minors, placed transposed as in the adjugate
    // and divided by the determinant.
    r._11 = (a._22 * k.c5 - a._23 * k.c4 + a._24 * k.c3) * inv;
    r._12 = (-a._12 * k.c5 + a._13 * k.c4 - a._14 * k.c3) * inv;
    r._13 = (a._42 * k.s5 - a._43 * k.s4 + a._44 * k.s3) * inv;
    r._14 = (-a._32 * k.s5 + a._33 * k.s4 - a._34 * k.s3) * inv;
    r._21 = (-a._21 * k.c5 + a._23 * k.c2 - a._24 * k.c1) * inv;
    r._22 = (a._11 * k.c5 - a._13 * k.c2 + a._14 * k.c1) * inv;
    r._23 = (-a._41 * k.s5 + a._43 * k.s2 - a._44 * k.s1) * inv;
    r._24 = (a._31 * k.s5 - a._33 * k.s2 + a._34 * k.s1) * inv;
    r._31 = (a._21 * k.c4 - a._22 * k.c2 + a._24 * k.c0) * inv;
    r._32 = (-a._11 * k.c4 + a._12 * k.c2 - a._14 * k.c0) * inv;
    r._33 = (a._41 * k.s4 - a._42 * k.s2 + a._44 * k.s0) * inv;
    r._34 = (-a._31 * k.s4 + a._32 * k.s2 - a._34 * k.s0) * inv;
    r._41 = (-a._21 * k.c3 + a._22 * k.c1 - a._23 * k.c0) * inv;
    r._42 = (a._11 * k.c3 - a._12 * k.c1 + a._13 * k.c0) * inv;
    r._43 = (-a._41 * k.s3 + a._42 * k.s1 - a._43 * k.s0) * inv;
    r._44 = (a._31 * k.s3 - a._32 * k.s1 + a._33 * k.s0) * inv;
    *out = r;
    return out;
}

D3DXMATRIX * D3DXMatrixScaling(D3DXMATRIX * out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

// Translation sits in the fourth row because vectors are rows, as transformRow shows.
D3DXMATRIX * D3DXMatrixTranslation(D3DXMATRIX * out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationX(D3DXMATRIX * out, float angle) {
    // With row vectors a positive angle turns y toward z: pi/2 sends (0,1,0) to (0,0,1).
    float const s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationY(D3DXMATRIX * out, float angle) {
    // A positive angle turns z toward x: pi/2 sends (0,0,1) to (1,0,0) and (1,0,0) to (0,0,-1).
    float const s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationZ(D3DXMATRIX * out, float angle) {
    // A positive angle turns x toward y: pi/2 sends (1,0,0) to (0,1,0).
    float const s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationAxis(D3DXMATRIX * out, D3DXVECTOR3 const * axis, float angle) {
    D3DXVECTOR3 n;
    // The axis is normalised first; the matrix is the row-vector rotation about it and agrees with
    // RotationZ when the axis is (0,0,1).
    D3DXVec3Normalize(&n, axis);
    float const s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationQuaternion(D3DXMATRIX * out, D3DXQUATERNION const * q) {
    // The formula assumes a unit quaternion and does not normalise q; (0,0,0,1) gives the
    // identity.
    float const x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0,
                      2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0,
                      2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationYawPitchRoll(D3DXMATRIX * out, float yaw, float pitch, float roll) {
    D3DXMATRIX r, p, y;
    D3DXMatrixRotationZ(&r, roll);
    D3DXMatrixRotationX(&p, pitch);
    D3DXMatrixRotationY(&y, yaw);
    // Roll first, then pitch, then yaw, the same order as D3DXQuaternionRotationYawPitchRoll.
    D3DXMatrixMultiply(&r, &r, &p);
    return D3DXMatrixMultiply(out, &r, &y);
}

namespace {

D3DXMATRIX viewFromAxes(D3DXVECTOR3 const & xaxis, D3DXVECTOR3 const & yaxis, D3DXVECTOR3 const & zaxis,
                        D3DXVECTOR3 const & eye) {
    // The axes stand as columns and the fourth row holds minus their dot products with eye, so eye
    // maps to the origin.
    return D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
}

D3DXMATRIX lookAt(D3DXVECTOR3 const & eye, D3DXVECTOR3 zaxis, D3DXVECTOR3 const & up) {
    D3DXVECTOR3 xaxis, yaxis;
    // zaxis is the viewing direction; xaxis is up cross z, and yaxis is rebuilt from z and x so
    // the three are orthonormal even when up is not perpendicular to the view.
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVec3Cross(&xaxis, &up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    return viewFromAxes(xaxis, yaxis, zaxis, eye);
}

} // namespace

D3DXMATRIX * D3DXMatrixLookAtLH(D3DXMATRIX * out, D3DXVECTOR3 const * eye, D3DXVECTOR3 const * at,
                                D3DXVECTOR3 const * up) {
    *out = lookAt(*eye, *at - *eye, *up);
    return out;
}

// The camera faces away from at, so it looks down -z: eye (0,0,0) and at (0,0,-1) give zaxis
// (0,0,1).
D3DXMATRIX * D3DXMatrixLookAtRH(D3DXMATRIX * out, D3DXVECTOR3 const * eye, D3DXVECTOR3 const * at,
                                D3DXVECTOR3 const * up) {
    *out = lookAt(*eye, *eye - *at, *up);
    return out;
}

D3DXMATRIX * D3DXMatrixPerspectiveFovLH(D3DXMATRIX * out, float fovy, float aspect, float zn, float zf) {
    // yscale is cot(fovy/2): fovy = pi/2 gives 1, and aspect 16/9 then makes xscale 0.5625.
    float const yscale = 1.0f / std::tan(fovy * 0.5f);
    // Depth goes through zf/(zf-zn) and w takes z, so after the divide z=zn lands on 0 and z=zf on
    // 1.
    float const xscale = yscale / aspect;
    *out = D3DXMATRIX(xscale, 0, 0, 0, 0, yscale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

D3DXMATRIX * D3DXMatrixPerspectiveFovRH(D3DXMATRIX * out, float fovy, float aspect, float zn, float zf) {
    float const yscale = 1.0f / std::tan(fovy * 0.5f);
    // The right-handed form takes w = -z, so points at z=-zn and z=-zf map to depths 0 and 1.
    float const xscale = yscale / aspect;
    *out = D3DXMATRIX(xscale, 0, 0, 0, 0, yscale, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// w and h are the view volume's size at the near plane, so 2zn/w sends its edges x = ±w/2 to ±1
// after the divide.
D3DXMATRIX * D3DXMatrixPerspectiveLH(D3DXMATRIX * out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2.0f * zn / w, 0, 0, 0, 0, 2.0f * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0,
                      zn * zf / (zn - zf), 0);
    return out;
}

// The third row shifts x and y by z so that, after the divide, x=l on the near plane maps to -1
// and x=r to 1.
D3DXMATRIX * D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX * out, float l, float r, float b, float t, float zn,
                                              float zf) {
    *out = D3DXMATRIX(2.0f * zn / (r - l), 0, 0, 0, 0, 2.0f * zn / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t),
                      zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// Nothing is divided by depth here: w stays 1 and z from zn to zf maps linearly to 0..1, e.g.
// zn=1, zf=11, z=6 gives 0.5.
D3DXMATRIX * D3DXMatrixOrthoLH(D3DXMATRIX * out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

// The right-handed form maps z=-zn to 0 and z=-zf to 1.
D3DXMATRIX * D3DXMatrixOrthoRH(D3DXMATRIX * out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zn - zf), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

// The fourth row recentres so x=l maps to -1 and x=r to 1, e.g. l=0, r=640 sends 320 to 0.
D3DXMATRIX * D3DXMatrixOrthoOffCenterLH(D3DXMATRIX * out, float l, float r, float b, float t, float zn, float zf) {
    *out = D3DXMATRIX(2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 1.0f / (zf - zn), 0, (l + r) / (l - r),
                      (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

HRESULT D3DXMatrixDecompose(D3DXVECTOR3 * outScale, D3DXQUATERNION * outRotation, D3DXVECTOR3 * outTranslation,
                            D3DXMATRIX const * m) {
    D3DXMATRIX const a = *m;
    D3DXVECTOR3 rows[3] = {D3DXVECTOR3(a._11, a._12, a._13), D3DXVECTOR3(a._21, a._22, a._23),
                           D3DXVECTOR3(a._31, a._32, a._33)};
    // The lengths of the first three rows are the scales: D3DXMatrixScaling(2,3,4) followed by any
    // rotation still gives 2, 3 and 4.
    D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
    // A mirror cannot be a rotation: put the reflection into the x scale.
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &rows[0], &rows[1]);
    if (D3DXVec3Dot(&cross, &rows[2]) < 0.0f) scale.x = -scale.x;
    // Scale and translation are written before the zero check, so they are filled even when the
    // call fails.
    if (outScale) *outScale = scale;
    if (outTranslation) *outTranslation = D3DXVECTOR3(a._41, a._42, a._43);
    // A zero scale would divide by zero below; the rotation output is then left unwritten.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return kInvalidCall;
    // Dividing out the scales leaves unit rows, which form a rotation when m has no shear.
    rows[0] /= scale.x;
    rows[1] /= scale.y;
    rows[2] /= scale.z;
    D3DXMATRIX r(rows[0].x, rows[0].y, rows[0].z, 0, rows[1].x, rows[1].y, rows[1].z, 0, rows[2].x, rows[2].y,
                 rows[2].z, 0, 0, 0, 0, 1);
    if (outRotation) D3DXQuaternionRotationMatrix(outRotation, &r);
    return S_OK;
}

D3DXMATRIX * D3DXMatrixTransformation(D3DXMATRIX * out, D3DXVECTOR3 const * scalingCenter,
                                      D3DXQUATERNION const * scalingRotation, D3DXVECTOR3 const * scaling,
                                      D3DXVECTOR3 const * rotationCenter, D3DXQUATERNION const * rotation,
                                      D3DXVECTOR3 const * translationVector) {
    D3DXMATRIX m = identityMatrix();
    if (scaling) {
        D3DXVECTOR3 const sc = scalingCenter ? *scalingCenter : D3DXVECTOR3(0, 0, 0);
        D3DXMATRIX const toCenter = translationMatrix(-sc);
        D3DXMATRIX const fromCenter = translationMatrix(sc);
        D3DXMATRIX sr = identityMatrix(), srInverse = identityMatrix();
        if (scalingRotation) {
            sr = rotationMatrix(*scalingRotation);
            // A rotation that cannot be inverted drops the undo step instead of failing the call.
            if (!D3DXMatrixInverse(&srInverse, nullptr, &sr)) srInverse = identityMatrix();
        }
        D3DXMATRIX s;
        D3DXMatrixScaling(&s, scaling->x, scaling->y, scaling->z);
        // Row vectors apply left to right: move the scaling centre to the origin, undo the scaling
        // rotation, scale, redo the rotation and move back, so scaling runs along the rotated
        // axes.
        m = toCenter * srInverse * s * sr * fromCenter;
    }
    if (rotation) {
        D3DXVECTOR3 const rc = rotationCenter ? *rotationCenter : D3DXVECTOR3(0, 0, 0);
        // Rotation about rc follows the scaling and translation comes last; each null argument
        // skips its stage, so all null gives the identity.
        m = m * translationMatrix(-rc) * rotationMatrix(*rotation) * translationMatrix(rc);
    }
    if (translationVector) m = m * translationMatrix(*translationVector);
    *out = m;
    return out;
}

D3DXMATRIX * D3DXMatrixAffineTransformation(D3DXMATRIX * out, float scaling, D3DXVECTOR3 const * rotationCenter,
                                            D3DXQUATERNION const * rotationQuaternion,
                                            D3DXVECTOR3 const * translationVector) {
    D3DXMATRIX m;
    // Uniform scaling about the origin comes first, with no scaling centre or scaling rotation,
    // then rotation about rc, then translation.
    D3DXMatrixScaling(&m, scaling, scaling, scaling);
    if (rotationQuaternion) {
        D3DXVECTOR3 const rc = rotationCenter ? *rotationCenter : D3DXVECTOR3(0, 0, 0);
        m = m * translationMatrix(-rc) * rotationMatrix(*rotationQuaternion) * translationMatrix(rc);
    }
    if (translationVector) m = m * translationMatrix(*translationVector);
    *out = m;
    return out;
}
