// D3DX vectors, planes and colours.
#include "d3dx9math.h"
#include "d3dx9/d3dx9math_internals.h"

#include <algorithm>
#include <cmath>

using platform::d3dx9::identityMatrix;
using platform::d3dx9::transformRow;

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

// Positive when the vectors point the same general way and zero when they are perpendicular, e.g.
// (1,2)·(3,-1) = 3 - 2 = 1.
float D3DXVec2Dot(D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) { return a->x * b->x + a->y * b->y; }

// The z of the 3D cross product of (a,0) and (b,0): positive when b lies counter-clockwise of a,
// e.g. a=(1,0), b=(0,1) gives 1.
float D3DXVec2CCW(D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) { return a->x * b->y - a->y * b->x; }

float D3DXVec2LengthSq(D3DXVECTOR2 const * v) { return v->x * v->x + v->y * v->y; }

float D3DXVec2Length(D3DXVECTOR2 const * v) { return std::sqrt(v->x * v->x + v->y * v->y); }

// A zero-length vector gives (0,0) instead of dividing by zero; otherwise the result has length 1,
// e.g. (3,4) has length 5 and becomes (0.6,0.8).
D3DXVECTOR2 * D3DXVec2Normalize(D3DXVECTOR2 * out, D3DXVECTOR2 const * v) {
    float length = D3DXVec2Length(v);
    *out = length == 0.0f ? D3DXVECTOR2(0.0f, 0.0f) : *v / length;
    return out;
}

// s=0 gives a and s=1 gives b; s is not clamped, so s=2 extrapolates past b.
D3DXVECTOR2 * D3DXVec2Lerp(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b, float s) {
    *out = D3DXVECTOR2(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y));
    return out;
}

// Works component by component, so the result can match neither input: (1,5) and (3,2) give (1,2);
// the bounding-box code builds on the 3D form.
D3DXVECTOR2 * D3DXVec2Minimize(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) {
    *out = D3DXVECTOR2(std::min(a->x, b->x), std::min(a->y, b->y));
    return out;
}

D3DXVECTOR2 * D3DXVec2Maximize(D3DXVECTOR2 * out, D3DXVECTOR2 const * a, D3DXVECTOR2 const * b) {
    *out = D3DXVECTOR2(std::max(a->x, b->x), std::max(a->y, b->y));
    return out;
}

// The point is taken with z=0 and w=1 so the matrix's fourth row, its translation, is added; the
// 4D result keeps w and is not divided by it.
D3DXVECTOR4 * D3DXVec2Transform(D3DXVECTOR4 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m) {
    *out = transformRow(v->x, v->y, 0.0f, 1.0f, *m);
    return out;
}

D3DXVECTOR2 * D3DXVec2TransformCoord(D3DXVECTOR2 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m) {
    D3DXVECTOR4 r = transformRow(v->x, v->y, 0.0f, 1.0f, *m);
    // Dividing by w undoes a projection; a w of exactly 0 is treated as 1 so the result stays
    // finite, e.g. r=(4,2,0,2) gives (2,1).
    float w = r.w == 0.0f ? 1.0f : r.w;
    *out = D3DXVECTOR2(r.x / w, r.y / w);
    return out;
}

D3DXVECTOR2 * D3DXVec2TransformNormal(D3DXVECTOR2 * out, D3DXVECTOR2 const * v, D3DXMATRIX const * m) {
    // With w=0 the fourth row drops out, so directions are rotated and scaled but never moved.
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
    // Built in a local before storing so out may be a or b; e.g. (1,0,0) cross (0,1,0) gives
    // (0,0,1).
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
    // w=0 leaves only the upper 3x3 of m acting on the vector; no translation is added.
    D3DXVECTOR4 r = transformRow(v->x, v->y, v->z, 0.0f, *m);
    *out = D3DXVECTOR3(r.x, r.y, r.z);
    return out;
}

namespace {

// Row vectors multiply on the left, so world, view and projection apply in that order; a null view
// or projection is skipped and a null world starts from identity.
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
    // The division by w brings the point into normalised coordinates, where x and y from -1 to 1
    // fill the viewport as mapped below.
    D3DXVec3TransformCoord(&p, v, &m);
    // Without a viewport the result stays in those normalised coordinates.
    if (viewport) {
        float const width = static_cast<float>(viewport->Width);
        float const height = static_cast<float>(viewport->Height);
        // x from -1 to 1 spans the viewport's width, e.g. X=0, Width=640 and p.x=0 give 320.
        p.x = static_cast<float>(viewport->X) + (1.0f + p.x) * width * 0.5f;
        // y is flipped because viewport rows grow downward: p.y=1 lands on Y and p.y=-1 on
        // Y+Height.
        p.y = static_cast<float>(viewport->Y) + (1.0f - p.y) * height * 0.5f;
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}

D3DXVECTOR3 * D3DXVec3Unproject(D3DXVECTOR3 * out, D3DXVECTOR3 const * v, D3DVIEWPORT9 const * viewport,
                                D3DXMATRIX const * projection, D3DXMATRIX const * view, D3DXMATRIX const * world) {
    D3DXMATRIX m = worldViewProjection(projection, view, world);
    // The inverse overwrites m in place; a singular combination returns null and leaves out
    // untouched.
    if (!D3DXMatrixInverse(&m, nullptr, &m)) return nullptr;
    D3DXVECTOR3 p = *v;
    if (viewport) {
        float const width = static_cast<float>(viewport->Width);
        float const height = static_cast<float>(viewport->Height);
        float const depth = viewport->MaxZ - viewport->MinZ;
        // The inverse of Project's mapping: with X=0 and Width=640, x=320 goes back to 0.
        p.x = 2.0f * (p.x - static_cast<float>(viewport->X)) / width - 1.0f;
        p.y = 1.0f - 2.0f * (p.y - static_cast<float>(viewport->Y)) / height;
        // A zero depth range would divide by zero, so every depth then maps to 0.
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
    // The normal is e1 cross e2, so swapping p2 and p3 flips the plane's facing; collinear points
    // give a zero cross, which normalises to zero and yields the all-zero plane.
    D3DXVec3Cross(&normal, &e1, &e2);
    D3DXVec3Normalize(&normal, &normal);
    // d = -dot(point, normal) puts p1 on the plane ax+by+cz+d=0, e.g. point (0,0,5) with normal
    // (0,0,1) gives d=-5.
    return D3DXPlaneFromPointNormal(out, &a, &normal);
}

D3DXPLANE * D3DXPlaneNormalize(D3DXPLANE * out, D3DXPLANE const * p) {
    // Only (a,b,c) sets the length, and d is divided too so the same plane results: (0,0,2,-10)
    // becomes (0,0,1,-5); a zero normal gives the all-zero plane.
    float const length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = length == 0.0f ? D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f) : *p / length;
    return out;
}

float D3DXPlaneDot(D3DXPLANE const * p, D3DXVECTOR4 const * v) {
    // The point is homogeneous (x,y,z,w), so w scales the d term.
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

float D3DXPlaneDotCoord(D3DXPLANE const * p, D3DXVECTOR3 const * v) {
    // w=1: for a normalised plane this is the signed distance from the plane, e.g. (0,0,1,-5) and
    // (0,0,7) give 2.
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

float D3DXPlaneDotNormal(D3DXPLANE const * p, D3DXVECTOR3 const * v) { return p->a * v->x + p->b * v->y + p->c * v->z; }

D3DXVECTOR3 * D3DXPlaneIntersectLine(D3DXVECTOR3 * out, D3DXPLANE const * p, D3DXVECTOR3 const * v1,
                                     D3DXVECTOR3 const * v2) {
    D3DXVECTOR3 const start = *v1;
    D3DXVECTOR3 const direction = *v2 - start;
    // The direction's rate across the plane; zero means the line is parallel to it or lies in it,
    // so null is returned and out is left untouched.
    float const denominator = D3DXPlaneDotNormal(p, &direction);
    if (denominator == 0.0f) return nullptr;
    // Solves DotCoord(start + t*direction) = 0: plane (0,0,1,-5), v1=(0,0,0), v2=(0,0,10) give
    // denominator 10, DotCoord -5, t=0.5, point (0,0,5); t is not limited to [0,1], so the whole
    // line is intersected.
    float const t = -D3DXPlaneDotCoord(p, &start) / denominator;
    *out = start + direction * t;
    return out;
}

D3DXPLANE * D3DXPlaneTransform(D3DXPLANE * out, D3DXPLANE const * p, D3DXMATRIX const * m) {
    // The plane is treated as a row vector exactly as Vec4Transform does; no inverse or transpose
    // is taken, so m must already be the matrix planes are to be multiplied by.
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
