#pragma once
// The collision and selection shape of an object standing on the ground: an
// upright cylinder from the object's origin up to the height, optionally
// refined by an oriented box (not owned). Every test takes positions relative
// to the object (the point minus the object's position).
#include <d3dx9.h>

class COBBBounds;

class CBounds {
public:
    CBounds(float height = 1.0f, float radius = 1.0f, COBBBounds * box = nullptr);

    void setHeight(float height) { mHeight = height; }
    void setRadius(float radius) { mRadius = radius; }
    float getHeight() const { return mHeight; }
    float getRadius() const { return mRadius; }
    // Stores the address; the box must outlive these bounds.
    void setOBB(COBBBounds & box) { mBox = &box; }
    COBBBounds * getOBB() const { return mBox; }

    // The ray against the cylinder's bounding box, then the oriented box.
    bool intersects(D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction) const;
    // The sphere against the cylinder's bounding sphere, then the oriented box.
    bool intersects(D3DXVECTOR3 const & point, float r) const;
    // The same for the point and, when that misses, for the point 2r higher.
    bool intersects(D3DXVECTOR3 const & point, float r, float unused) const;

    // Where the ray meets the oriented box, or without one the sphere of the
    // radius about the origin: count is 0, 1 or 2 points.
    bool findIntersection(D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction, int & count,
                          D3DXVECTOR3 * points) const;

    // Whether the cylinder reaches the inner side of the plane through v
    // with the given normal (region tests).
    bool inside(D3DXVECTOR3 const & v, D3DXVECTOR3 const & normal) const;

private:
    float mHeight;
    float mRadius;
    COBBBounds * mBox;
};
