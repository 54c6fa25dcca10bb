/*
 * Tests and measures against a box standing on its floor. extent gives its half-widths in x and z,
 * height runs up from 0, and a rotation turns caller points into the box's frame. Each query
 * rotates its inputs into that frame and works against the axis-aligned box from (-extent.x, 0,
 * -extent.y) to (extent.x, height, extent.y), through CDistanceHelper or D3DX. toObject turns
 * closest points back with the transposed rotation. The column query repeats the sphere query
 * along a vertical stack of spheres.
 */
#include "engine/geometry/OBBBounds.h"

#include "engine/geometry/DistanceHelper.h"

#include <cfloat>
#include <cmath>

namespace {

// One slab side of the ray clipping; false when the ray misses it.
bool clip(float denominator, float numerator, float & t0, float & t1) {
    // The slab keeps the parameters t where numerator <= denominator t. A positive denominator can
    // raise t0 and a negative one can lower t1, and the ray is rejected once the remaining range
    // would be empty.
    if (denominator > 0.0f) {
        if (numerator > denominator * t1) return false;
        if (numerator > denominator * t0) t0 = numerator / denominator;
        return true;
    }
    if (denominator < 0.0f) {
        if (numerator > denominator * t0) return false;
        if (numerator > denominator * t1) t1 = numerator / denominator;
        return true;
    }
    // Parallel to the slab: kept only when the origin lies inside it.
    return numerator <= 0.0f;
}

}  // namespace

COBBBounds::COBBBounds(D3DXVECTOR2 const & extent, CRotationOnPlane_Q const & rotation, float height)
    : mExtent(extent), mHeight(height), mRotation(rotation) {}

bool COBBBounds::inside(D3DXVECTOR3 const &, D3DXVECTOR3 const &) const { return false; }

bool COBBBounds::intersects(D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction) const {
    D3DXVECTOR3 const o = mRotation.rotate(origin);
    // D3DXBoxBoundProbe tests the rotated ray against the box in the box's own frame.
    D3DXVECTOR3 const d = mRotation.rotate(direction);
    D3DXVECTOR3 const low(-mExtent.x, 0.0f, -mExtent.y);
    D3DXVECTOR3 const high(mExtent.x, mHeight, mExtent.y);
    return D3DXBoxBoundProbe(&low, &high, &o, &d) != FALSE;
}

bool COBBBounds::intersects(D3DXVECTOR3 const & point, float r) const {
    D3DXVECTOR3 const p = mRotation.rotate(point);
    return std::fabs(p.x) <= mExtent.x + r && -(mHeight + r) <= p.y && p.y <= mHeight + r &&
           std::fabs(p.z) <= mExtent.y + r;
}

D3DXVECTOR3 COBBBounds::toObject(D3DXVECTOR3 const & local) const {
    D3DXMATRIX m, inverse;
    D3DXMatrixRotationQuaternion(&m, &mRotation.asQuaternion());
    D3DXMatrixTranspose(&inverse, &m);  // a rotation's inverse
    D3DXVECTOR3 result;
    D3DXVec3TransformCoord(&result, &local, &inverse);
    return result;
}

float COBBBounds::calcDistanceSq(D3DXVECTOR3 const & point, D3DXVECTOR3 & closest) const {
    D3DXVECTOR3 const p = mRotation.rotate(point);
    CDistanceHelper::SAABB const box{D3DXVECTOR3(-mExtent.x, 0.0f, -mExtent.y),
                                     D3DXVECTOR3(mExtent.x, mHeight, mExtent.y)};
    D3DXVECTOR3 local;
    float distSq = CDistanceHelper::calcDistanceSq(p, box, local);
    // A point inside the box has zero outside distance, so the distance to the nearest vertical
    // face is used instead.
    if (distSq <= FLT_EPSILON) distSq = CDistanceHelper::calcDistanceInsideSq(p, box, local);
    closest = toObject(local);
    return distSq;
}

float COBBBounds::calcDistance(D3DXVECTOR3 const & point, D3DXVECTOR3 & closest) const {
    return std::sqrt(calcDistanceSq(point, closest));
}

bool COBBBounds::findIntersection(D3DXVECTOR3 const & point, float r, float & distSq,
                                  D3DXVECTOR3 & closest) const {
    D3DXVECTOR3 const p = mRotation.rotate(point);
    CDistanceHelper::SAABB const box{D3DXVECTOR3(-mExtent.x, 0.0f, -mExtent.y),
                                     D3DXVECTOR3(mExtent.x, mHeight, mExtent.y)};
    D3DXVECTOR3 local;
    distSq = CDistanceHelper::calcDistanceSq(p, box, local);
    // On a miss, distSq still holds the squared distance, but closest is left as it was.
    if (distSq > r * r) return false;
    closest = toObject(local);
    return true;
}

bool COBBBounds::findIntersection(D3DXVECTOR3 const & base, float r, float height, float & distSq,
                                  D3DXVECTOR3 & closest, float & sign) const {
    // Spheres of radius r are spaced one diameter apart from base upwards. For example, height 5
    // and r 1 give step 2, count 2 and centres at base, base + 2 and base + 4.
    float const step = 2.0f * r;
    int const count = static_cast<int>(height / step);
    sign = 1.0f;

    bool hit = findIntersection(base, r, distSq, closest);
    // A sphere centre inside the box reports penetration: distSq becomes the distance to the
    // nearest vertical face and sign turns to -1.
    if (hit && distSq <= FLT_EPSILON) {
        distSq = calcDistanceSq(base, closest);
        sign = -1.0f;
    }
    for (int k = 1; k <= count; ++k) {
        D3DXVECTOR3 const centre = base + D3DXVECTOR3(0.0f, step * static_cast<float>(k), 0.0f);
        float d;
        D3DXVECTOR3 c;
        if (!findIntersection(centre, r, d, c)) continue;
        // The first hit is taken as it comes. After that, outside hits keep the smallest distance.
        // Once sign is -1, a later hit replaces the result only when its distance is larger.
        if (!hit) {
            hit = true;
            distSq = d;
            closest = c;
            if (distSq <= FLT_EPSILON) {
                distSq = calcDistanceSq(centre, closest);
                sign = -1.0f;
            }
        } else if (sign < 0.0f) {
            // Deepest penetration wins.
            if (d <= FLT_EPSILON) d = calcDistanceSq(centre, c);
            if (d > distSq) {
                distSq = d;
                closest = c;
            }
        } else if (d <= FLT_EPSILON) {
            distSq = calcDistanceSq(centre, c);
            closest = c;
            sign = -1.0f;
        } else if (d < distSq) {
            distSq = d;
            closest = c;
        }
    }
    return hit;
}

bool COBBBounds::findIntersection(D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction, int & count,
                                  D3DXVECTOR3 * points) const {
    D3DXVECTOR3 o = mRotation.rotate(origin);
    D3DXVECTOR3 const d = mRotation.rotate(direction);
    // The slabs are centred on the box's middle, half the height above its
    // floor, so the origin moves down by that much (moving it up would clip
    // against a box from -height to 0).
    o.y -= mHeight * 0.5f;

    float t0 = FLT_MIN;
    float t1 = FLT_MAX;
    // Half-sizes of the box about its middle: the extents in x and z, and half the height in y.
    float const half[3] = {mExtent.x, mHeight * 0.5f, mExtent.y};
    bool kept = true;
    float const ds[3] = {d.x, d.y, d.z};
    float const os[3] = {o.x, o.y, o.z};
    // Each axis clips against both of its faces: the first call handles the low face and the
    // second the high face. For example, with half-extent 1, origin x -3 and direction x 1, the
    // low face sets t0 = 2 and the high face sets t1 = 4, the stretch where -1 <= x <= 1.
    for (int axis = 0; axis < 3 && kept; ++axis)
        kept = clip(ds[axis], -os[axis] - half[axis], t0, t1) && clip(-ds[axis], os[axis] - half[axis], t0, t1);
    // A zero direction changes neither bound, so it is reported as no hit.
    if (!kept || (t0 == FLT_MIN && t1 == FLT_MAX)) {
        count = 0;
        return false;
    }
    // Points are built from the caller's origin and direction at t0 and t1, so points must hold
    // two entries. Equal parameters, where the ray only touches the box, give one point.
    points[0] = origin + direction * t0;
    if (t0 == t1) {
        count = 1;
    } else {
        count = 2;
        points[1] = origin + direction * t1;
    }
    return true;
}
