// Culling throughput: boxes against the camera's six frustum planes, the
// engine's box test beside the same boxes held as arrays of coordinates and
// tested without branches (the floor the box test is measured against).
#include <benchmark/benchmark.h>

#include "engine/geometry/AABox.h"
#include "engine/geometry/Camera.h"

#include <vector>

namespace {

// Boxes scattered around the camera, some in view and most not.
std::vector<CAABox> scatteredBoxes(size_t count) {
    std::vector<CAABox> boxes;
    boxes.reserve(count);
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (size_t i = 0; i < count; ++i) {
        D3DXVECTOR3 const centre(next() * 2000 - 1000, next() * 200 - 100, next() * 2000 - 1000);
        D3DXVECTOR3 const half(1 + next() * 10, 1 + next() * 10, 1 + next() * 10);
        boxes.emplace_back(centre - half, centre + half);
    }
    return boxes;
}

void cameraPlanes(D3DXPLANE * planes) {
    CCamera camera;
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.6f, 0.1f, 0);
    camera.setCameraMatrix(turn);
    camera.getPlanes(planes, true);
}

void BoxAgainstFrustum(benchmark::State & state) {
    std::vector<CAABox> const boxes = scatteredBoxes(static_cast<size_t>(state.range(0)));
    D3DXPLANE planes[6];
    cameraPlanes(planes);

    int visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (CAABox const & box : boxes) visible += box.intersects(planes) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
    state.counters["visible"] = visible;
}
BENCHMARK(BoxAgainstFrustum)->Arg(100000)->Arg(1000000);

// The same boxes as six arrays of coordinates, each tested the same way
// without branches: the loop over the boxes vectorises.
void BoxArraysAgainstFrustum(benchmark::State & state) {
    std::vector<CAABox> const boxes = scatteredBoxes(static_cast<size_t>(state.range(0)));
    size_t const n = boxes.size();
    std::vector<float> lowX(n), lowY(n), lowZ(n), highX(n), highY(n), highZ(n);
    for (size_t i = 0; i < n; ++i) {
        lowX[i] = boxes[i].minimum.x;
        lowY[i] = boxes[i].minimum.y;
        lowZ[i] = boxes[i].minimum.z;
        highX[i] = boxes[i].maximum.x;
        highY[i] = boxes[i].maximum.y;
        highZ[i] = boxes[i].maximum.z;
    }
    D3DXPLANE planes[6];
    cameraPlanes(planes);

    int visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (size_t i = 0; i < n; ++i) {
            bool inside = true;
            for (D3DXPLANE const & p : planes) {
                float const x = p.a >= 0.0f ? highX[i] : lowX[i];
                float const y = p.b >= 0.0f ? highY[i] : lowY[i];
                float const z = p.c >= 0.0f ? highZ[i] : lowZ[i];
                inside &= !(p.a * x + p.b * y + p.c * z + p.d < 0.0f);
            }
            visible += inside ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    state.counters["visible"] = visible;
}
BENCHMARK(BoxArraysAgainstFrustum)->Arg(100000)->Arg(1000000);

}  // namespace
