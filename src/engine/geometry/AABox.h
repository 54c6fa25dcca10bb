#pragma once
// An axis-aligned box with ray, sphere and frustum tests.
#include <d3dx9.h>

#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
    // lies behind one of them. Defined here so that a loop culling many boxes
    // arranges the planes once, not once a box.
    bool intersects(D3DXPLANE const * planes) const {
#if defined(__SSE2__)
        // Four planes a register, each lane computing what the plain loop
        // below computes for its plane, in the same order; no early exit,
        // since which plane rejects a box varies from box to box.
        __m128 a0 = _mm_loadu_ps(&planes[0].a), b0 = _mm_loadu_ps(&planes[1].a);
        __m128 c0 = _mm_loadu_ps(&planes[2].a), d0 = _mm_loadu_ps(&planes[3].a);
        _MM_TRANSPOSE4_PS(a0, b0, c0, d0);
        __m128 a1 = _mm_loadu_ps(&planes[4].a), b1 = _mm_loadu_ps(&planes[5].a);
        __m128 c1 = a1, d1 = b1;   // planes 4 and 5 twice
        _MM_TRANSPOSE4_PS(a1, b1, c1, d1);
        __m128 const zero = _mm_setzero_ps();
        // The six values lie one after the other: minimum x y z with maximum x,
        // and minimum z with maximum x y z.
        __m128 const low = _mm_loadu_ps(&minimum.x), high = _mm_loadu_ps(&minimum.z);
        __m128 const lowX = _mm_shuffle_ps(low, low, 0x00), highX = _mm_shuffle_ps(high, high, 0x55);
        __m128 const lowY = _mm_shuffle_ps(low, low, 0x55), highY = _mm_shuffle_ps(high, high, 0xAA);
        __m128 const lowZ = _mm_shuffle_ps(low, low, 0xAA), highZ = _mm_shuffle_ps(high, high, 0xFF);
        // Where the bits of low and high differ: a lane picks high by
        // flipping those bits of low.
        __m128 const flipX = _mm_xor_ps(lowX, highX), flipY = _mm_xor_ps(lowY, highY);
        __m128 const flipZ = _mm_xor_ps(lowZ, highZ);
        auto behind = [&](__m128 a, __m128 b, __m128 c, __m128 d) {
            // The corner furthest along each plane's normal.
            __m128 const x = _mm_xor_ps(lowX, _mm_and_ps(_mm_cmpge_ps(a, zero), flipX));
            __m128 const y = _mm_xor_ps(lowY, _mm_and_ps(_mm_cmpge_ps(b, zero), flipY));
            __m128 const z = _mm_xor_ps(lowZ, _mm_and_ps(_mm_cmpge_ps(c, zero), flipZ));
            __m128 const distance =
                _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, x), _mm_mul_ps(b, y)), _mm_mul_ps(c, z)), d);
            return _mm_cmplt_ps(distance, zero);
        };
        return _mm_movemask_ps(_mm_or_ps(behind(a0, b0, c0, d0), behind(a1, b1, c1, d1))) == 0;
#else
        bool inside = true;
        for (int i = 0; i < 6; ++i) {
            D3DXPLANE const & p = planes[i];
            // The corner furthest along the plane's normal: when even that
            // one is behind the plane, all eight are.
            float const x = p.a >= 0.0f ? maximum.x : minimum.x;
            float const y = p.b >= 0.0f ? maximum.y : minimum.y;
            float const z = p.c >= 0.0f ? maximum.z : minimum.z;
            inside &= !(p.a * x + p.b * y + p.c * z + p.d < 0.0f);
        }
        return inside;
#endif
    }

    D3DXVECTOR3 minimum;
    D3DXVECTOR3 maximum;
};

static_assert(sizeof(D3DXVECTOR3) == 12 && offsetof(CAABox, maximum) == 12, "the box's six values lie in a row");
