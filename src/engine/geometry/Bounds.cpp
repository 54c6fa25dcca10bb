/*
 * Tests against an upright cylinder standing on the local origin. Each test first checks a cheap
 * shape around the cylinder and then, when an oriented box is set, lets that box decide or find
 * the points.
 */
#include "engine/geometry/Bounds.h"

#include "engine/geometry/OBBBounds.h"

#include <cmath>

CBounds::CBounds(float height, float radius, COBBBounds * box) : mHeight(height), mRadius(radius), mBox(box) {}

bool CBounds::intersects(D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction) const {
    D3DXVECTOR3 const low(-mRadius, 0.0f, -mRadius);
    D3DXVECTOR3 const high(mRadius, mHeight, mRadius);
    if (!D3DXBoxBoundProbe(&low, &high, &origin, &direction)) return false;
    return mBox == nullptr || mBox->intersects(origin, direction);
}

bool CBounds::intersects(D3DXVECTOR3 const & point, float r) const {
    float const reach = r + mRadius;
    // The sphere is centred on the origin, not the cylinder's middle; a NaN or a merely touching
    // sphere fails this strict test.
    if (!(reach * reach > D3DXVec3LengthSq(&point))) return false;
    return mBox == nullptr || mBox->intersects(point, r);
}

bool CBounds::intersects(D3DXVECTOR3 const & point, float r, float) const {
    return intersects(point, r) || intersects(point + D3DXVECTOR3(0.0f, 2.0f * r, 0.0f), r);
}

bool CBounds::findIntersection(D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction, int & count,
                               D3DXVECTOR3 * points) const {
    if (mBox != nullptr) return mBox->findIntersection(origin, direction, count, points);

    float const a = D3DXVec3Dot(&direction, &direction);
    float const b = D3DXVec3Dot(&origin, &direction);
    // b is half the linear coefficient, so the roots are (-b ± root) / a. Origin (-3,0,0),
    // direction (1,0,0) and radius 1 give disc 1, t 2 and 4, points (-1,0,0) and (1,0,0); from
    // inside the sphere, only the t1 point.
    float const disc = b * b - (D3DXVec3Dot(&origin, &origin) - mRadius * mRadius) * a;
    count = 0;
    if (disc > 0.0f) {
        float const root = std::sqrt(disc);
        float const t0 = (-b - root) / a;
        float const t1 = (root - b) / a;
        if (t0 >= 0.0f) {
            points[0] = origin + direction * t0;
            points[1] = origin + direction * t1;
            count = 2;
        } else if (t1 >= 0.0f) {
            points[0] = origin + direction * t1;
            count = 1;
        }
    } else if (disc == 0.0f && a > 0.0f) {
        float const t = -b / a;
        if (t >= 0.0f) {
            points[0] = origin + direction * t;
            count = 1;
        }
    }
    return count > 0;
}

bool CBounds::inside(D3DXVECTOR3 const & v, D3DXVECTOR3 const & normal) const {
    D3DXVECTOR3 const centreOffset = v - D3DXVECTOR3(0.0f, mHeight * 0.5f, 0.0f);
    float const d = D3DXVec3Dot(&centreOffset, &normal);
    if (d > mHeight + mRadius) return false;
    float const ny = normal.y;
    // d is the signed distance of the cylinder's middle from the plane. The right side is the
    // cylinder's reach along the normal: its radius times the sine of the tilt, plus half its
    // height times the cosine.
    return d <= mRadius * std::sqrt(std::fabs(1.0f - ny * ny)) + mHeight * 0.5f * std::fabs(ny);
}
