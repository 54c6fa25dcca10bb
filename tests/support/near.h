/*
 * Compares D3DX value types element by element against an absolute tolerance and returns gtest
 * AssertionResults, so a failure prints the first differing element and both whole arrays. Each
 * overload passes its type to nearFloats as a float pointer through the type's conversion
 * operator, together with its element count. sameRotation also accepts the negated quaternion. The
 * other helpers wrap D3DX calls that write through out-parameters, so tests can use them inside
 * expressions.
 */
#pragma once
// Tolerant comparisons for the D3DX value types.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>

namespace d3dx_test {

constexpr float kTolerance = 1e-5f;

inline ::testing::AssertionResult nearFloats(float const * a, float const * b, int n, float tolerance) {
    for (int i = 0; i < n; ++i) {
        // Written as !(<=) so that a NaN on either side counts as a mismatch, where a plain > test
        // would let it pass.
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            auto result = ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i] << " (";
            for (int j = 0; j < n; ++j) result << (j ? ", " : "") << a[j];
            result << ") vs (";
            for (int j = 0; j < n; ++j) result << (j ? ", " : "") << b[j];
            return result << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near(D3DXVECTOR2 const & a, D3DXVECTOR2 const & b, float t = kTolerance) {
    return nearFloats(a, b, 2, t);
}
inline ::testing::AssertionResult near(D3DXVECTOR3 const & a, D3DXVECTOR3 const & b, float t = kTolerance) {
    return nearFloats(a, b, 3, t);
}
inline ::testing::AssertionResult near(D3DXVECTOR4 const & a, D3DXVECTOR4 const & b, float t = kTolerance) {
    return nearFloats(a, b, 4, t);
}
inline ::testing::AssertionResult near(D3DXQUATERNION const & a, D3DXQUATERNION const & b, float t = kTolerance) {
    return nearFloats(a, b, 4, t);
}
inline ::testing::AssertionResult near(D3DXPLANE const & a, D3DXPLANE const & b, float t = kTolerance) {
    return nearFloats(a, b, 4, t);
}
inline ::testing::AssertionResult near(D3DXCOLOR const & a, D3DXCOLOR const & b, float t = kTolerance) {
    return nearFloats(a, b, 4, t);
}
inline ::testing::AssertionResult near(D3DXMATRIX const & a, D3DXMATRIX const & b, float t = kTolerance) {
    return nearFloats(a, b, 16, t);
}

// q and -q are the same rotation.
inline ::testing::AssertionResult sameRotation(D3DXQUATERNION const & a, D3DXQUATERNION const & b,
                                               float t = kTolerance) {
    // Both comparisons use the same tolerance; on failure only the negated comparison's message is
    // reported.
    if (nearFloats(a, b, 4, t)) return ::testing::AssertionSuccess();
    return nearFloats(a, -b, 4, t);
}

inline D3DXMATRIX identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

inline D3DXVECTOR3 transformCoord(D3DXVECTOR3 const & v, D3DXMATRIX const & m) {
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

// v rotated by q the way the engine does it: Multiply(Multiply(conjugate q, v), q).
inline D3DXVECTOR3 rotateByQuaternion(D3DXVECTOR3 const & v, D3DXQUATERNION const & q) {
    D3DXQUATERNION conjugate, t;
    D3DXQUATERNION const pure(v.x, v.y, v.z, 0.0f);
    D3DXQuaternionConjugate(&conjugate, &q);
    D3DXQuaternionMultiply(&t, &conjugate, &pure);
    // w is dropped. For a unit q the product's w is zero; for any other q the result is also
    // scaled by q's squared length.
    D3DXQuaternionMultiply(&t, &t, &q);
    return D3DXVECTOR3(t.x, t.y, t.z);
}

} // namespace d3dx_test
