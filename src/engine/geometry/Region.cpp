/*
 * Builds a four-edged selection region, either from ground corners or from rays through four
 * screen points, and tests objects against it. Both constructors fill a closed ring of five
 * corners and one normal per edge. contains() passes each corner, taken relative to the object,
 * together with its edge normal to the bounds' inside() test. intersects() uses only corners 0 and
 * 2, as an axis-aligned rectangle on the ground.
 */
#include "engine/geometry/Region.h"

#include "engine/geometry/Bounds.h"
#include "engine/geometry/Camera.h"

namespace {

D3DXVECTOR3 normalized(D3DXVECTOR3 const & v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    return n;
}

D3DXVECTOR3 cross(D3DXVECTOR3 const & a, D3DXVECTOR3 const & b) {
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &a, &b);
    return c;
}

}  // namespace

CRegion::CRegion(D3DXVECTOR3 const & p0, D3DXVECTOR3 const & p1, D3DXVECTOR3 const & p2, D3DXVECTOR3 const & p3,
                 D3DXVECTOR3 const & up)
    : mCorners{p0, p1, p2, p3, p0}, mViewerPosition(0.0f, 0.0f, 0.0f), mViewDirection(0.0f, 0.0f, 0.0f) {
    // Edge i is corner i minus corner i + 1, and its normal is perpendicular to both the edge and
    // up. The fifth corner repeats the first, so edge 3 closes the ring without a wrap-around
    // index.
    for (int i = 0; i < 4; ++i) mNormals[i] = normalized(cross(mCorners[i] - mCorners[i + 1], up));
}

CRegion::CRegion(D3DXVECTOR2 const & s0, D3DXVECTOR2 const & s1, D3DXVECTOR2 const & s2, D3DXVECTOR2 const & s3,
                 CCamera const & camera)
    : mViewerPosition(camera.getPosition()), mViewDirection(camera.getWorldRay(0.0f, 0.0f)) {
    D3DXVECTOR2 const screen[5] = {s0, s1, s2, s3, s0};
    D3DXVECTOR3 directions[5];
    for (int i = 0; i < 5; ++i) {
        directions[i] = normalized(camera.getWorldRay(screen[i].x, screen[i].y));
        // Corners are placed 10 units out along each normalized ray, and the fifth ray repeats the
        // first screen point so the last edge closes the ring.
        mCorners[i] = mViewerPosition + directions[i] * 10.0f;
    }
    for (int i = 0; i < 4; ++i) {
        // back points opposite the mean of the two rays that bound the edge. Each normal is
        // therefore perpendicular both to its edge and to that side's mean view direction.
        D3DXVECTOR3 const back = -normalized(directions[i] + directions[i + 1]);
        D3DXVECTOR3 const edge = normalized(mCorners[i] - mCorners[i + 1]);
        mNormals[i] = normalized(cross(edge, back));
    }
}

bool CRegion::contains(D3DXVECTOR3 const & point, CBounds const & bounds) const {
    // A zero view direction marks a region built from ground corners. Only when there is a viewer
    // are points at or behind the viewer's plane rejected before the edge tests.
    bool const hasViewer = mViewDirection != D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (hasViewer) {
        D3DXVECTOR3 const fromViewer = point - mViewerPosition;
        if (D3DXVec3Dot(&fromViewer, &mViewDirection) <= 0.0f) return false;
    }
    for (int i = 0; i < 4; ++i)
        if (!bounds.inside(mCorners[i] - point, mNormals[i])) return false;
    return true;
}

bool CRegion::intersects(D3DXVECTOR3 const & point, CBounds const & bounds) const {
    float const r = bounds.getRadius();
    return mCorners[0].x - r <= point.x && mCorners[0].z - r <= point.z && point.x <= mCorners[2].x + r &&
           point.z <= mCorners[2].z + r;
}
