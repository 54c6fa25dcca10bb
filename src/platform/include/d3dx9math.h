#pragma once
// D3DX math value types and functions: row vectors (v' = v * M), left-handed
// helpers, and D3DXQuaternionMultiply(q1, q2) rotating by q1 first, then q2.
// Every function that writes a result returns its output pointer, and the
// output may alias any input.
#include "d3d9types.h"

#define D3DX_PI (3.14159265358979323846f)
#define D3DX_1BYPI (1.0f / D3DX_PI)
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

struct D3DXQUATERNION;
struct D3DXMATRIX;

struct D3DXVECTOR2 {
    D3DXVECTOR2() = default;
    D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
    explicit D3DXVECTOR2(float const * f) : x(f[0]), y(f[1]) {}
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
    explicit D3DXVECTOR3(float const * f) : D3DVECTOR{f[0], f[1], f[2]} {}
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
    D3DXVECTOR4(D3DVECTOR const & xyz, float fw) : x(xyz.x), y(xyz.y), z(xyz.z), w(fw) {}
    explicit D3DXVECTOR4(float const * f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXVECTOR4 & operator+=(D3DXVECTOR4 const & v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4 & operator-=(D3DXVECTOR4 const & v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4 & operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    D3DXVECTOR4 & operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    D3DXVECTOR4 operator+() const { return *this; }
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
inline D3DXVECTOR4 operator*(float s, D3DXVECTOR4 const & v) { return v * s; }

struct D3DXQUATERNION {
    D3DXQUATERNION() = default;
    D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    explicit D3DXQUATERNION(float const * f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXQUATERNION & operator+=(D3DXQUATERNION const & q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    D3DXQUATERNION & operator-=(D3DXQUATERNION const & q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    // Same order as D3DXQuaternionMultiply(this, q): this rotation first, then q.
    D3DXQUATERNION & operator*=(D3DXQUATERNION const & q);
    D3DXQUATERNION & operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    D3DXQUATERNION & operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    D3DXQUATERNION operator+() const { return *this; }
    D3DXQUATERNION operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }
    D3DXQUATERNION operator+(D3DXQUATERNION const & q) const { return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w); }
    D3DXQUATERNION operator-(D3DXQUATERNION const & q) const { return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w); }
    D3DXQUATERNION operator*(D3DXQUATERNION const & q) const;
    D3DXQUATERNION operator*(float s) const { return D3DXQUATERNION(x * s, y * s, z * s, w * s); }
    D3DXQUATERNION operator/(float s) const { return D3DXQUATERNION(x / s, y / s, z / s, w / s); }
    bool operator==(D3DXQUATERNION const & q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(D3DXQUATERNION const & q) const { return !(*this == q); }
    operator float *() { return &x; }
    operator float const *() const { return &x; }
    float x, y, z, w;
};
inline D3DXQUATERNION operator*(float s, D3DXQUATERNION const & q) { return q * s; }

// The plane a x + b y + c z + d = 0.
struct D3DXPLANE {
    D3DXPLANE() = default;
    D3DXPLANE(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}
    explicit D3DXPLANE(float const * f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}
    D3DXPLANE & operator*=(float s) { a *= s; b *= s; c *= s; d *= s; return *this; }
    D3DXPLANE & operator/=(float s) { a /= s; b /= s; c /= s; d /= s; return *this; }
    D3DXPLANE operator+() const { return *this; }
    D3DXPLANE operator-() const { return D3DXPLANE(-a, -b, -c, -d); }
    D3DXPLANE operator*(float s) const { return D3DXPLANE(a * s, b * s, c * s, d * s); }
    D3DXPLANE operator/(float s) const { return D3DXPLANE(a / s, b / s, c / s, d / s); }
    bool operator==(D3DXPLANE const & p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator!=(D3DXPLANE const & p) const { return !(*this == p); }
    operator float *() { return &a; }
    operator float const *() const { return &a; }
    float a, b, c, d;
};
inline D3DXPLANE operator*(float s, D3DXPLANE const & p) { return p * s; }

// A colour with float channels; a D3DCOLORVALUE wherever one is expected.
struct D3DXCOLOR : public D3DCOLORVALUE {
    D3DXCOLOR() = default;
    D3DXCOLOR(float fr, float fg, float fb, float fa) : D3DCOLORVALUE{fr, fg, fb, fa} {}
    D3DXCOLOR(D3DCOLOR argb)
        : D3DCOLORVALUE{static_cast<float>((argb >> 16) & 0xff) / 255.0f,
                        static_cast<float>((argb >> 8) & 0xff) / 255.0f, static_cast<float>(argb & 0xff) / 255.0f,
                        static_cast<float>((argb >> 24) & 0xff) / 255.0f} {}
    D3DXCOLOR(D3DCOLORVALUE const & c) : D3DCOLORVALUE(c) {}
    explicit D3DXCOLOR(float const * f) : D3DCOLORVALUE{f[0], f[1], f[2], f[3]} {}
    // Channels are clamped to 0..1 and rounded to the nearest 8-bit step.
    operator D3DCOLOR() const {
        auto channel = [](float v) -> DWORD {
            return v >= 1.0f ? 0xffu : v <= 0.0f ? 0x00u : static_cast<DWORD>(v * 255.0f + 0.5f);
        };
        return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
    D3DXCOLOR & operator+=(D3DXCOLOR const & c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    D3DXCOLOR & operator-=(D3DXCOLOR const & c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    D3DXCOLOR & operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    D3DXCOLOR & operator/=(float s) { r /= s; g /= s; b /= s; a /= s; return *this; }
    D3DXCOLOR operator+() const { return *this; }
    D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }
    D3DXCOLOR operator+(D3DXCOLOR const & c) const { return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a); }
    D3DXCOLOR operator-(D3DXCOLOR const & c) const { return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a); }
    D3DXCOLOR operator*(float s) const { return D3DXCOLOR(r * s, g * s, b * s, a * s); }
    D3DXCOLOR operator/(float s) const { return D3DXCOLOR(r / s, g / s, b / s, a / s); }
    bool operator==(D3DXCOLOR const & c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(D3DXCOLOR const & c) const { return !(*this == c); }
    operator float *() { return &r; }
    operator float const *() const { return &r; }
};
inline D3DXCOLOR operator*(float s, D3DXCOLOR const & c) { return c * s; }

struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(D3DMATRIX const & mat) : D3DMATRIX(mat) {}
    explicit D3DXMATRIX(float const * f) {
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = f[i];
    }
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
    D3DXMATRIX & operator*=(D3DXMATRIX const & o);
    D3DXMATRIX & operator+=(D3DXMATRIX const & o) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] += o.m[r][c];
        return *this;
    }
    D3DXMATRIX & operator-=(D3DXMATRIX const & o) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] -= o.m[r][c];
        return *this;
    }
    D3DXMATRIX & operator*=(float s) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] *= s;
        return *this;
    }
    D3DXMATRIX & operator/=(float s) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] /= s;
        return *this;
    }
    D3DXMATRIX operator+() const { return *this; }
    D3DXMATRIX operator-() const { D3DXMATRIX t(*this); t *= -1.0f; return t; }
    D3DXMATRIX operator*(D3DXMATRIX const & o) const;
    D3DXMATRIX operator+(D3DXMATRIX const & o) const { D3DXMATRIX t(*this); t += o; return t; }
    D3DXMATRIX operator-(D3DXMATRIX const & o) const { D3DXMATRIX t(*this); t -= o; return t; }
    D3DXMATRIX operator*(float s) const { D3DXMATRIX t(*this); t *= s; return t; }
    D3DXMATRIX operator/(float s) const { D3DXMATRIX t(*this); t /= s; return t; }
    bool operator==(D3DXMATRIX const & o) const {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (m[r][c] != o.m[r][c]) return false;
        return true;
    }
    bool operator!=(D3DXMATRIX const & o) const { return !(*this == o); }
};
inline D3DXMATRIX operator*(float s, D3DXMATRIX const & mat) { return mat * s; }

// ---- 2D vectors ----
D3DXVECTOR2 * D3DXVec2Add(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b);
D3DXVECTOR2 * D3DXVec2Subtract(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b);
D3DXVECTOR2 * D3DXVec2Scale(D3DXVECTOR2 * out, D3DXVECTOR2 const * v, float s);
float D3DXVec2Dot(D3DXVECTOR2 const * a, D3DXVECTOR2 const * b);
// The z component of the 3D cross product of a and b.
float D3DXVec2CCW(D3DXVECTOR2 const * a, D3DXVECTOR2 const * b);
float D3DXVec2Length(D3DXVECTOR2 const * v);
float D3DXVec2LengthSq(D3DXVECTOR2 const * v);
// A zero vector normalises to zero.
D3DXVECTOR2 * D3DXVec2Normalize(D3DXVECTOR2 * out, D3DXVECTOR2 const * v);
// a + s * (b - a)
D3DXVECTOR2 * D3DXVec2Lerp(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b, float s);
D3DXVECTOR2 * D3DXVec2Minimize(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b);
D3DXVECTOR2 * D3DXVec2Maximize(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b);
// (x, y, 0, 1) * m
D3DXVECTOR4 * D3DXVec2Transform(D3DXVECTOR4 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m);
// (x, y, 0, 1) * m, divided by w.
D3DXVECTOR2 * D3DXVec2TransformCoord(D3DXVECTOR2 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m);
// (x, y, 0, 0) * m
D3DXVECTOR2 * D3DXVec2TransformNormal(D3DXVECTOR2 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m);

// ---- 3D vectors ----
D3DXVECTOR3 * D3DXVec3Add(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b);
D3DXVECTOR3 * D3DXVec3Subtract(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b);
D3DXVECTOR3 * D3DXVec3Scale(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, float s);
float D3DXVec3Dot(D3DXVECTOR3 const * a, D3DXVECTOR3 const * b);
float D3DXVec3Length(D3DXVECTOR3 const * v);
float D3DXVec3LengthSq(D3DXVECTOR3 const * v);
D3DXVECTOR3 * D3DXVec3Cross(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b);
// A zero vector normalises to zero.
D3DXVECTOR3 * D3DXVec3Normalize(D3DXVECTOR3 * out, D3DXVECTOR3 const * v);
D3DXVECTOR3 * D3DXVec3Lerp(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b, float s);
D3DXVECTOR3 * D3DXVec3Minimize(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b);
D3DXVECTOR3 * D3DXVec3Maximize(D3DXVECTOR3 * out, D3DXVECTOR3 const * a, D3DXVECTOR3 const * b);
// (x, y, z, 1) * m
D3DXVECTOR4 * D3DXVec3Transform(D3DXVECTOR4 * out, D3DXVECTOR3 const * v, D3DXMATRIX const * m);
// (x, y, z, 1) * m, divided by w (a w of 0 is taken as 1).
D3DXVECTOR3 * D3DXVec3TransformCoord(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DXMATRIX const * m);
// (x, y, z, 0) * m: the translation row is ignored.
D3DXVECTOR3 * D3DXVec3TransformNormal(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DXMATRIX const * m);
// Object space to screen: world * view * projection, then the viewport. A null matrix is the identity.
D3DXVECTOR3 * D3DXVec3Project(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DVIEWPORT9 const * viewport,
                              D3DXMATRIX const * projection, D3DXMATRIX const * view, D3DXMATRIX const * world);
// The inverse of D3DXVec3Project; null when world * view * projection is singular.
D3DXVECTOR3 * D3DXVec3Unproject(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DVIEWPORT9 const * viewport,
                                D3DXMATRIX const * projection, D3DXMATRIX const * view, D3DXMATRIX const * world);

// ---- 4D vectors ----
D3DXVECTOR4 * D3DXVec4Add(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b);
D3DXVECTOR4 * D3DXVec4Subtract(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b);
D3DXVECTOR4 * D3DXVec4Scale(D3DXVECTOR4 * out, D3DXVECTOR4 const * v, float s);
float D3DXVec4Dot(D3DXVECTOR4 const * a, D3DXVECTOR4 const * b);
float D3DXVec4Length(D3DXVECTOR4 const * v);
float D3DXVec4LengthSq(D3DXVECTOR4 const * v);
// A zero vector normalises to zero.
D3DXVECTOR4 * D3DXVec4Normalize(D3DXVECTOR4 * out, D3DXVECTOR4 const * v);
D3DXVECTOR4 * D3DXVec4Lerp(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b, float s);
D3DXVECTOR4 * D3DXVec4Minimize(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b);
D3DXVECTOR4 * D3DXVec4Maximize(D3DXVECTOR4 * out, D3DXVECTOR4 const * a, D3DXVECTOR4 const * b);
D3DXVECTOR4 * D3DXVec4Transform(D3DXVECTOR4 * out, D3DXVECTOR4 const * v, D3DXMATRIX const * m);

// ---- Quaternions ----
D3DXQUATERNION * D3DXQuaternionIdentity(D3DXQUATERNION * out);
BOOL D3DXQuaternionIsIdentity(D3DXQUATERNION const * q);
float D3DXQuaternionDot(D3DXQUATERNION const * a, D3DXQUATERNION const * b);
float D3DXQuaternionLength(D3DXQUATERNION const * q);
float D3DXQuaternionLengthSq(D3DXQUATERNION const * q);
// A zero quaternion normalises to zero.
D3DXQUATERNION * D3DXQuaternionNormalize(D3DXQUATERNION * out, D3DXQUATERNION const * q);
// (-x, -y, -z, w)
D3DXQUATERNION * D3DXQuaternionConjugate(D3DXQUATERNION * out, D3DXQUATERNION const * q);
// The conjugate divided by the squared length; a zero quaternion gives zero.
D3DXQUATERNION * D3DXQuaternionInverse(D3DXQUATERNION * out, D3DXQUATERNION const * q);
// The rotation q1 followed by q2 (the product q2 q1).
D3DXQUATERNION * D3DXQuaternionMultiply(D3DXQUATERNION * out, D3DXQUATERNION const * q1, D3DXQUATERNION const * q2);
// The axis need not be of unit length.
D3DXQUATERNION * D3DXQuaternionRotationAxis(D3DXQUATERNION * out, D3DXVECTOR3 const * axis, float angle);
// From the rotation in the upper 3x3 part of m.
D3DXQUATERNION * D3DXQuaternionRotationMatrix(D3DXQUATERNION * out, D3DXMATRIX const * m);
// Roll about z first, then pitch about x, then yaw about y.
D3DXQUATERNION * D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION * out, float yaw, float pitch, float roll);
// axis = (x, y, z) as stored, angle = 2 acos(w).
void D3DXQuaternionToAxisAngle(D3DXQUATERNION const * q, D3DXVECTOR3 * axis, float * angle);
// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives b (or -b).
D3DXQUATERNION * D3DXQuaternionSlerp(D3DXQUATERNION * out, D3DXQUATERNION const * a, D3DXQUATERNION const * b,
                                     float t);

// ---- Matrices ----
D3DXMATRIX * D3DXMatrixIdentity(D3DXMATRIX * out);
BOOL D3DXMatrixIsIdentity(D3DXMATRIX const * m);
// a * b: with row vectors, a is applied first.
D3DXMATRIX * D3DXMatrixMultiply(D3DXMATRIX * out, D3DXMATRIX const * a, D3DXMATRIX const * b);
// transpose(a * b)
D3DXMATRIX * D3DXMatrixMultiplyTranspose(D3DXMATRIX * out, D3DXMATRIX const * a, D3DXMATRIX const * b);
D3DXMATRIX * D3DXMatrixTranspose(D3DXMATRIX * out, D3DXMATRIX const * m);
float D3DXMatrixDeterminant(D3DXMATRIX const * m);
// Writes the determinant when asked; returns null (out untouched) when m is singular.
D3DXMATRIX * D3DXMatrixInverse(D3DXMATRIX * out, float * determinant, D3DXMATRIX const * m);
D3DXMATRIX * D3DXMatrixScaling(D3DXMATRIX * out, float sx, float sy, float sz);
D3DXMATRIX * D3DXMatrixTranslation(D3DXMATRIX * out, float x, float y, float z);
D3DXMATRIX * D3DXMatrixRotationX(D3DXMATRIX * out, float angle);
D3DXMATRIX * D3DXMatrixRotationY(D3DXMATRIX * out, float angle);
D3DXMATRIX * D3DXMatrixRotationZ(D3DXMATRIX * out, float angle);
// The axis need not be of unit length.
D3DXMATRIX * D3DXMatrixRotationAxis(D3DXMATRIX * out, D3DXVECTOR3 const * axis, float angle);
D3DXMATRIX * D3DXMatrixRotationQuaternion(D3DXMATRIX * out, D3DXQUATERNION const * q);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX * D3DXMatrixRotationYawPitchRoll(D3DXMATRIX * out, float yaw, float pitch, float roll);
D3DXMATRIX * D3DXMatrixLookAtLH(D3DXMATRIX * out, D3DXVECTOR3 const * eye, D3DXVECTOR3 const * at,
                                D3DXVECTOR3 const * up);
D3DXMATRIX * D3DXMatrixLookAtRH(D3DXMATRIX * out, D3DXVECTOR3 const * eye, D3DXVECTOR3 const * at,
                                D3DXVECTOR3 const * up);
D3DXMATRIX * D3DXMatrixPerspectiveFovLH(D3DXMATRIX * out, float fovy, float aspect, float zn, float zf);
D3DXMATRIX * D3DXMatrixPerspectiveFovRH(D3DXMATRIX * out, float fovy, float aspect, float zn, float zf);
D3DXMATRIX * D3DXMatrixPerspectiveLH(D3DXMATRIX * out, float w, float h, float zn, float zf);
D3DXMATRIX * D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX * out, float l, float r, float b, float t, float zn,
                                              float zf);
D3DXMATRIX * D3DXMatrixOrthoLH(D3DXMATRIX * out, float w, float h, float zn, float zf);
D3DXMATRIX * D3DXMatrixOrthoRH(D3DXMATRIX * out, float w, float h, float zn, float zf);
D3DXMATRIX * D3DXMatrixOrthoOffCenterLH(D3DXMATRIX * out, float l, float r, float b, float t, float zn, float zf);
// Scale, rotation and translation with m = scaling * rotation * translation. A mirroring matrix
// gives a negative x scale. Fails with D3DERR_INVALIDCALL when a scale is zero (no rotation then).
HRESULT D3DXMatrixDecompose(D3DXVECTOR3 * outScale, D3DXQUATERNION * outRotation, D3DXVECTOR3 * outTranslation,
                            D3DXMATRIX const * m);
// Msc^-1 * Msr^-1 * Ms * Msr * Msc * Mrc^-1 * Mr * Mrc * Mt; a null argument is the identity.
D3DXMATRIX * D3DXMatrixTransformation(D3DXMATRIX * out, D3DXVECTOR3 const * scalingCenter,
                                      D3DXQUATERNION const * scalingRotation, D3DXVECTOR3 const * scaling,
                                      D3DXVECTOR3 const * rotationCenter, D3DXQUATERNION const * rotation,
                                      D3DXVECTOR3 const * translation);
// Ms * Mrc^-1 * Mr * Mrc * Mt; a null argument is the identity.
D3DXMATRIX * D3DXMatrixAffineTransformation(D3DXMATRIX * out, float scaling, D3DXVECTOR3 const * rotationCenter,
                                            D3DXQUATERNION const * rotation, D3DXVECTOR3 const * translation);

// ---- Planes ----
// Normal as given, d = -(point . normal).
D3DXPLANE * D3DXPlaneFromPointNormal(D3DXPLANE * out, D3DXVECTOR3 const * point, D3DXVECTOR3 const * normal);
// Normal = normalize((p2 - p1) x (p3 - p1)).
D3DXPLANE * D3DXPlaneFromPoints(D3DXPLANE * out, D3DXVECTOR3 const * p1, D3DXVECTOR3 const * p2,
                                D3DXVECTOR3 const * p3);
// All four components divided by the normal's length; a zero normal gives zero.
D3DXPLANE * D3DXPlaneNormalize(D3DXPLANE * out, D3DXPLANE const * p);
float D3DXPlaneDot(D3DXPLANE const * p, D3DXVECTOR4 const * v);
float D3DXPlaneDotCoord(D3DXPLANE const * p, D3DXVECTOR3 const * v);
float D3DXPlaneDotNormal(D3DXPLANE const * p, D3DXVECTOR3 const * v);
// Where the line through v1 and v2 meets the plane (beyond the two points too); null when parallel.
D3DXVECTOR3 * D3DXPlaneIntersectLine(D3DXVECTOR3 * out, D3DXPLANE const * p, D3DXVECTOR3 const * v1,
                                     D3DXVECTOR3 const * v2);
// The plane as a row vector times m; m is the inverse transpose of the point transform.
D3DXPLANE * D3DXPlaneTransform(D3DXPLANE * out, D3DXPLANE const * p, D3DXMATRIX const * m);

// ---- Colours ----
D3DXCOLOR * D3DXColorAdd(D3DXCOLOR * out, D3DXCOLOR const * a, D3DXCOLOR const * b);
D3DXCOLOR * D3DXColorSubtract(D3DXCOLOR * out, D3DXCOLOR const * a, D3DXCOLOR const * b);
D3DXCOLOR * D3DXColorScale(D3DXCOLOR * out, D3DXCOLOR const * c, float s);
D3DXCOLOR * D3DXColorModulate(D3DXCOLOR * out, D3DXCOLOR const * a, D3DXCOLOR const * b);
D3DXCOLOR * D3DXColorLerp(D3DXCOLOR * out, D3DXCOLOR const * a, D3DXCOLOR const * b, float s);
// (1 - r, 1 - g, 1 - b, a)
D3DXCOLOR * D3DXColorNegative(D3DXCOLOR * out, D3DXCOLOR const * c);

// ---- Bounds and probes ----
// Positions are read with the given byte stride. Null pointers or no vertices give D3DERR_INVALIDCALL.
HRESULT D3DXComputeBoundingBox(D3DXVECTOR3 const * firstPosition, DWORD numVertices, DWORD stride,
                               D3DXVECTOR3 * outMin, D3DXVECTOR3 * outMax);
// Centre = the mean of the positions, radius = the largest distance from it.
HRESULT D3DXComputeBoundingSphere(D3DXVECTOR3 const * firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3 * outCenter, float * outRadius);
// Whether the ray (origin, direction; t >= 0) touches the box; a ray starting inside hits.
BOOL D3DXBoxBoundProbe(D3DXVECTOR3 const * boxMin, D3DXVECTOR3 const * boxMax, D3DXVECTOR3 const * rayPosition,
                       D3DXVECTOR3 const * rayDirection);
// Whether the ray (t >= 0) touches the sphere; a ray starting inside hits.
BOOL D3DXSphereBoundProbe(D3DXVECTOR3 const * center, float radius, D3DXVECTOR3 const * rayPosition,
                          D3DXVECTOR3 const * rayDirection);
// Ray against both faces of the triangle. On a hit the point is p0 + u (p1 - p0) + v (p2 - p0)
// = rayPosition + dist * rayDirection, dist >= 0. The outputs may be null.
BOOL D3DXIntersectTri(D3DXVECTOR3 const * p0, D3DXVECTOR3 const * p1, D3DXVECTOR3 const * p2,
                      D3DXVECTOR3 const * rayPosition, D3DXVECTOR3 const * rayDirection, float * u, float * v,
                      float * dist);

// ---- Operators that need the functions ----
inline D3DXQUATERNION & D3DXQUATERNION::operator*=(D3DXQUATERNION const & q) {
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}
inline D3DXQUATERNION D3DXQUATERNION::operator*(D3DXQUATERNION const & q) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}
inline D3DXMATRIX & D3DXMATRIX::operator*=(D3DXMATRIX const & o) {
    D3DXMatrixMultiply(this, this, &o);
    return *this;
}
inline D3DXMATRIX D3DXMATRIX::operator*(D3DXMATRIX const & o) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &o);
    return r;
}
