// Face adjacency: faces that share an edge, the edge's points taken by
// position so that vertices split for normals or texture seams still join.
#include "d3dx9/mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace platform {
namespace d3dx9 {

namespace {

// The lowest vertex number at each vertex's position.
std::vector<DWORD> pointReps(std::vector<D3DXVECTOR3> const & positions, float epsilon) {
    DWORD count = static_cast<DWORD>(positions.size());
    std::vector<DWORD> parent(count);
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](DWORD v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    auto join = [&](DWORD a, DWORD b) {
        a = find(a);
        b = find(b);
        if (a == b) return;
        if (a < b) parent[b] = a;
        else parent[a] = b;
    };
    // NaN sorts last with infinity, so the order stays strict.
    auto key = [&](float f) { return std::isnan(f) ? INFINITY : f; };
    std::vector<DWORD> order(count);
    std::iota(order.begin(), order.end(), 0u);
    if (epsilon <= 0.0f) {
        // Exact positions: equal points end up next to each other.
        std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) {
            D3DXVECTOR3 const & p = positions[a];
            D3DXVECTOR3 const & q = positions[b];
            if (key(p.x) != key(q.x)) return key(p.x) < key(q.x);
            if (key(p.y) != key(q.y)) return key(p.y) < key(q.y);
            return key(p.z) < key(q.z);
        });
        for (DWORD i = 1; i < count; ++i)
            if (positions[order[i]] == positions[order[i - 1]]) join(order[i - 1], order[i]);
    } else {
        std::sort(order.begin(), order.end(),
                  [&](DWORD a, DWORD b) { return key(positions[a].x) < key(positions[b].x); });
        for (DWORD i = 0; i < count; ++i) {
            D3DXVECTOR3 const & p = positions[order[i]];
            for (DWORD j = i + 1; j < count; ++j) {
                D3DXVECTOR3 const & q = positions[order[j]];
                if (!(q.x - p.x <= epsilon)) break;
                if (std::fabs(q.y - p.y) <= epsilon && std::fabs(q.z - p.z) <= epsilon) join(order[i], order[j]);
            }
        }
    }
    std::vector<DWORD> reps(count);
    for (DWORD v = 0; v < count; ++v) reps[v] = find(v);
    return reps;
}

}  // namespace

std::vector<DWORD> adjacencyOf(std::vector<D3DXVECTOR3> const & positions, std::vector<DWORD> const & indices,
                               float epsilon) {
    std::vector<DWORD> reps = pointReps(positions, epsilon);
    size_t faces = indices.size() / 3;
    std::vector<DWORD> adjacency(faces * 3, 0xFFFFFFFF);
    auto point = [&](size_t face, int corner) { return reps[indices[face * 3 + corner]]; };
    auto edgeKey = [](DWORD a, DWORD b) { return (static_cast<UINT64>(a) << 32) | b; };

    // Directed edges not yet paired, by their points.
    std::unordered_map<UINT64, std::vector<DWORD>> open;   // value: face * 3 + edge
    for (size_t face = 0; face < faces; ++face) {
        for (int edge = 0; edge < 3; ++edge) {
            DWORD a = point(face, edge), b = point(face, (edge + 1) % 3);
            if (a == b) continue;
            // An edge is shared with a face that runs along it the other way.
            auto it = open.find(edgeKey(b, a));
            if (it != open.end()) {
                auto & waiting = it->second;
                auto other = std::find_if(waiting.begin(), waiting.end(),
                                          [&](DWORD slot) { return slot / 3 != face; });
                if (other != waiting.end()) {
                    adjacency[face * 3 + edge] = *other / 3;
                    adjacency[*other] = static_cast<DWORD>(face);
                    waiting.erase(other);
                    continue;
                }
            }
            open[edgeKey(a, b)].push_back(static_cast<DWORD>(face * 3 + edge));
        }
    }
    return adjacency;
}

}  // namespace d3dx9
}  // namespace platform
