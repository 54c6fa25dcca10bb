/*
 * Computes squared distances from a point to an axis-aligned box, from inside a box to its nearest
 * vertical face, and to a ray or a line, each also giving the closest point. The plain-distance
 * overloads and those without a closest point wrap these through std::sqrt and a throwaway vector.
 * The ray and the line share one projection helper, which differs only in whether points behind
 * the origin are allowed.
 */
#include "engine/geometry/DistanceHelper.h"

#include <algorithm>
#include <cmath>

namespace {

// If low exceeds high, the result is low.
float clamp(float v, float low, float high) { return std::max(low, std::min(high, v)); }

// Distance to the line through origin; onlyAhead keeps the closest point off
// the part behind the origin.
float pointToLineSq(D3DXVECTOR3 const & point, D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction,
                    bool onlyAhead, D3DXVECTOR3 & closest) {
    D3DXVECTOR3 v = point - origin;
    // Projects onto the direction with t = (v . d) / |d|^2. For example, origin 0, direction
    // (2,0,0) and point (3,4,0) give along 6, t 1.5, closest point (3,0,0) and a squared distance
    // of 16.
    float const along = D3DXVec3Dot(&v, &direction);
    float t = 0.0f;
    // For a ray, a point behind the origin (along <= 0) keeps t = 0, so the origin is the closest
    // point; the point (-3,4,0) with the same ray gives 25.
    if (!onlyAhead || along > 0.0f) {
        float const lengthSq = D3DXVec3LengthSq(&direction);
        // A zero direction leaves only the origin.
        if (lengthSq > 0.0f) t = along / lengthSq;
        v -= direction * t;
    }
    closest = origin + direction * t;
    return D3DXVec3LengthSq(&v);
}

}  // namespace

float CDistanceHelper::calcDistanceSq(D3DXVECTOR3 const & point, SAABB const & box, D3DXVECTOR3 & closest) {
    // Clamping each axis to the box gives the nearest point. A point inside clamps to itself, and
    // the distance is 0.
    closest = D3DXVECTOR3(clamp(point.x, box.min.x, box.max.x), clamp(point.y, box.min.y, box.max.y),
                          clamp(point.z, box.min.z, box.max.z));
    D3DXVECTOR3 const d = point - closest;
    return D3DXVec3LengthSq(&d);
}

float CDistanceHelper::calcDistanceInsideSq(D3DXVECTOR3 const & point, SAABB const & box,
                                            D3DXVECTOR3 & closest) {
    float const toMinX = point.x - box.min.x;
    float const toMinZ = point.z - box.min.z;
    float const toMaxX = box.max.x - point.x;
    float const toMaxZ = box.max.z - point.z;

    // The nearer min face and the nearer max face are chosen separately, and a tie within either
    // pair takes the z face.
    bool const lowIsX = toMinX < toMinZ;
    float const low = lowIsX ? toMinX : toMinZ;
    bool const highIsX = toMaxX < toMaxZ;
    float const high = highIsX ? toMaxX : toMaxZ;

    // y is never changed, so the closest point stays at the point's height.
    closest = point;
    // For example, take box x 0..10, z 0..4 and a point at x 2, z 3. low is 2 (min x) and high is
    // 1 (max z); since 2 is not below 1, closest moves to z = 4 and the result is 1. When low
    // equals high, the max face is used.
    if (low < high) {
        (lowIsX ? closest.x : closest.z) = lowIsX ? box.min.x : box.min.z;
        return low * low;
    }
    (highIsX ? closest.x : closest.z) = highIsX ? box.max.x : box.max.z;
    return high * high;
}

float CDistanceHelper::calcDistanceSq(D3DXVECTOR3 const & point, SRay const & ray, D3DXVECTOR3 & closest) {
    return pointToLineSq(point, ray.origin, ray.direction, true, closest);
}

float CDistanceHelper::calcDistanceSq(D3DXVECTOR3 const & point, SLine const & line, D3DXVECTOR3 & closest) {
    return pointToLineSq(point, line.origin, line.direction, false, closest);
}

// The forms without the closest point, and the square roots.

float CDistanceHelper::calcDistanceSq(D3DXVECTOR3 const & point, SAABB const & box) {
    D3DXVECTOR3 closest;
    return calcDistanceSq(point, box, closest);
}
float CDistanceHelper::calcDistance(D3DXVECTOR3 const & point, SAABB const & box) {
    return std::sqrt(calcDistanceSq(point, box));
}
float CDistanceHelper::calcDistance(D3DXVECTOR3 const & point, SAABB const & box, D3DXVECTOR3 & closest) {
    return std::sqrt(calcDistanceSq(point, box, closest));
}

float CDistanceHelper::calcDistanceInsideSq(D3DXVECTOR3 const & point, SAABB const & box) {
    D3DXVECTOR3 closest;
    return calcDistanceInsideSq(point, box, closest);
}
float CDistanceHelper::calcDistanceInside(D3DXVECTOR3 const & point, SAABB const & box) {
    return std::sqrt(calcDistanceInsideSq(point, box));
}
float CDistanceHelper::calcDistanceInside(D3DXVECTOR3 const & point, SAABB const & box, D3DXVECTOR3 & closest) {
    return std::sqrt(calcDistanceInsideSq(point, box, closest));
}

float CDistanceHelper::calcDistanceSq(D3DXVECTOR3 const & point, SRay const & ray) {
    D3DXVECTOR3 closest;
    return calcDistanceSq(point, ray, closest);
}
float CDistanceHelper::calcDistance(D3DXVECTOR3 const & point, SRay const & ray) {
    return std::sqrt(calcDistanceSq(point, ray));
}
float CDistanceHelper::calcDistance(D3DXVECTOR3 const & point, SRay const & ray, D3DXVECTOR3 & closest) {
    return std::sqrt(calcDistanceSq(point, ray, closest));
}

float CDistanceHelper::calcDistanceSq(D3DXVECTOR3 const & point, SLine const & line) {
    D3DXVECTOR3 closest;
    return calcDistanceSq(point, line, closest);
}
float CDistanceHelper::calcDistance(D3DXVECTOR3 const & point, SLine const & line) {
    return std::sqrt(calcDistanceSq(point, line));
}
float CDistanceHelper::calcDistance(D3DXVECTOR3 const & point, SLine const & line, D3DXVECTOR3 & closest) {
    return std::sqrt(calcDistanceSq(point, line, closest));
}
