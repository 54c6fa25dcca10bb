#include "d3dx9math.h"

#include <cmath>

float D3DXVec2Length(D3DXVECTOR2 const * v) { return std::sqrt(v->x * v->x + v->y * v->y); }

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

D3DXVECTOR3 * D3DXVec3TransformCoord(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DXMATRIX const * m) {
    float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
    float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
    float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
    float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
    if (w == 0.0f) w = 1.0f;
    *out = D3DXVECTOR3(x / w, y / w, z / w);
    return out;
}

D3DXMATRIX * D3DXMatrixIdentity(D3DXMATRIX * out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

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

D3DXMATRIX * D3DXMatrixScaling(D3DXMATRIX * out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX * D3DXMatrixTranslation(D3DXMATRIX * out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}
