#pragma once
// Segment evaluators of the interpolators. An evaluator reads a group of
// floats of each key (at an offset inside the key's stride values), keeps
// what a segment needs once it is set up, and evaluates times inside it.
//
// Every evaluator offers:
//   value_type                     what it evaluates to
//   unsigned width() const         floats of a key it reads (offset included)
//   value_type key_value(key)      the value stored at one key
//   void setup(t0, t1, key0, key1) prepares the segment between two keys
//   value_type evaluate(t, t0)     the value at t inside that segment
//   static value_type fallback()   what a track that does not fit gives
#include <d3dx9math.h>

#include <algorithm>
#include <cfloat>

namespace brelix {

// Marks an unused place of the composite templates.
struct nil_t {};

// Builds a value of N floats read from a key.
template <class T, unsigned N>
struct compose_access_policy;

template <>
struct compose_access_policy<D3DXVECTOR3, 3> {
    enum { size = 3 };
    static D3DXVECTOR3 make(float const * f) { return D3DXVECTOR3(f[0], f[1], f[2]); }
    static D3DXVECTOR3 zero() { return D3DXVECTOR3(0.0f, 0.0f, 0.0f); }
};

template <>
struct compose_access_policy<D3DXQUATERNION, 4> {
    enum { size = 4 };
    static D3DXQUATERNION make(float const * f) { return D3DXQUATERNION(f[0], f[1], f[2], f[3]); }
    static D3DXQUATERNION zero() { return D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f); }
};

// Composition rules of the composite evaluators and interpolators:
// static T compose(a, b, c).
template <class T, class A, class B, class C>
struct comp_3to1;

template <>
struct comp_3to1<D3DXVECTOR3, float, float, float> {
    static D3DXVECTOR3 compose(float x, float y, float z) { return D3DXVECTOR3(x, y, z); }
};

// Yaw, pitch and roll in channel order.
template <class T, class A, class B, class C>
struct comp_quaternion_from_euler;

template <>
struct comp_quaternion_from_euler<D3DXQUATERNION, float, float, float> {
    static D3DXQUATERNION compose(float yaw, float pitch, float roll) {
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
        return q;
    }
};

// Straight lines between the N floats of two keys.
template <class T, class Access>
class linear_evaluator {
public:
    typedef T value_type;
    enum { N = Access::size };

    explicit linear_evaluator(unsigned offset = 0) : mOffset(offset) {}

    unsigned width() const { return mOffset + N; }
    T key_value(float const * key) const { return Access::make(key + mOffset); }
    static T fallback() { return Access::zero(); }

    void setup(float t0, float t1, float const * key0, float const * key1) {
        mInverse = 1.0f / (t1 - t0);
        std::copy(key0 + mOffset, key0 + mOffset + N, mStart);
        std::copy(key1 + mOffset, key1 + mOffset + N, mEnd);
    }

    T evaluate(float t, float t0) const {
        float const u = (t - t0) * mInverse;
        float out[N];
        for (int i = 0; i < N; ++i) out[i] = mStart[i] + u * (mEnd[i] - mStart[i]);
        return Access::make(out);
    }

private:
    float mInverse = 0.0f;
    float mStart[N] = {};
    float mEnd[N] = {};
    unsigned mOffset;
};

// Blends two quaternions component-wise and normalises the result; the
// second is negated first when the two lie in opposite hemispheres, so the
// blend takes the short way round.
template <class T, class Access>
class linear_quaternion_evaluator {
public:
    typedef T value_type;

    explicit linear_quaternion_evaluator(unsigned offset = 0) : mOffset(offset) {}

    unsigned width() const { return mOffset + 4; }
    T key_value(float const * key) const { return Access::make(key + mOffset); }
    static T fallback() { return Access::zero(); }

    void setup(float t0, float t1, float const * key0, float const * key1) {
        mInverse = 1.0f / (t1 - t0);
        mStart = Access::make(key0 + mOffset);
        mEnd = Access::make(key1 + mOffset);
    }

    T evaluate(float t, float t0) const {
        float const u = (t - t0) * mInverse;
        T end = mEnd;
        if (D3DXQuaternionDot(&mStart, &end) < 0.0f) end = -end;
        float const v = 1.0f - u;
        T r(mStart.x * v + end.x * u, mStart.y * v + end.y * u, mStart.z * v + end.z * u, mStart.w * v + end.w * u);
        D3DXQuaternionNormalize(&r, &r);
        return r;
    }

private:
    float mInverse = 0.0f;
    T mStart = Access::zero();
    T mEnd = Access::zero();
    unsigned mOffset;
};

// A cubic through two keys of 5 floats: value, in-tangent time and value
// steps, out-tangent time and value steps. The tangents' control points
// sit at a third of their steps.
template <class T>
class hermite_evaluator_cubic;

template <>
class hermite_evaluator_cubic<float> {
public:
    typedef float value_type;

    // A tangent with no time step stands for a vertical one.
    static constexpr float steep_slope = 5729578.0f;

    unsigned width() const { return 5; }
    float key_value(float const * key) const { return key[0]; }
    static float fallback() { return 0.0f; }

    void setup(float t0, float t1, float const * key0, float const * key1) {
        float const y0 = key0[0];
        float const y1 = key1[0];
        // Out-tangent steps of exactly 0 hold the value until the next key.
        mConstant = key0[3] == 0.0f && key0[4] == 0.0f;
        if (mConstant) {
            mA = mB = mC = 0.0f;
            mD = y0;
            return;
        }
        float const k = 0.33333334f;
        float const p1x = t0 + key0[3] * k;
        float const p1y = y0 + key0[4] * k;
        float const p2x = t1 - key1[1] * k;
        float const p2y = y1 - key1[2] * k;
        float const run0 = p1x - t0;
        float const run1 = t1 - p2x;
        float const s0 = run0 > FLT_EPSILON ? (p1y - y0) / run0 : steep_slope;
        float const s1 = run1 > FLT_EPSILON ? (y1 - p2y) / run1 : steep_slope;
        float const dt = t1 - t0;
        float const inv = 1.0f / dt;
        mA = (2.0f * y0 - 2.0f * y1 + s1 * dt + s0 * dt) * inv * inv * inv;
        mB = (3.0f * y1 - 3.0f * y0 - 2.0f * s0 * dt - s1 * dt) * inv * inv;
        mC = s0;
        mD = y0;
    }

    float evaluate(float t, float t0) const {
        if (mConstant) return mD;
        float const h = t - t0;
        return ((mA * h + mB) * h + mC) * h + mD;
    }

private:
    float mA = 0.0f, mB = 0.0f, mC = 0.0f, mD = 0.0f;
    bool mConstant = false;
};

// Three evaluators over one track, their values composed into one.
template <class T, class Comp, class E1, class E2, class E3, class E4 = nil_t>
class composite_evaluator;

template <class T, class Comp, class E1, class E2, class E3>
class composite_evaluator<T, Comp, E1, E2, E3, nil_t> {
public:
    typedef T value_type;

    composite_evaluator(E1 const & e1 = E1(), E2 const & e2 = E2(), E3 const & e3 = E3())
        : mE1(e1), mE2(e2), mE3(e3) {}

    unsigned width() const { return std::max(mE1.width(), std::max(mE2.width(), mE3.width())); }
    T key_value(float const * key) const {
        return Comp::compose(mE1.key_value(key), mE2.key_value(key), mE3.key_value(key));
    }
    static T fallback() { return Comp::compose(E1::fallback(), E2::fallback(), E3::fallback()); }

    void setup(float t0, float t1, float const * key0, float const * key1) {
        mE1.setup(t0, t1, key0, key1);
        mE2.setup(t0, t1, key0, key1);
        mE3.setup(t0, t1, key0, key1);
    }
    T evaluate(float t, float t0) const {
        return Comp::compose(mE1.evaluate(t, t0), mE2.evaluate(t, t0), mE3.evaluate(t, t0));
    }

private:
    E1 mE1;
    E2 mE2;
    E3 mE3;
};

}  // namespace brelix
