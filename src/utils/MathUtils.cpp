/*
 * Builds Direct3D world and screen matrices and answers distance and side queries. The object
 * builders normalise the direction into the z row, remove its component from up or a fallback axis
 * to get a second row, and finish with a cross product, so the rows come out orthonormal.
 */
#include "utils/MathUtils.h"

namespace math {

namespace {

// Compared with a squared length, so leftovers shorter than 0.001 count as parallel.
float const parallelThreshold = 0.000001f;

enum PointClass {
    POINT_LEFT = 0,
    POINT_RIGHT = 1,
    POINT_BEYOND = 2,
    POINT_BEHIND = 3,
    POINT_BETWEEN = 4,
    POINT_AT_START = 5,
    POINT_AT_END = 6
};

// Candidate with its component along the unit direction removed; false when
// what remains is too short to normalise.
bool orthogonalised(D3DXVECTOR3 const & candidate, D3DXVECTOR3 const & direction, D3DXVECTOR3 & out) {
    // The direction is unit length here, so the dot product is exactly the component to subtract.
    D3DXVECTOR3 rest = candidate - direction * D3DXVec3Dot(&candidate, &direction);
    if (D3DXVec3LengthSq(&rest) < parallelThreshold) return false;
    D3DXVec3Normalize(&out, &rest);
    return true;
}

bool firstOrthogonal(D3DXVECTOR3 const & up, D3DXVECTOR3 const & fallback, D3DXVECTOR3 const & direction,
                     D3DXVECTOR3 & out) {
    return orthogonalised(up, direction, out) || orthogonalised(fallback, direction, out) ||
           orthogonalised(D3DXVECTOR3(0.0f, 0.0f, 1.0f), direction, out);
}

}  // namespace

void buildMatrix(D3DXMATRIX & out, D3DXVECTOR3 const & x, D3DXVECTOR3 const & y, D3DXVECTOR3 const & z,
                 D3DXVECTOR3 const & position) {
    out = D3DXMATRIX(x.x, x.y, x.z, 0.0f,
                     y.x, y.y, y.z, 0.0f,
                     z.x, z.y, z.z, 0.0f,
                     position.x, position.y, position.z, 1.0f);
}

void buildObjectMatrixXY(D3DXMATRIX & out, D3DXVECTOR3 const & direction, D3DXVECTOR3 const & up,
                         D3DXVECTOR3 const & position) {
    D3DXVECTOR3 z, y, x;
    D3DXVec3Normalize(&z, &direction);
    if (!firstOrthogonal(up, D3DXVECTOR3(0.0f, 1.0f, 0.0f), z, y)) return;
    // y × z gives x, so x, y and z form a right-handed triple in cross-product terms.
    D3DXVec3Cross(&x, &y, &z);
    buildMatrix(out, x, y, z, position);
}

void buildObjectMatrixXZ(D3DXMATRIX & out, D3DXVECTOR3 const & direction, D3DXVECTOR3 const & up,
                         D3DXVECTOR3 const & position) {
    D3DXVECTOR3 z, y, x;
    D3DXVec3Normalize(&z, &direction);
    if (!firstOrthogonal(up, D3DXVECTOR3(1.0f, 0.0f, 0.0f), z, x)) return;
    D3DXVec3Cross(&y, &z, &x);
    buildMatrix(out, x, y, z, position);
}

void buildMatrix2D(D3DXMATRIX & out, float width, float height) {
    D3DXMATRIX scaling, translation;
    D3DXMatrixScaling(&scaling, 2.0f / width, -2.0f / height, 1.0f);
    D3DXMatrixTranslation(&translation, -1.0f, 1.0f, 0.0f);
    // Scaling applies first under row vectors: x maps to 2x/width - 1 and y to 1 - 2y/height, so
    // in an 800 x 600 area pixel (0, 0) lands at (-1, 1) and (800, 600) at (1, -1).
    D3DXMatrixMultiply(&out, &scaling, &translation);
}

float distToLine(D3DXVECTOR3 const & point, D3DXVECTOR3 const & a, D3DXVECTOR3 const & b) {
    D3DXVECTOR3 line = b - a;
    D3DXVECTOR3 toPoint = point - a;
    float length = D3DXVec3Length(&line);
    if (length == 0.0f) return D3DXVec3Length(&toPoint);
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &toPoint, &line);
    // The cross product's length is the parallelogram area on the line, so dividing by the base
    // length leaves the height.
    return D3DXVec3Length(&cross) / length;
}

int classify2DPoints(D3DXVECTOR2 const & p, D3DXVECTOR2 const & a, D3DXVECTOR2 const & b) {
    D3DXVECTOR2 const ab = b - a;
    D3DXVECTOR2 const ap = p - a;
    float const s = ab.x * ap.y - ab.y * ap.x;
    if (s > 0.0f) return POINT_LEFT;
    if (s < 0.0f) return POINT_RIGHT;
    // Collinear from here on; a component of opposite sign puts p before a: a (0,0), b (2,0), p
    // (-1,0) gives -2.
    if (ab.x * ap.x < 0.0f || ab.y * ap.y < 0.0f) return POINT_BEHIND;
    // Farther from a than b is: with the same a and b, p (3,0) gives 9 > 4.
    if (ap.x * ap.x + ap.y * ap.y > ab.x * ab.x + ab.y * ab.y) return POINT_BEYOND;
    if (p == a) return POINT_AT_START;
    if (p != b) return POINT_BETWEEN;
    return POINT_AT_END;
}

}  // namespace math
