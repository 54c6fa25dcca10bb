#pragma once
// Conversions between a parameter's stored numbers and what callers and the
// device take; shared by the effect's value calls and its passes.
#include "d3dx9/effect/effect_model.h"

#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

DWORD floatBits(float value);
INT loadInt(D3DXPARAMETER_TYPE type, DWORD stored);
void readMatrix(Parameter const & leaf, D3DXMATRIX & m, bool transpose);
// The bytes of a value as GetValue gives them: 32-bit numbers, object pointers.
void serialize(Parameter & p, std::vector<BYTE> & out);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
