#pragma once
// Distances from a point to boxes, rays and lines. Each calcDistance is the
// square root of the matching ...Sq function; the overloads with a vector
// reference also give the closest point.
#include <d3dx9.h>

class CDistanceHelper {
public:
    struct SAABB {
        D3DXVECTOR3 min;
        D3DXVECTOR3 max;
    };
    // The half-line from origin along direction (any length).
    struct SRay {
        D3DXVECTOR3 origin;
        D3DXVECTOR3 direction;
    };
    // The infinite line through origin along direction.
    struct SLine {
        D3DXVECTOR3 origin;
        D3DXVECTOR3 direction;
    };

    // 0 inside; the closest point is the point clamped to the box.
    static float calcDistanceSq(D3DXVECTOR3 const & point, SAABB const & box);
    static float calcDistanceSq(D3DXVECTOR3 const & point, SAABB const & box, D3DXVECTOR3 & closest);
    static float calcDistance(D3DXVECTOR3 const & point, SAABB const & box);
    static float calcDistance(D3DXVECTOR3 const & point, SAABB const & box, D3DXVECTOR3 & closest);

    // For a point inside the box: the distance to the nearest vertical face
    // (x = min.x, x = max.x, z = min.z, z = max.z); floor and top are ignored.
    static float calcDistanceInsideSq(D3DXVECTOR3 const & point, SAABB const & box);
    static float calcDistanceInsideSq(D3DXVECTOR3 const & point, SAABB const & box, D3DXVECTOR3 & closest);
    static float calcDistanceInside(D3DXVECTOR3 const & point, SAABB const & box);
    static float calcDistanceInside(D3DXVECTOR3 const & point, SAABB const & box, D3DXVECTOR3 & closest);

    static float calcDistanceSq(D3DXVECTOR3 const & point, SRay const & ray);
    static float calcDistanceSq(D3DXVECTOR3 const & point, SRay const & ray, D3DXVECTOR3 & closest);
    static float calcDistance(D3DXVECTOR3 const & point, SRay const & ray);
    static float calcDistance(D3DXVECTOR3 const & point, SRay const & ray, D3DXVECTOR3 & closest);

    static float calcDistanceSq(D3DXVECTOR3 const & point, SLine const & line);
    static float calcDistanceSq(D3DXVECTOR3 const & point, SLine const & line, D3DXVECTOR3 & closest);
    static float calcDistance(D3DXVECTOR3 const & point, SLine const & line);
    static float calcDistance(D3DXVECTOR3 const & point, SLine const & line, D3DXVECTOR3 & closest);
};
