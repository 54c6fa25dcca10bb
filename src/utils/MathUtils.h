#pragma once
// Matrix builders and point helpers on Direct3D's row-vector conventions.
#include <d3dx9math.h>

namespace math {

// Rows x, y and z (fourth column 0) and the position (fourth column 1).
void buildMatrix(D3DXMATRIX & out, D3DXVECTOR3 const & x, D3DXVECTOR3 const & y, D3DXVECTOR3 const & z,
                 D3DXVECTOR3 const & position);
// An object frame looking along direction (the z row) with its y row taken
// from up; when up is parallel to the direction the Y axis, then the Z axis
// stands in; when nothing works the output is left unchanged.
void buildObjectMatrixXY(D3DXMATRIX & out, D3DXVECTOR3 const & direction, D3DXVECTOR3 const & up,
                         D3DXVECTOR3 const & position);
// The same with the x row taken from up; the X axis, then the Z axis stand in.
void buildObjectMatrixXZ(D3DXMATRIX & out, D3DXVECTOR3 const & direction, D3DXVECTOR3 const & up,
                         D3DXVECTOR3 const & position);
// Maps pixel coordinates (y downwards) of a width x height area onto clip space.
void buildMatrix2D(D3DXMATRIX & out, float width, float height);
// Distance from the point to the infinite line through a and b (to a when
// the two coincide).
float distToLine(D3DXVECTOR3 const & point, D3DXVECTOR3 const & a, D3DXVECTOR3 const & b);

// Where p lies against the directed segment a to b: 0 left, 1 right,
// 2 beyond b, 3 behind a, 4 between a and b, 5 at a, 6 at b.
int classify2DPoints(D3DXVECTOR2 const & p, D3DXVECTOR2 const & a, D3DXVECTOR2 const & b);

}  // namespace math
