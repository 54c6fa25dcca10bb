#include "engine/terrain/TerrainPicker.h"

#include "engine/terrain/Terrain.h"
#include "utils/WorldTests.h"

#include <algorithm>
#include <cmath>


namespace {

// Bisection ends within this height of the ground.
constexpr float groundTolerance = 4.0f;
// Past this many halvings the interval no longer shrinks in floats.
constexpr int maxBisections = 64;
// A bound on the march for rays too short to cross the map in reasonable time.
constexpr long long maxSteps = 1ll << 24;

float groundUnder(CTerrain const & terrain, D3DXVECTOR3 const & point) {
    D3DXVECTOR3 ground = point;
    terrain.projectDownOutOfBounds(ground);
    return ground.y;
}

bool isFinite(D3DXVECTOR3 const & v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The height-grid cell of a world point, clamped into the grid (the
// terrain's world matrix is the identity).
void cellOf(CTerrain const & terrain, D3DXVECTOR3 const & point, int & column, int & row) {
    CHeightMap const & map = terrain.getHeightMap();
    float const columns = static_cast<float>(map.width());
    float const rows = static_cast<float>(map.height());
    auto index = [](float value, float count) {
        float const rounded = std::floor(value + 0.5f);
        if (!(rounded > 0.0f)) return 0;
        return static_cast<int>(std::min(rounded, count - 1.0f));
    };
    column = index(columns * (point.x / map.size().x) - 0.5f, columns);
    row = index(rows * (point.z / map.size().z) - 0.5f, rows);
}

}  // namespace

CTerrainPick CTerrainPicker::pick(CTerrain const & terrain, D3DXVECTOR3 const & origin,
                                  D3DXVECTOR3 const & direction) {
    if (!isFinite(origin) || !isFinite(direction) || direction == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) return mNoPick;
    D3DXVECTOR3 const & size = terrain.getHeightMap().size();
    float const top = size.y + 1.0f;

    D3DXVECTOR3 p = origin;
    if (!utils::boundToWorld(p, direction, 0.0f, top, size)) return mNoPick;

    float const dominant = std::max(std::fabs(direction.x), std::fabs(direction.z));
    D3DXVECTOR3 const step = dominant > 0.01f ? direction * (0.4f * terrain.getCellSize().x / dominant) : direction;
    if (!isFinite(step) || step == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) return mNoPick;

    D3DXVECTOR3 previous;
    D3DXVECTOR3 current = p;
    float groundPrevious;
    float groundCurrent = groundUnder(terrain, current);
    for (long long n = 0;; ++n) {
        if (n == maxSteps) return mNoPick;
        previous = current;
        groundPrevious = groundCurrent;
        current += step;
        // A step too small to move the point would march forever.
        if (current == previous) return mNoPick;
        if (current.x < 0.0f || current.x >= size.x || current.z < 0.0f || current.z >= size.z || current.y < -1.0f)
            return mNoPick;
        if (previous.y > top && step.y > 0.0f) return mNoPick;
        groundCurrent = groundUnder(terrain, current);
        if ((groundCurrent - current.y) * (groundPrevious - previous.y) <= 0.0f) break;
    }

    // The ground lies between previous and current.
    D3DXVECTOR3 mid;
    float groundMid;
    int bisections = 0;
    do {
        mid = (previous + current) * 0.5f;
        groundMid = groundUnder(terrain, mid);
        if ((groundMid - mid.y) * (groundPrevious - previous.y) >= 0.0f) {
            previous = mid;
            groundPrevious = groundMid;
        } else {
            current = mid;
        }
    } while (std::fabs(groundMid - mid.y) > groundTolerance && ++bisections < maxBisections);

    CTerrainPick result;
    result.position = mid;
    cellOf(terrain, mid, result.column, result.row);
    return result;
}
