#pragma once
// D3DX math value types: row vectors, left-handed conventions.
#include "d3d9types.h"

struct D3DXVECTOR2 {
    D3DXVECTOR2() = default;
    D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
    D3DXVECTOR2 & operator+=(D3DXVECTOR2 const & v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2 & operator-=(D3DXVECTOR2 const & v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2 & operator*=(float s) { x *= s; y *= s; return *this; }
    D3DXVECTOR2 & operator/=(float s) { x /= s; y /= s; return *this; }
    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }
    D3DXVECTOR2 operator+(D3DXVECTOR2 const & v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
    D3DXVECTOR2 operator-(D3DXVECTOR2 const & v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
    D3DXVECTOR2 operator*(float s) const { return D3DXVECTOR2(x * s, y * s); }
    D3DXVECTOR2 operator/(float s) const { return D3DXVECTOR2(x / s, y / s); }
    bool operator==(D3DXVECTOR2 const & v) const { return x == v.x && y == v.y; }
    bool operator!=(D3DXVECTOR2 const & v) const { return !(*this == v); }
    operator float *() { return &x; }
    operator float const *() const { return &x; }
    float x, y;
};
inline D3DXVECTOR2 operator*(float s, D3DXVECTOR2 const & v) { return v * s; }

struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}
    D3DXVECTOR3(D3DVECTOR const & v) : D3DVECTOR(v) {}
    D3DXVECTOR3 & operator+=(D3DXVECTOR3 const & v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3 & operator-=(D3DXVECTOR3 const & v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3 & operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    D3DXVECTOR3 & operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }
    D3DXVECTOR3 operator+(D3DXVECTOR3 const & v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
    D3DXVECTOR3 operator-(D3DXVECTOR3 const & v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
    D3DXVECTOR3 operator*(float s) const { return D3DXVECTOR3(x * s, y * s, z * s); }
    D3DXVECTOR3 operator/(float s) const { return D3DXVECTOR3(x / s, y / s, z / s); }
    bool operator==(D3DXVECTOR3 const & v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(D3DXVECTOR3 const & v) const { return !(*this == v); }
    operator float *() { return &x; }
    operator float const *() const { return &x; }
};
inline D3DXVECTOR3 operator*(float s, D3DXVECTOR3 const & v) { return v * s; }

struct D3DXVECTOR4 {
    D3DXVECTOR4() = default;
    D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    D3DXVECTOR4 & operator+=(D3DXVECTOR4 const & v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4 & operator-=(D3DXVECTOR4 const & v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4 & operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }
    D3DXVECTOR4 operator+(D3DXVECTOR4 const & v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    D3DXVECTOR4 operator-(D3DXVECTOR4 const & v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
    D3DXVECTOR4 operator*(float s) const { return D3DXVECTOR4(x * s, y * s, z * s, w * s); }
    D3DXVECTOR4 operator/(float s) const { return D3DXVECTOR4(x / s, y / s, z / s, w / s); }
    bool operator==(D3DXVECTOR4 const & v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(D3DXVECTOR4 const & v) const { return !(*this == v); }
    operator float *() { return &x; }
    operator float const *() const { return &x; }
    float x, y, z, w;
};

struct D3DXQUATERNION {
    D3DXQUATERNION() = default;
    D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    bool operator==(D3DXQUATERNION const & q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(D3DXQUATERNION const & q) const { return !(*this == q); }
    operator float *() { return &x; }
    operator float const *() const { return &x; }
    float x, y, z, w;
};

struct D3DXPLANE {
    D3DXPLANE() = default;
    D3DXPLANE(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}
    bool operator==(D3DXPLANE const & p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator!=(D3DXPLANE const & p) const { return !(*this == p); }
    operator float *() { return &a; }
    operator float const *() const { return &a; }
    float a, b, c, d;
};

struct D3DXCOLOR {
    D3DXCOLOR() = default;
    D3DXCOLOR(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}
    D3DXCOLOR(D3DCOLOR argb)
        : r(static_cast<float>((argb >> 16) & 0xff) / 255.0f), g(static_cast<float>((argb >> 8) & 0xff) / 255.0f),
          b(static_cast<float>(argb & 0xff) / 255.0f), a(static_cast<float>((argb >> 24) & 0xff) / 255.0f) {}
    D3DXCOLOR(D3DCOLORVALUE const & c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    operator D3DCOLOR() const {
        auto channel = [](float v) -> DWORD {
            return v >= 1.0f ? 0xffu : v <= 0.0f ? 0x00u : static_cast<DWORD>(v * 255.0f + 0.5f);
        };
        return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
    bool operator==(D3DXCOLOR const & c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(D3DXCOLOR const & c) const { return !(*this == c); }
    operator float *() { return &r; }
    operator float const *() const { return &r; }
    float r, g, b, a;
};

struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(D3DMATRIX const & mat) : D3DMATRIX(mat) {}
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
               float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44) {
        _11 = f11; _12 = f12; _13 = f13; _14 = f14;
        _21 = f21; _22 = f22; _23 = f23; _24 = f24;
        _31 = f31; _32 = f32; _33 = f33; _34 = f34;
        _41 = f41; _42 = f42; _43 = f43; _44 = f44;
    }
    float & operator()(UINT row, UINT col) { return m[row][col]; }
    float operator()(UINT row, UINT col) const { return m[row][col]; }
    operator float *() { return &_11; }
    operator float const *() const { return &_11; }
    bool operator==(D3DXMATRIX const & o) const {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (m[r][c] != o.m[r][c]) return false;
        return true;
    }
    bool operator!=(D3DXMATRIX const & o) const { return !(*this == o); }
};

// Vector and matrix functions. Each returns its output pointer.
float D3DXVec2Length(D3DXVECTOR2 const * v);
float D3DXVec3Dot(D3DXVECTOR3 const * a, D3DXVECTOR3 const * b);
float D3DXVec3Length(D3DXVECTOR3 const * v);
float D3DXVec3LengthSq(D3DXVECTOR3 const * v);
D3DXVECTOR3 * D3DXVec3Cross(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b);
// A zero vector normalises to zero.
D3DXVECTOR3 * D3DXVec3Normalize(D3DXVECTOR3 * out, D3DXVECTOR3 const * v);
D3DXVECTOR3 * D3DXVec3TransformCoord(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DXMATRIX const * m);
D3DXMATRIX * D3DXMatrixIdentity(D3DXMATRIX * out);
D3DXMATRIX * D3DXMatrixMultiply(D3DXMATRIX * out, D3DXMATRIX const * a, D3DXMATRIX const * b);
D3DXMATRIX * D3DXMatrixScaling(D3DXMATRIX * out, float sx, float sy, float sz);
D3DXMATRIX * D3DXMatrixTranslation(D3DXMATRIX * out, float x, float y, float z);
