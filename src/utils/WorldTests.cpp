/*
 * Tests world-space points and spheres: a sphere against six planes, and a ray start moved into
 * the world box. boundToWorld first refuses rays that start outside and point away. It then slides
 * the point along the ray across the x face, the z face and the height limits, in that order,
 * overshooting slightly each time. It returns whether the point ended inside.
 */
#include "utils/WorldTests.h"

namespace utils {

bool is_sphere_visible(D3DXPLANE const * planes, D3DXVECTOR3 const & centre, float radius) {
    for (int i = 0; i < 6; ++i) {
        D3DXPLANE const & p = planes[i];
        if (p.a * centre.x + p.b * centre.y + p.c * centre.z + p.d < -radius) return false;
    }
    return true;
}

namespace {
// Each move overshoots by 1% to land just inside the crossed face.
float const overshoot = 1.01f;

bool inRange(float value, float size) { return value >= 0.0f && value < size; }
}  // namespace

bool boundToWorld(D3DXVECTOR3 & point, D3DXVECTOR3 const & direction, float minHeight, float maxHeight,
                  D3DXVECTOR3 const & size) {
    // A tolerance scaled by the world size. A direction component within it counts as pointing
    // away, which also keeps the divisions below away from near-zero denominators.
    float const e = (size.x + size.z) * 0.0001f;
    if ((point.x < 0.0f && direction.x < e) || (point.x >= size.x && direction.x > -e)) return false;
    if ((point.z < 0.0f && direction.z < e) || (point.z >= size.z && direction.z > -e)) return false;

    if (!inRange(point.x, size.x)) {
        float d = point.x < 0.0f ? -point.x : size.x - point.x;
        // Example: with size.x 100, point.x -10 and direction.x 2, d is 10, the factor is 10 / 2 *
        // 1.01 = 5.05, and point.x ends at 0.1.
        point += direction * (d / direction.x * overshoot);
    }
    if (!inRange(point.z, size.z)) {
        float d = point.z < 0.0f ? -point.z : size.z - point.z;
        point += direction * (d / direction.z * overshoot);
    }
    if (!inRange(point.x, size.x) || !inRange(point.z, size.z)) return false;

    if ((point.y >= maxHeight && direction.y > -e) || (point.y <= minHeight && direction.y < e)) return false;
    if (point.y > maxHeight) {
        point += direction * ((maxHeight - point.y) / direction.y * overshoot);
    } else if (point.y < minHeight) {
        point += direction * ((minHeight - point.y + e) / direction.y * overshoot);
    } else {
        return true;
    }
    return inRange(point.x, size.x) && inRange(point.z, size.z);
}

}  // namespace utils
