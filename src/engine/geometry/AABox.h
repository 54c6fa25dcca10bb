#pragma once
// An axis-aligned box with ray, sphere and frustum tests.
#include <d3dx9.h>

class CAABox {
public:
    // All six values 0.
    CAABox();
    CAABox(D3DXVECTOR3 const & low, D3DXVECTOR3 const & high) : minimum(low), maximum(high) {}

    void set(D3DXVECTOR3 const & low, D3DXVECTOR3 const & high) {
        minimum = low;
        maximum = high;
    }
    // The start value for extend: any point or box replaces it.
    void setToInverseLimits();
    void setToZero();
    void extend(D3DXVECTOR3 const & point);
    void extend(CAABox const & other);

    D3DXVECTOR3 size() const { return maximum - minimum; }
    D3DXVECTOR3 center() const { return (minimum + maximum) * 0.5f; }

    // The ray from rayPosition along rayDirection (t >= 0).
    bool intersects(D3DXVECTOR3 const & rayPosition, D3DXVECTOR3 const & rayDirection) const;
    // A coarse test against the sphere enclosing the box: false only when the
    // sphere surely misses the box.
    bool intersects(D3DXVECTOR3 const & center, float radius) const;
    // Six planes, inside on their non-negative side: false when the whole box
    // lies behind one of them.
    bool intersects(D3DXPLANE const * planes) const;

    D3DXVECTOR3 minimum;
    D3DXVECTOR3 maximum;
};
