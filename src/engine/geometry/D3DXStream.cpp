/*
 * Writes each D3DX value as parenthesised, comma-separated components, using the stream's own
 * float formatting.
 */
#include "engine/geometry/D3DXStream.h"

#include <ostream>

std::ostream & operator<<(std::ostream & out, D3DXVECTOR2 const & v) {
    return out << "(" << v.x << ", " << v.y << ")";
}

std::ostream & operator<<(std::ostream & out, D3DXVECTOR3 const & v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

std::ostream & operator<<(std::ostream & out, D3DXQUATERNION const & q) {
    return out << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

std::ostream & operator<<(std::ostream & out, D3DXCOLOR const & c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

std::ostream & operator<<(std::ostream & out, D3DXMATRIX const & m) {
    out << "[ (";
    for (int row = 0; row < 4; ++row) {
        out << m.m[row][0] << " " << m.m[row][1] << " " << m.m[row][2] << " " << m.m[row][3];
        // One row closes and the next opens between rows, so the identity prints as [ (1 0 0 0) (0
        // 1 0 0) (0 0 1 0) (0 0 0 1) ].
        out << (row < 3 ? ") (" : ") ]");
    }
    return out;
}
