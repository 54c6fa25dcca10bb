#pragma once
// Helpers shared by the D3DX math sources. Every function builds its result in
// a local first, so the output may alias an input.
#include "d3dx9math.h"

namespace platform {
namespace d3dx9 {

// D3DERR_INVALIDCALL
constexpr HRESULT kInvalidCall = static_cast<HRESULT>(0x8876086Cu);

inline D3DXMATRIX identityMatrix() { return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

inline D3DXVECTOR4 transformRow(float x, float y, float z, float w, D3DXMATRIX const & m) {
    return D3DXVECTOR4(x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
                       x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44);
}

}  // namespace d3dx9
}  // namespace platform
