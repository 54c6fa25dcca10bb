// D3DX bounds of vertex arrays and probes against them.
#include "d3dx9math.h"
#include "d3dx9/d3dx9math_internals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::d3dx9::kInvalidCall;

namespace {

// Vertex arrays come with any stride, so positions are copied out rather than dereferenced in place.
D3DXVECTOR3 positionAt(D3DXVECTOR3 const * first, DWORD index, DWORD stride) {
    // stride is in bytes, so vertex i starts at byte i*stride, e.g. stride 32 puts vertex 2 at
    // byte 64; memcpy reads the three floats wherever that lands.
    D3DXVECTOR3 p;
    std::memcpy(&p.x, reinterpret_cast<unsigned char const *>(first) + static_cast<size_t>(index) * stride,
                3 * sizeof(float));
    return p;
}

} // namespace

// ---- Bounds and probes ----

HRESULT D3DXComputeBoundingBox(D3DXVECTOR3 const * firstPosition, DWORD numVertices, DWORD stride,
                               D3DXVECTOR3 * outMin, D3DXVECTOR3 * outMax) {
    // A null pointer or zero vertices fails before either output is written.
    if (!firstPosition || !outMin || !outMax || numVertices == 0) return kInvalidCall;
    // Seeding with the first vertex instead of infinities keeps the box tight; a single vertex
    // gives a box of zero size.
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
    // The centre is the average of the vertices and the radius reaches the farthest one, so the
    // sphere encloses them all but need not be the smallest; (0,0,0) and (2,0,0) give centre
    // (1,0,0) and radius 1.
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
        // A ray parallel to this axis never crosses the slab, so it hits only if its start already
        // lies between the two faces.
        if (direction[axis] == 0.0f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return FALSE;
            continue;
        }
        float t0 = (lo[axis] - origin[axis]) / direction[axis];
        float t1 = (hi[axis] - origin[axis]) / direction[axis];
        if (t0 > t1) std::swap(t0, t1);
        // tNear starts at 0, so a box wholly behind the ray's start is missed, while a start
        // inside the box is a hit.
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
    // a t^2 + 2b t + c = 0 has a real root when b^2 - ac >= 0; centre at the origin, radius 1, ray
    // from (0,0,-5) along (0,0,1) give c=24, a=1, b=-5 and 25-24=1, a hit.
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
    // bu and bv are the barycentric weights of p1 and p2; the hit point is p0 + bu*e1 + bv*e2, and
    // the two range checks together keep it inside the triangle.
    float const bu = D3DXVec3Dot(&tvec, &pvec) * inv;
    if (bu < 0.0f || bu > 1.0f) return FALSE;
    D3DXVECTOR3 qvec;
    D3DXVec3Cross(&qvec, &tvec, &e1);
    float const bv = D3DXVec3Dot(rayDirection, &qvec) * inv;
    if (bv < 0.0f || bu + bv > 1.0f) return FALSE;
    // t is measured in units of rayDirection's length, so it equals the true distance only for a
    // unit direction; a negative t lies behind the start.
    float const t = D3DXVec3Dot(&e2, &qvec) * inv;
    if (t < 0.0f) return FALSE;
    // The outputs are written only on a hit and each may be null.
    if (u) *u = bu;
    if (v) *v = bv;
    if (dist) *dist = t;
    return TRUE;
}
