// Throughput of the math the renderers run per object and per vertex.
#include <benchmark/benchmark.h>

#include <d3dx9.h>

#include <vector>

namespace {

// Builds scale, then rotation, then translation (D3DX multiplies row vectors, so s * r * t scales
// first); for the seeds used here, 0 to 2.55 and 0.7, every scale factor is nonzero, so each
// matrix can be inverted.
D3DXMATRIX sampleMatrix(float seed) {
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 1.0f + seed, 2.0f, 0.5f);
    D3DXMatrixRotationYawPitchRoll(&r, seed, 0.3f * seed, -seed);
    D3DXMatrixTranslation(&t, seed, -2.0f * seed, 3.0f);
    return s * r * t;
}

void MatrixMultiply(benchmark::State & state) {
    // 256 of each; a parent's seed runs the other way (i = 0 pairs seed 0 with seed 1), so no pair
    // multiplies a matrix by itself.
    std::vector<D3DXMATRIX> locals(256), parents(256), worlds(256);
    for (size_t i = 0; i < locals.size(); ++i) {
        locals[i] = sampleMatrix(0.01f * static_cast<float>(i));
        parents[i] = sampleMatrix(1.0f - 0.01f * static_cast<float>(i));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < locals.size(); ++i) D3DXMatrixMultiply(&worlds[i], &locals[i], &parents[i]);
        // DoNotOptimize with ClobberMemory makes every pass write its results, so the multiplies
        // cannot be dropped or hoisted out of the loop.
        benchmark::DoNotOptimize(worlds.data());
        benchmark::ClobberMemory();
    }
    // Counts one item per matrix, so the rate reads as matrices per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(locals.size()));
}
BENCHMARK(MatrixMultiply);

void Vec3TransformCoord(benchmark::State & state) {
    D3DXMATRIX viewProjection, projection;
    // 60 degree field of view, 4:3 aspect, near plane 1 and far plane 1000.
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 4.0f / 3.0f, 1.0f, 1000.0f);
    D3DXMATRIX const camera = sampleMatrix(0.7f);
    D3DXMatrixMultiply(&viewProjection, &camera, &projection);
    std::vector<D3DXVECTOR3> in(4096), out(4096);
    for (size_t i = 0; i < in.size(); ++i) {
        float const f = static_cast<float>(i);
        in[i] = D3DXVECTOR3(f * 0.5f, f * 0.25f, 10.0f + f);
    }
    for (auto _ : state) {
        // TransformCoord divides by the resulting w, and that divide is part of what is timed.
        for (size_t i = 0; i < in.size(); ++i) D3DXVec3TransformCoord(&out[i], &in[i], &viewProjection);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(Vec3TransformCoord);

void MatrixInverse(benchmark::State & state) {
    std::vector<D3DXMATRIX> cameras(256), views(256);
    for (size_t i = 0; i < cameras.size(); ++i) cameras[i] = sampleMatrix(0.01f * static_cast<float>(i));
    for (auto _ : state) {
        // The determinant is not asked for.
        for (size_t i = 0; i < cameras.size(); ++i) D3DXMatrixInverse(&views[i], nullptr, &cameras[i]);
        benchmark::DoNotOptimize(views.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cameras.size()));
}
BENCHMARK(MatrixInverse);

} // namespace
