#pragma once
// The per-frame geometry statistics of the scene renderers: each draw counts
// under its kind of geometry and under the totals.
#include <cstdint>

namespace scene_stats {

enum class Geometry { Static, Dynamic, Particles };

// Vertices drawn and the vertex-buffer bytes behind them.
void countGeometry(Geometry kind, std::int64_t vertices, std::int64_t bytes);
void countDrawCall(Geometry kind);

}  // namespace scene_stats
