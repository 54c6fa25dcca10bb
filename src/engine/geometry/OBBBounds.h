#pragma once
// An upright box turned about the vertical axis: the finer shape of an
// object's bounds. In its own frame it spans x in [-extent.x, extent.x],
// y in [0, height] and z in [-extent.y, extent.y]; positions given to it are
// relative to the object and are taken into that frame with the rotation's
// rotate().
#include "engine/geometry/RotationOnPlane.h"

#include <d3dx9.h>

class COBBBounds {
public:
    COBBBounds(D3DXVECTOR2 const & extent, CRotationOnPlane_Q const & rotation, float height);

    void setExtent(D3DXVECTOR2 const & extent) { mExtent = extent; }
    void setRotation(CRotationOnPlane_Q const & rotation) { mRotation = rotation; }
    void setHeight(float height) { mHeight = height; }
    D3DXVECTOR2 const & getExtent() const { return mExtent; }
    CRotationOnPlane_Q const & getRotation() const { return mRotation; }
    float getHeight() const { return mHeight; }

    // Region tests are answered by the cylinder alone: never inside.
    bool inside(D3DXVECTOR3 const & v, D3DXVECTOR3 const & normal) const;

    bool intersects(D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction) const;
    // A loose sphere test (the box grown by r; in y from -(height + r)).
    bool intersects(D3DXVECTOR3 const & point, float r) const;

    // Outside distance, or the distance to the nearest side wall when the
    // point is inside.
    float calcDistanceSq(D3DXVECTOR3 const & point, D3DXVECTOR3 & closest) const;
    float calcDistance(D3DXVECTOR3 const & point, D3DXVECTOR3 & closest) const;

    // Whether the sphere touches the box; distSq and closest are the outside
    // distance and the nearest point of the box.
    bool findIntersection(D3DXVECTOR3 const & point, float r, float & distSq, D3DXVECTOR3 & closest) const;
    // A vertical stack of spheres of radius r from base up to height, each 2r
    // above the last. sign is -1 when a centre lies inside the box; distSq is
    // then the largest inside distance found, otherwise the smallest outside one.
    bool findIntersection(D3DXVECTOR3 const & base, float r, float height, float & distSq, D3DXVECTOR3 & closest,
                          float & sign) const;
    // Where the ray meets the box: count is 0, 1 or 2 points.
    bool findIntersection(D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction, int & count,
                          D3DXVECTOR3 * points) const;

private:
    // From the box's frame back to the object's.
    D3DXVECTOR3 toObject(D3DXVECTOR3 const & local) const;

    D3DXVECTOR2 mExtent;
    float mHeight;
    CRotationOnPlane_Q mRotation;
};
