/*
 * Passes per-frame geometry counts to the debug statistics, once under the statistic of the kind
 * of geometry and once under the matching total. Each call adds to both names, so the totals sum
 * all three kinds.
 */
#include "engine/scene/GeometryCounters.h"

#include "engine/stats/Statistics.h"

namespace scene_stats {

namespace {

// Statistics are keyed by the address of their name: one constant each.
char const kStaticVertices[] = "static_geom_num_vertices";
char const kStaticVbSize[] = "static_geom_vb_size";
char const kStaticDrawCalls[] = "static_geom_draw_calls";
char const kDynamicVertices[] = "dynamic_geom_num_vertices";
char const kDynamicVbSize[] = "dynamic_geom_vb_size";
char const kDynamicDrawCalls[] = "dynamic_geom_draw_calls";
char const kParticleVertices[] = "particles_num_vertices";
char const kParticleVbSize[] = "particles_vb_size";
char const kParticleDrawCalls[] = "particles_draw_calls";
char const kTotalVertices[] = "total_num_vertices";
char const kTotalVbSize[] = "total_vb_size";
char const kTotalDrawCalls[] = "total_draw_calls";

struct Names {
    char const * vertices;
    char const * bytes;
    char const * drawCalls;
};

Names const & namesOf(Geometry kind) {
    // Rows follow the enum's order Static, Dynamic, Particles; a new kind needs a row in the same
    // place.
    static Names const names[] = {{kStaticVertices, kStaticVbSize, kStaticDrawCalls},
                                  {kDynamicVertices, kDynamicVbSize, kDynamicDrawCalls},
                                  {kParticleVertices, kParticleVbSize, kParticleDrawCalls}};
    return names[static_cast<int>(kind)];
}

}  // namespace

// Example: Dynamic with 100 vertices and 2400 bytes passes 100 to "dynamic_geom_num_vertices" and
// to "total_num_vertices", and 2400 to the two size statistics.
void countGeometry(Geometry kind, std::int64_t vertices, std::int64_t bytes) {
    Names const & names = namesOf(kind);
    debug::processCounted(names.vertices, vertices);
    debug::processCounted(kTotalVertices, vertices);
    debug::processCounted(names.bytes, bytes);
    debug::processCounted(kTotalVbSize, bytes);
}

void countDrawCall(Geometry kind) {
    debug::processCounted(namesOf(kind).drawCalls, 1);
    debug::processCounted(kTotalDrawCalls, 1);
}

}  // namespace scene_stats
