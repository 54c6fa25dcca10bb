#include "d3dx9math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// D3DERR_INVALIDCALL
constexpr HRESULT kInvalidCall = static_cast<HRESULT>(0x8876086Cu);

D3DXMATRIX identityMatrix() { return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// Every function builds its result in a local first, so the output may alias an input.
D3DXVECTOR4 transformRow(float x, float y, float z, float w, D3DXMATRIX const & m) {
    return D3DXVECTOR4(x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
                       x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44);
}

// Vertex arrays come with any stride, so positions are copied out rather than dereferenced in place.
D3DXVECTOR3 positionAt(D3DXVECTOR3 const * first, DWORD index, DWORD stride) {
    D3DXVECTOR3 p;
    std::memcpy(&p.x, reinterpret_cast<unsigned char const *>(first) + static_cast<size_t>(index) * stride,
                3 * sizeof(float));
    return p;
}

// The translation by t.
D3DXMATRIX translationMatrix(D3DXVECTOR3 const & t) { return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1); }

D3DXMATRIX rotationMatrix(D3DXQUATERNION const & q) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

} // namespace

// ---- 2D vectors ----

D3DXVECTOR2 * D3DXVec2Add(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) {
    *out = D3DXVECTOR2(a->x + b->x, a->y + b->y);
    return out;
}

D3DXVECTOR2 * D3DXVec2Subtract(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) {
    *out = D3DXVECTOR2(a->x - b->x, a->y - b->y);
    return out;
}

D3DXVECTOR2 * D3DXVec2Scale(D3DXVECTOR2 * out, D3DXVECTOR2 const * v, float s) {
    *out = D3DXVECTOR2(v->x * s, v->y * s);
    return out;
}

float D3DXVec2Dot(D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) { return a->x * b->x + a->y * b->y; }

float D3DXVec2CCW(D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) { return a->x * b->y - a->y * b->x; }

float D3DXVec2LengthSq(D3DXVECTOR2 const * v) { return v->x * v->x + v->y * v->y; }

float D3DXVec2Length(D3DXVECTOR2 const * v) { return std::sqrt(v->x * v->x + v->y * v->y); }

D3DXVECTOR2 * D3DXVec2Normalize(D3DXVECTOR2 * out, D3DXVECTOR2 const * v) {
    float length = D3DXVec2Length(v);
    *out = length == 0.0f ? D3DXVECTOR2(0.0f, 0.0f) : *v / length;
    return out;
}

D3DXVECTOR2 * D3DXVec2Lerp(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b, float s) {
    *out = D3DXVECTOR2(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y));
    return out;
}

D3DXVECTOR2 * D3DXVec2Minimize(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) {
    *out = D3DXVECTOR2(std::min(a->x, b->x), std::min(a->y, b->y));
    return out;
}

D3DXVECTOR2 * D3DXVec2Maximize(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) {
    *out = D3DXVECTOR2(std::max(a->x, b->x), std::max(a->y, b->y));
    return out;
}

D3DXVECTOR4 * D3DXVec2Transform(D3DXVECTOR4 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m) {
    *out = transformRow(v->x, v->y, 0.0f, 1.0f, *m);
    return out;
}

D3DXVECTOR2 * D3DXVec2TransformCoord(D3DXVECTOR2 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m) {
    D3DXVECTOR4 r = transformRow(v->x, v->y, 0.0f, 1.0f, *m);
    float w = r.w == 0.0f ? 1.0f : r.w;
    *out = D3DXVECTOR2(r.x / w, r.y / w);
    return out;
}

D3DXVECTOR2 * D3DXVec2TransformNormal(D3DXVECTOR2 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m) {
    D3DXVECTOR4 r = transformRow(v->x, v->y, 0.0f, 0.0f, *m);
    *out = D3DXVECTOR2(r.x, r.y);
    return out;
}

// ---- 3D vectors ----

D3DXVECTOR3 * D3DXVec3Add(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b) {
    *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
    return out;
}

D3DXVECTOR3 * D3DXVec3Subtract(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b) {
    *out = D3DXVECTOR3(a->x - b->x, a->y - b->y, a->z - b->z);
    return out;
}

D3DXVECTOR3 * D3DXVec3Scale(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, float s) {
    *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
    return out;
}

float D3DXVec3Dot(D3DXVECTOR3 const * a, D3DXVECTOR3 const * b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float D3DXVec3LengthSq(D3DXVECTOR3 const * v) { return D3DXVec3Dot(v, v); }

float D3DXVec3Length(D3DXVECTOR3 const * v) { return std::sqrt(D3DXVec3LengthSq(v)); }

D3DXVECTOR3 * D3DXVec3Cross(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b) {
    D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3 * D3DXVec3Normalize(D3DXVECTOR3 * out, D3DXVECTOR3 const * v) {
    float length = D3DXVec3Length(v);
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = *v / length;
    }
    return out;
}

D3DXVECTOR3 * D3DXVec3Lerp(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b, float s) {
    *out = D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
    return out;
}

D3DXVECTOR3 * D3DXVec3Minimize(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b) {
    *out = D3DXVECTOR3(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z));
    return out;
}

D3DXVECTOR3 * D3DXVec3Maximize(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b) {
    *out = D3DXVECTOR3(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z));
    return out;
}

D3DXVECTOR4 * D3DXVec3Transform(D3DXVECTOR4 * out, D3DXVECTOR3 const * v, D3DXMATRIX const * m) {
    *out = transformRow(v->x, v->y, v->z, 1.0f, *m);
    return out;
}

D3DXVECTOR3 * D3DXVec3TransformCoord(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DXMATRIX const * m) {
    D3DXVECTOR4 r = transformRow(v->x, v->y, v->z, 1.0f, *m);
    // A point sent to infinity keeps finite coordinates instead of dividing by zero.
    float w = r.w == 0.0f ? 1.0f : r.w;
    *out = D3DXVECTOR3(r.x / w, r.y / w, r.z / w);
    return out;
}

D3DXVECTOR3 * D3DXVec3TransformNormal(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DXMATRIX const * m) {
    D3DXVECTOR4 r = transformRow(v->x, v->y, v->z, 0.0f, *m);
    *out = D3DXVECTOR3(r.x, r.y, r.z);
    return out;
}

namespace {

D3DXMATRIX worldViewProjection(D3DXMATRIX const * projection, D3DXMATRIX const * view, D3DXMATRIX const * world) {
    D3DXMATRIX m = world ? *world : identityMatrix();
    if (view) D3DXMatrixMultiply(&m, &m, view);
    if (projection) D3DXMatrixMultiply(&m, &m, projection);
    return m;
}

} // namespace

D3DXVECTOR3 * D3DXVec3Project(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DVIEWPORT9 const * viewport,
                              D3DXMATRIX const * projection, D3DXMATRIX const * view, D3DXMATRIX const * world) {
    D3DXMATRIX m = worldViewProjection(projection, view, world);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, v, &m);
    if (viewport) {
        float const width = static_cast<float>(viewport->Width);
        float const height = static_cast<float>(viewport->Height);
        p.x = static_cast<float>(viewport->X) + (1.0f + p.x) * width * 0.5f;
        p.y = static_cast<float>(viewport->Y) + (1.0f - p.y) * height * 0.5f;
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}

D3DXVECTOR3 * D3DXVec3Unproject(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DVIEWPORT9 const * viewport,
                                D3DXMATRIX const * projection, D3DXMATRIX const * view, D3DXMATRIX const * world) {
    D3DXMATRIX m = worldViewProjection(projection, view, world);
    if (!D3DXMatrixInverse(&m, nullptr, &m)) return nullptr;
    D3DXVECTOR3 p = *v;
    if (viewport) {
        float const width = static_cast<float>(viewport->Width);
        float const height = static_cast<float>(viewport->Height);
        float const depth = viewport->MaxZ - viewport->MinZ;
        p.x = 2.0f * (p.x - static_cast<float>(viewport->X)) / width - 1.0f;
        p.y = 1.0f - 2.0f * (p.y - static_cast<float>(viewport->Y)) / height;
        p.z = depth == 0.0f ? 0.0f : (p.z - viewport->MinZ) / depth;
    }
    D3DXVec3TransformCoord(out, &p, &m);
    return out;
}

// ---- 4D vectors ----

D3DXVECTOR4 * D3DXVec4Add(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b) {
    *out = *a + *b;
    return out;
}

D3DXVECTOR4 * D3DXVec4Subtract(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b) {
    *out = *a - *b;
    return out;
}

D3DXVECTOR4 * D3DXVec4Scale(D3DXVECTOR4 * out, D3DXVECTOR4 const * v, float s) {
    *out = *v * s;
    return out;
}

float D3DXVec4Dot(D3DXVECTOR4 const * a, D3DXVECTOR4 const * b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXVec4LengthSq(D3DXVECTOR4 const * v) { return D3DXVec4Dot(v, v); }

float D3DXVec4Length(D3DXVECTOR4 const * v) { return std::sqrt(D3DXVec4Dot(v, v)); }

D3DXVECTOR4 * D3DXVec4Normalize(D3DXVECTOR4 * out, D3DXVECTOR4 const * v) {
    float length = D3DXVec4Length(v);
    *out = length == 0.0f ? D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f) : *v / length;
    return out;
}

D3DXVECTOR4 * D3DXVec4Lerp(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b, float s) {
    *out = D3DXVECTOR4(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z),
                       a->w + s * (b->w - a->w));
    return out;
}

D3DXVECTOR4 * D3DXVec4Minimize(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b) {
    *out = D3DXVECTOR4(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z), std::min(a->w, b->w));
    return out;
}

D3DXVECTOR4 * D3DXVec4Maximize(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b) {
    *out = D3DXVECTOR4(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z), std::max(a->w, b->w));
    return out;
}

D3DXVECTOR4 * D3DXVec4Transform(D3DXVECTOR4 * out, D3DXVECTOR4 const * v, D3DXMATRIX const * m) {
    *out = transformRow(v->x, v->y, v->z, v->w, *m);
    return out;
}

// ---- Quaternions ----

D3DXQUATERNION * D3DXQuaternionIdentity(D3DXQUATERNION * out) {
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

BOOL D3DXQuaternionIsIdentity(D3DXQUATERNION const * q) {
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
    D3DXQUATERNION const b = *q1;
    *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return out;
}

D3DXQUATERNION * D3DXQuaternionRotationAxis(D3DXQUATERNION * out, D3DXVECTOR3 const * axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    float const s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION * D3DXQuaternionRotationMatrix(D3DXQUATERNION * out, D3DXMATRIX const * m) {
    float const trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        float const s = 2.0f * std::sqrt(trace + 1.0f);
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // Near 180 degrees the trace loses precision: solve from the largest diagonal element.
        float const s = 2.0f * std::sqrt(1.0f + m->_11 - m->_22 - m->_33);
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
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
    float const sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    float const sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
    float const sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    // roll (z), then pitch (x), then yaw (y): the product qyaw qpitch qroll.
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                          cy * cp * cr + sy * sp * sr);
    return out;
}

void D3DXQuaternionToAxisAngle(D3DXQUATERNION const * q, D3DXVECTOR3 * axis, float * angle) {
    if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    // Rounding can push w of a unit quaternion just past 1.
    if (angle) *angle = 2.0f * std::acos(std::max(-1.0f, std::min(1.0f, q->w)));
}

D3DXQUATERNION * D3DXQuaternionSlerp(D3DXQUATERNION * out, D3DXQUATERNION const * a, D3DXQUATERNION const * b,
                                     float t) {
    D3DXQUATERNION const from = *a;
    D3DXQUATERNION to = *b;
    float cosine = D3DXQuaternionDot(&from, &to);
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

BOOL D3DXMatrixIsIdentity(D3DXMATRIX const * m) { return *m == identityMatrix(); }

D3DXMATRIX * D3DXMatrixMultiply(D3DXMATRIX * out, D3DXMATRIX const * a, D3DXMATRIX const * b) {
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
    float determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

} // namespace

float D3DXMatrixDeterminant(D3DXMATRIX const * m) { return Minors(*m).determinant(); }

D3DXMATRIX * D3DXMatrixInverse(D3DXMATRIX * out, float * determinant, D3DXMATRIX const * m) {
    D3DXMATRIX const a = *m;
    Minors const k(a);
    float const det = k.determinant();
    if (determinant) *determinant = det;
    if (det == 0.0f || !std::isfinite(det)) return nullptr;
    float const inv = 1.0f / det;
    D3DXMATRIX r;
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

D3DXMATRIX * D3DXMatrixTranslation(D3DXMATRIX * out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationX(D3DXMATRIX * out, float angle) {
    float const s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationY(D3DXMATRIX * out, float angle) {
    float const s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationZ(D3DXMATRIX * out, float angle) {
    float const s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationAxis(D3DXMATRIX * out, D3DXVECTOR3 const * axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    float const s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixRotationQuaternion(D3DXMATRIX * out, D3DXQUATERNION const * q) {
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
    D3DXMatrixMultiply(&r, &r, &p);
    return D3DXMatrixMultiply(out, &r, &y);
}

namespace {

D3DXMATRIX viewFromAxes(D3DXVECTOR3 const & xaxis, D3DXVECTOR3 const & yaxis, D3DXVECTOR3 const & zaxis,
                        D3DXVECTOR3 const & eye) {
    return D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
}

D3DXMATRIX lookAt(D3DXVECTOR3 const & eye, D3DXVECTOR3 zaxis, D3DXVECTOR3 const & up) {
    D3DXVECTOR3 xaxis, yaxis;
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

D3DXMATRIX * D3DXMatrixLookAtRH(D3DXMATRIX * out, D3DXVECTOR3 const * eye, D3DXVECTOR3 const * at,
                                D3DXVECTOR3 const * up) {
    *out = lookAt(*eye, *eye - *at, *up);
    return out;
}

D3DXMATRIX * D3DXMatrixPerspectiveFovLH(D3DXMATRIX * out, float fovy, float aspect, float zn, float zf) {
    float const yscale = 1.0f / std::tan(fovy * 0.5f);
    float const xscale = yscale / aspect;
    *out = D3DXMATRIX(xscale, 0, 0, 0, 0, yscale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

D3DXMATRIX * D3DXMatrixPerspectiveFovRH(D3DXMATRIX * out, float fovy, float aspect, float zn, float zf) {
    float const yscale = 1.0f / std::tan(fovy * 0.5f);
    float const xscale = yscale / aspect;
    *out = D3DXMATRIX(xscale, 0, 0, 0, 0, yscale, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX * D3DXMatrixPerspectiveLH(D3DXMATRIX * out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2.0f * zn / w, 0, 0, 0, 0, 2.0f * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0,
                      zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX * D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX * out, float l, float r, float b, float t, float zn,
                                              float zf) {
    *out = D3DXMATRIX(2.0f * zn / (r - l), 0, 0, 0, 0, 2.0f * zn / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t),
                      zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX * D3DXMatrixOrthoLH(D3DXMATRIX * out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX * D3DXMatrixOrthoRH(D3DXMATRIX * out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zn - zf), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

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
    D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
    // A mirror cannot be a rotation: put the reflection into the x scale.
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &rows[0], &rows[1]);
    if (D3DXVec3Dot(&cross, &rows[2]) < 0.0f) scale.x = -scale.x;
    if (outScale) *outScale = scale;
    if (outTranslation) *outTranslation = D3DXVECTOR3(a._41, a._42, a._43);
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return kInvalidCall;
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
            if (!D3DXMatrixInverse(&srInverse, nullptr, &sr)) srInverse = identityMatrix();
        }
        D3DXMATRIX s;
        D3DXMatrixScaling(&s, scaling->x, scaling->y, scaling->z);
        m = toCenter * srInverse * s * sr * fromCenter;
    }
    if (rotation) {
        D3DXVECTOR3 const rc = rotationCenter ? *rotationCenter : D3DXVECTOR3(0, 0, 0);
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
    D3DXMatrixScaling(&m, scaling, scaling, scaling);
    if (rotationQuaternion) {
        D3DXVECTOR3 const rc = rotationCenter ? *rotationCenter : D3DXVECTOR3(0, 0, 0);
        m = m * translationMatrix(-rc) * rotationMatrix(*rotationQuaternion) * translationMatrix(rc);
    }
    if (translationVector) m = m * translationMatrix(*translationVector);
    *out = m;
    return out;
}

// ---- Planes ----

D3DXPLANE * D3DXPlaneFromPointNormal(D3DXPLANE * out, D3DXVECTOR3 const * point, D3DXVECTOR3 const * normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE * D3DXPlaneFromPoints(D3DXPLANE * out, D3DXVECTOR3 const * p1, D3DXVECTOR3 const * p2,
                                D3DXVECTOR3 const * p3) {
    D3DXVECTOR3 const a = *p1;
    D3DXVECTOR3 const e1 = *p2 - a;
    D3DXVECTOR3 const e2 = *p3 - a;
    D3DXVECTOR3 normal;
    D3DXVec3Cross(&normal, &e1, &e2);
    D3DXVec3Normalize(&normal, &normal);
    return D3DXPlaneFromPointNormal(out, &a, &normal);
}

D3DXPLANE * D3DXPlaneNormalize(D3DXPLANE * out, D3DXPLANE const * p) {
    float const length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = length == 0.0f ? D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f) : *p / length;
    return out;
}

float D3DXPlaneDot(D3DXPLANE const * p, D3DXVECTOR4 const * v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

float D3DXPlaneDotCoord(D3DXPLANE const * p, D3DXVECTOR3 const * v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

float D3DXPlaneDotNormal(D3DXPLANE const * p, D3DXVECTOR3 const * v) { return p->a * v->x + p->b * v->y + p->c * v->z; }

D3DXVECTOR3 * D3DXPlaneIntersectLine(D3DXVECTOR3 * out, D3DXPLANE const * p, D3DXVECTOR3 const * v1,
                                     D3DXVECTOR3 const * v2) {
    D3DXVECTOR3 const start = *v1;
    D3DXVECTOR3 const direction = *v2 - start;
    float const denominator = D3DXPlaneDotNormal(p, &direction);
    if (denominator == 0.0f) return nullptr;
    float const t = -D3DXPlaneDotCoord(p, &start) / denominator;
    *out = start + direction * t;
    return out;
}

D3DXPLANE * D3DXPlaneTransform(D3DXPLANE * out, D3DXPLANE const * p, D3DXMATRIX const * m) {
    D3DXVECTOR4 const r = transformRow(p->a, p->b, p->c, p->d, *m);
    *out = D3DXPLANE(r.x, r.y, r.z, r.w);
    return out;
}

// ---- Colours ----

D3DXCOLOR * D3DXColorAdd(D3DXCOLOR * out, D3DXCOLOR const * a, D3DXCOLOR const * b) {
    *out = *a + *b;
    return out;
}

D3DXCOLOR * D3DXColorSubtract(D3DXCOLOR * out, D3DXCOLOR const * a, D3DXCOLOR const * b) {
    *out = *a - *b;
    return out;
}

D3DXCOLOR * D3DXColorScale(D3DXCOLOR * out, D3DXCOLOR const * c, float s) {
    *out = *c * s;
    return out;
}

D3DXCOLOR * D3DXColorModulate(D3DXCOLOR * out, D3DXCOLOR const * a, D3DXCOLOR const * b) {
    *out = D3DXCOLOR(a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a);
    return out;
}

D3DXCOLOR * D3DXColorLerp(D3DXCOLOR * out, D3DXCOLOR const * a, D3DXCOLOR const * b, float s) {
    *out = D3DXCOLOR(a->r + s * (b->r - a->r), a->g + s * (b->g - a->g), a->b + s * (b->b - a->b),
                     a->a + s * (b->a - a->a));
    return out;
}

D3DXCOLOR * D3DXColorNegative(D3DXCOLOR * out, D3DXCOLOR const * c) {
    *out = D3DXCOLOR(1.0f - c->r, 1.0f - c->g, 1.0f - c->b, c->a);
    return out;
}

// ---- Bounds and probes ----

HRESULT D3DXComputeBoundingBox(D3DXVECTOR3 const * firstPosition, DWORD numVertices, DWORD stride,
                               D3DXVECTOR3 * outMin, D3DXVECTOR3 * outMax) {
    if (!firstPosition || !outMin || !outMax || numVertices == 0) return kInvalidCall;
    D3DXVECTOR3 lo = positionAt(firstPosition, 0, stride);
    D3DXVECTOR3 hi = lo;
    for (DWORD i = 1; i < numVertices; ++i) {
        D3DXVECTOR3 const p = positionAt(firstPosition, i, stride);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    *outMin = lo;
    *outMax = hi;
    return S_OK;
}

HRESULT D3DXComputeBoundingSphere(D3DXVECTOR3 const * firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3 * outCenter, float * outRadius) {
    if (!firstPosition || !outCenter || !outRadius || numVertices == 0) return kInvalidCall;
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (DWORD i = 0; i < numVertices; ++i) sum += positionAt(firstPosition, i, stride);
    D3DXVECTOR3 const center = sum / static_cast<float>(numVertices);
    float radiusSq = 0.0f;
    for (DWORD i = 0; i < numVertices; ++i) {
        D3DXVECTOR3 const d = positionAt(firstPosition, i, stride) - center;
        radiusSq = std::max(radiusSq, D3DXVec3LengthSq(&d));
    }
    *outCenter = center;
    *outRadius = std::sqrt(radiusSq);
    return S_OK;
}

BOOL D3DXBoxBoundProbe(D3DXVECTOR3 const * boxMin, D3DXVECTOR3 const * boxMax, D3DXVECTOR3 const * rayPosition,
                       D3DXVECTOR3 const * rayDirection) {
    // Slabs: clip the ray's parameter range [0, inf) against each axis in turn.
    float tNear = 0.0f;
    float tFar = INFINITY;
    float const lo[3] = {boxMin->x, boxMin->y, boxMin->z};
    float const hi[3] = {boxMax->x, boxMax->y, boxMax->z};
    float const origin[3] = {rayPosition->x, rayPosition->y, rayPosition->z};
    float const direction[3] = {rayDirection->x, rayDirection->y, rayDirection->z};
    for (int axis = 0; axis < 3; ++axis) {
        if (direction[axis] == 0.0f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return FALSE;
            continue;
        }
        float t0 = (lo[axis] - origin[axis]) / direction[axis];
        float t1 = (hi[axis] - origin[axis]) / direction[axis];
        if (t0 > t1) std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return FALSE;
    }
    return TRUE;
}

BOOL D3DXSphereBoundProbe(D3DXVECTOR3 const * center, float radius, D3DXVECTOR3 const * rayPosition,
                          D3DXVECTOR3 const * rayDirection) {
    D3DXVECTOR3 const offset = *rayPosition - *center;
    float const c = D3DXVec3LengthSq(&offset) - radius * radius;
    if (c <= 0.0f) return TRUE; // starts inside
    float const a = D3DXVec3LengthSq(rayDirection);
    float const b = D3DXVec3Dot(&offset, rayDirection);
    // Outside and heading away (or not moving): no hit.
    if (b >= 0.0f || a == 0.0f) return FALSE;
    return b * b - a * c >= 0.0f ? TRUE : FALSE;
}

BOOL D3DXIntersectTri(D3DXVECTOR3 const * p0, D3DXVECTOR3 const * p1, D3DXVECTOR3 const * p2,
                      D3DXVECTOR3 const * rayPosition, D3DXVECTOR3 const * rayDirection, float * u, float * v,
                      float * dist) {
    D3DXVECTOR3 const e1 = *p1 - *p0;
    D3DXVECTOR3 const e2 = *p2 - *p0;
    D3DXVECTOR3 pvec;
    D3DXVec3Cross(&pvec, rayDirection, &e2);
    float const det = D3DXVec3Dot(&e1, &pvec);
    if (det == 0.0f) return FALSE; // the ray runs parallel to the triangle's plane
    float const inv = 1.0f / det;
    D3DXVECTOR3 const tvec = *rayPosition - *p0;
    float const bu = D3DXVec3Dot(&tvec, &pvec) * inv;
    if (bu < 0.0f || bu > 1.0f) return FALSE;
    D3DXVECTOR3 qvec;
    D3DXVec3Cross(&qvec, &tvec, &e1);
    float const bv = D3DXVec3Dot(rayDirection, &qvec) * inv;
    if (bv < 0.0f || bu + bv > 1.0f) return FALSE;
    float const t = D3DXVec3Dot(&e2, &qvec) * inv;
    if (t < 0.0f) return FALSE;
    if (u) *u = bu;
    if (v) *v = bv;
    if (dist) *dist = t;
    return TRUE;
}
