/*
 * The box's start values, its growth by points or boxes, and its ray and sphere tests, all
 * computed from the two corners alone.
 */
#include "engine/geometry/AABox.h"

#include <cfloat>

CAABox::CAABox() : minimum(0.0f, 0.0f, 0.0f), maximum(0.0f, 0.0f, 0.0f) {}

void CAABox::setToInverseLimits() {
    minimum = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    maximum = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void CAABox::setToZero() {
    minimum = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    maximum = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CAABox::extend(D3DXVECTOR3 const & point) {
    D3DXVec3Minimize(&minimum, &minimum, &point);
    D3DXVec3Maximize(&maximum, &maximum, &point);
}

void CAABox::extend(CAABox const & other) {
    D3DXVec3Minimize(&minimum, &minimum, &other.minimum);
    D3DXVec3Maximize(&maximum, &maximum, &other.maximum);
}

bool CAABox::intersects(D3DXVECTOR3 const & rayPosition, D3DXVECTOR3 const & rayDirection) const {
    return D3DXBoxBoundProbe(&minimum, &maximum, &rayPosition, &rayDirection) != FALSE;
}

bool CAABox::intersects(D3DXVECTOR3 const & sphereCenter, float radius) const {
    // The enclosing sphere's radius is half the diagonal: half the longest
    // edge would miss spheres touching the box near an edge or corner.
    D3DXVECTOR3 const halfSize = size() * 0.5f;
    D3DXVECTOR3 const offset = sphereCenter - center();
    // For the box (0,0,0) to (2,2,2) and a sphere at (3.5,1,1) of radius 1, the test gives 2.5 <=
    // 1.732 + 1, so true, although the sphere reaches only x = 2.5 and the box ends at x = 2.
    return D3DXVec3Length(&offset) <= D3DXVec3Length(&halfSize) + radius;
}
