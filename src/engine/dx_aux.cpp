/*
 * The same matrix and sphere arithmetic as the device helpers: a range check over all sixteen
 * elements, per-axis scale from the row lengths, and the smallest sphere around two spheres.
 */
#include "engine/dx_aux.h"

#include <cmath>

namespace dx {

bool is_matrix_invalid(D3DXMATRIX const & m) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float const v = m.m[row][column];
            if (std::isnan(v) || v >= 3000.0f || v <= -3000.0f) return true;
        }
    return false;
}

D3DXVECTOR3 extract_scaling(D3DXMATRIX const & m) {
    D3DXVECTOR3 const x(m._11, m._12, m._13), y(m._21, m._22, m._23), z(m._31, m._32, m._33);
    return D3DXVECTOR3(D3DXVec3Length(&x), D3DXVec3Length(&y), D3DXVec3Length(&z));
}

std::pair<D3DXVECTOR3, float> merge_spheres(D3DXVECTOR3 const & c1, float r1, D3DXVECTOR3 const & c2, float r2) {
    D3DXVECTOR3 const between = c2 - c1;
    float const distSq = D3DXVec3LengthSq(&between);
    float const radiusDifference = r1 - r2;
    // Equal centres always pass this test, so the d below is never zero.
    if (radiusDifference * radiusDifference >= distSq) return r1 >= r2 ? std::make_pair(c1, r1) : std::make_pair(c2, r2);
    float const d = std::sqrt(distSq);
    float const k = (d - r1 + r2) * 0.5f;
    return std::make_pair(c1 + between * (k / d), (d + r1 + r2) * 0.5f);
}

}  // namespace dx
