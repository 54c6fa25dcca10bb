#pragma once
// Text forms of the D3DX value types for standard streams, with the
// stream's own float formatting: "(x, y, z)" and the like; a matrix is
// "[ (row 1) (row 2) (row 3) (row 4) ]" with elements separated by spaces.
#include <d3dx9.h>

#include <iosfwd>

std::ostream & operator<<(std::ostream & out, D3DXVECTOR2 const & v);
std::ostream & operator<<(std::ostream & out, D3DXVECTOR3 const & v);
std::ostream & operator<<(std::ostream & out, D3DXQUATERNION const & q);
std::ostream & operator<<(std::ostream & out, D3DXCOLOR const & c);
std::ostream & operator<<(std::ostream & out, D3DXMATRIX const & m);
