#pragma once
// A selection region: four corners on the ground, or the volume seen through
// four screen points of a camera.
#include <d3dx9.h>

class CBounds;
class CCamera;

class CRegion {
public:
    // Corners in world space, in order; edge normals are (edge x up). A
    // region made this way has no viewer and contains() tests only the edges.
    CRegion(D3DXVECTOR3 const & p0, D3DXVECTOR3 const & p1, D3DXVECTOR3 const & p2, D3DXVECTOR3 const & p3,
            D3DXVECTOR3 const & up);
    // Screen points in the coordinates of CCamera::getWorldRay (-1..1, y down).
    CRegion(D3DXVECTOR2 const & s0, D3DXVECTOR2 const & s1, D3DXVECTOR2 const & s2, D3DXVECTOR2 const & s3,
            CCamera const & camera);

    // Whether an object at point with these bounds lies within the edges
    // (and in front of the viewer, when there is one).
    bool contains(D3DXVECTOR3 const & point, CBounds const & bounds) const;
    // Corners 0 and 2 taken as the low and high corners of a ground
    // rectangle grown by the bounds' radius.
    bool intersects(D3DXVECTOR3 const & point, CBounds const & bounds) const;

private:
    D3DXVECTOR3 mCorners[5];  // the first corner repeated
    D3DXVECTOR3 mNormals[4];  // edge i runs from corner i to corner i + 1
    D3DXVECTOR3 mViewerPosition;
    D3DXVECTOR3 mViewDirection;  // zero when there is no viewer
};
