#pragma once
// Direct3D helpers shared by the renderers. Failures of the creation and
// query functions are thrown as EDXError with the failing result code.
#include "engine/AABox.h"

#include <d3dx9.h>

#include <utility>

namespace dx {

// Any element NaN or beyond +-3000 (translations included): the sign of a
// transform gone wrong.
bool is_matrix_invalid(D3DXMATRIX const & m);

// The lengths of the first three rows.
D3DXVECTOR3 extract_scaling(D3DXMATRIX const & m);

// The smallest sphere containing both (centre, radius).
std::pair<D3DXVECTOR3, float> merge_spheres(D3DXVECTOR3 const & c1, float r1, D3DXVECTOR3 const & c2, float r2);

}  // namespace dx
