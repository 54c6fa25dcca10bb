#pragma once
// World-space tests for culling and picking.
#include <d3dx9math.h>

namespace utils {

// False as soon as the centre lies more than radius behind one of the six
// planes (signed distance a*x + b*y + c*z + d below -radius).
bool is_sphere_visible(D3DXPLANE const * planes, D3DXVECTOR3 const & centre, float radius);

// Moves a ray's start point along the ray into the world box: x in
// [0, size.x), z in [0, size.z), heights [minHeight, maxHeight]. False when
// the ray misses the box (the point is then unchanged if the ray points away).
bool boundToWorld(D3DXVECTOR3 & point, D3DXVECTOR3 const & direction, float minHeight, float maxHeight,
                  D3DXVECTOR3 const & size);

}  // namespace utils
