// Culling throughput: boxes against the camera's six frustum planes.
#include <benchmark/benchmark.h>

#include "engine/geometry/AABox.h"
#include "engine/geometry/Camera.h"

#include <vector>

namespace {

// 100k boxes scattered around the camera, some in view and most not.
std::vector<CAABox> scatteredBoxes() {
    std::vector<CAABox> boxes;
    boxes.reserve(100000);
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 100000; ++i) {
        D3DXVECTOR3 const centre(next() * 2000 - 1000, next() * 200 - 100, next() * 2000 - 1000);
        D3DXVECTOR3 const half(1 + next() * 10, 1 + next() * 10, 1 + next() * 10);
        boxes.emplace_back(centre - half, centre + half);
    }
    return boxes;
}

void BoxAgainstFrustum(benchmark::State & state) {
    std::vector<CAABox> const boxes = scatteredBoxes();
    CCamera camera;
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.6f, 0.1f, 0);
    camera.setCameraMatrix(turn);
    D3DXPLANE planes[6];
    camera.getPlanes(planes, true);

    int visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (CAABox const & box : boxes) visible += box.intersects(planes) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
    state.counters["visible"] = visible;
}
BENCHMARK(BoxAgainstFrustum);

}  // namespace
