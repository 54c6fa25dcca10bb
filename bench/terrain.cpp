// Terrain: building from a 1024 x 1024 height map (a 1025 x 1025 grid),
// one frame of culling and detail levels over 64 x 64 patches, and picking
// rays. Each beside a plain baseline measured in the same run: loading the
// height grid alone, the same patch boxes tested from a flat array, and a
// brute-force walk over every triangle of the grid.
#include <benchmark/benchmark.h>

#include "brelix/magic_file.h"
#include "engine/device/LostResetContext.h"
#include "engine/geometry/AABox.h"
#include "engine/geometry/Camera.h"
#include "engine/geometry/DistanceHelper.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/terrain/HeightMap.h"
#include "engine/terrain/HeightMap16.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainPatch.h"
#include "engine/terrain/TerrainPicker.h"
#include "utils/FrameTime.h"

#include "support/headless_device.h"

#include <d3d9.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Rolling hills: a few sines, so that culling and picking meet real slopes.
std::uint16_t hill(unsigned c, unsigned r, unsigned side) {
    // Column and row are scaled to 12 and 9 radians across the map. For c = r = 0 the height is
    // 0.5, stored as 32767.
    double const x = double(c) / side * 12.0;
    double const z = double(r) / side * 9.0;
    double const h = 0.5 + 0.25 * std::sin(x) * std::cos(z) + 0.2 * std::sin(0.37 * x + 1.3 * z);
    // Heights are clamped to 0..1 before scaling to the full 16-bit range.
    return static_cast<std::uint16_t>(std::max(0.0, std::min(1.0, h)) * 65535.0);
}

// A scratch directory holding hills<side>.raw files, set as the global
// resource prefix.
struct ScratchDirectory {
    // The process id keeps concurrent runs apart, and the trailing slash lets file names be
    // appended directly.
    std::string path = (std::filesystem::temp_directory_path() / ("bench_terrain_" + std::to_string(getpid())))
                           .string() +
                       "/";
    ScratchDirectory() { std::filesystem::create_directories(path); }
    ~ScratchDirectory() {
        // Removal ignores errors, so the destructor does not throw on a partly removed directory.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string const & mapDirectory() {
    // Created on first use and removed at program exit. The global prefix is set again on every
    // call.
    static ScratchDirectory const dir;
    global::setGlobalResourcePrefix(dir.path);
    return dir.path;
}

// Writes hills<side>.raw at most once per directory and returns the bare name. Callers that open
// the file themselves join it to mapDirectory(), as BM_HeightGridLoad1025 does.
std::string mapFile(unsigned side) {
    std::string const name = "hills" + std::to_string(side) + ".raw";
    std::string const path = mapDirectory() + name;
    if (!std::filesystem::exists(path)) {
        // For side = 1024 that is 1,048,576 samples, with row r starting at offset r * side.
        std::unique_ptr<SHeightMap16Desc> desc = SHeightMap16Desc::create(side, side);
        for (unsigned r = 0; r < side; ++r)
            for (unsigned c = 0; c < side; ++c) desc->heights[c + r * side] = hill(c, r, side);
        // 4 world units a sample, hills up to 400 high (z up in the file).
        desc->maxCorner = D3DXVECTOR3(4.0f * side, 4.0f * side, 400.0f);
        SHeightMap16Writer(brelix::open_output_file(path, brelix::plain_file)).write(*desc);
    }
    return name;
}

// The shared headless device (frame log off) and a lost/reset context.
class Device {
public:
    Device() {
        // With no device the context stays null, and every benchmark using Device checks for that
        // and skips.
        if (IDirect3DDevice9 * device = headlessDevice(640, 480)) mContext.reset(new CLostResetContext(*device));
    }
    CLostResetContext * context() const { return mContext.get(); }

private:
    std::unique_ptr<CLostResetContext> mContext;
};

STerrainParams hills(unsigned side, int segments) {
    STerrainParams p;
    // The drawn and the visible height map both name the same file.
    p.visibleHeightMap = p.heightMap = mapFile(side);
    p.heightMapSize = D3DXVECTOR2(float(side), float(side));
    p.numSegmentsPerPatch = segments;
    // Distances 200, 600 and 1500 split the detail levels, the same limits the flat baseline looks
    // up.
    p.lodLevelParams.levelDistances = {200, 600, 1500};
    return p;
}

// From a corner of the map, looking across it and slightly down.
void lookAcross(CCamera & camera, float side) {
    D3DXMATRIX turn, move;
    // Yaw of 45 degrees and pitch of 0.3 radians, placed 500 up at 10% of the side in x and z. For
    // side 4096 that is (409.6, 500, 409.6).
    D3DXMatrixRotationYawPitchRoll(&turn, D3DX_PI / 4, 0.3f, 0);
    D3DXMatrixTranslation(&move, 0.1f * side, 500, 0.1f * side);
    // A 60-degree field of view at 4:3, with the far plane at 3000.
    camera.setProjectionParams(D3DX_PI / 3, 4.0f / 3.0f, 1, 3000);
    camera.setCameraMatrix(turn * move);
}

// ---------------------------------------------------------------- build

void BM_TerrainBuild1025(benchmark::State & state) {
    Device device;
    if (!device.context()) return state.SkipWithError("no device");
    // 1024 samples with 16 segments per patch, written 4 world units per sample, so the map spans
    // 4096 units.
    STerrainParams const params = hills(1024, 16);
    CCamera camera;
    int patches = 0;
    for (auto _ : state) {
        // Each iteration builds and then destroys a whole terrain, so the timing includes
        // teardown.
        CTerrain terrain(*device.context(), camera, params);
        patches = terrain.getPatchCount().x * terrain.getPatchCount().y;
        benchmark::DoNotOptimize(patches);
    }
    // The patch count from the last build is reported.
    state.counters["patches"] = patches;
}
BENCHMARK(BM_TerrainBuild1025)->Unit(benchmark::kMillisecond);

// Baseline: what the build does besides making patches: both height maps
// read, flipped and loaded, normals once.
void BM_HeightGridLoad1025(benchmark::State & state) {
    // The same file the build reads, joined to its directory here because the reader opens the
    // path directly.
    std::string const path = mapDirectory() + mapFile(1024);
    for (auto _ : state) {
        CHeightMap map;
        // The file is read twice, once for each map the build reads, but normals are generated
        // only after the first read.
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<SHeightMap16Desc> desc = SHeightMap16Reader(brelix::open_input_file(path)).read();
            desc->flipVertical();
            // The file stores z up. Swapping y and z of the corner gives the y-up layout the
            // height map loads.
            std::swap(desc->maxCorner.y, desc->maxCorner.z);
            map.loadHeightMapFromRaw16(*desc);
            if (i == 0) map.generateNormals(64, 400, 64, 16);
        }
        // Reading one height keeps the loaded map in use.
        benchmark::DoNotOptimize(map.getHeightRaw(5, 5));
    }
}
BENCHMARK(BM_HeightGridLoad1025)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- culling

void BM_TerrainCullAndLevel64x64(benchmark::State & state) {
    Device device;
    if (!device.context()) return state.SkipWithError("no device");
    CCamera camera;
    // The camera is aimed only after the terrain is built, and the timed update then culls from
    // that view.
    CTerrain terrain(*device.context(), camera, hills(1024, 16));
    lookAcross(camera, 4096);
    for (auto _ : state) terrain.update(CFrameTime());
    state.counters["visible"] = double(terrain.getVisiblePatches().size());
    // 64 x 64 patches, because 1024 samples split into 16-segment patches give 64 per side.
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_TerrainCullAndLevel64x64)->Unit(benchmark::kMicrosecond);

// Baseline: the same 4096 patch boxes from a flat array, each culled and,
// when visible, measured and looked up in the level map.
void BM_FlatBoxesCullAndLevel64x64(benchmark::State & state) {
    Device device;
    if (!device.context()) return state.SkipWithError("no device");
    CCamera camera;
    // The boxes are copied out of a terrain built in the inner block, which is destroyed before
    // timing starts.
    std::vector<CAABox> boxes;
    {
        CTerrain terrain(*device.context(), camera, hills(1024, 16));
        for (int row = 0; row < 64; ++row) {
            for (int column = 0; column < 64; ++column) {
                CTerrainPatch const & patch = *terrain.getPatch(column, row);
                STerrainPatchDesc const & d = patch.getDesc();
                // Each box spans the footprint of its patch in x and z, and from its lowest to its
                // highest height in y.
                boxes.emplace_back(D3DXVECTOR3(d.origin.x, patch.getLowestHeight(), d.origin.z),
                                   D3DXVECTOR3(d.origin.x + d.size.x, patch.getHighestHeight(), d.origin.z + d.size.z));
            }
        }
    }
    // lower_bound picks the first limit not below the distance. So 150 gives level 0, 350 gives
    // level 1, and anything past 1500 gets 1 << 30.
    std::map<float, int> const levels = {{200.0f, 0}, {600.0f, 1}, {1500.0f, 2}};
    lookAcross(camera, 4096);
    std::vector<int> levelOf(boxes.size());
    int visible = 0;
    for (auto _ : state) {
        D3DXPLANE planes[6];
        // The planes and the eye are read every iteration, as a per-frame update would read them.
        camera.getPlanes(planes, true);
        D3DXVECTOR3 const eye = camera.getPosition();
        visible = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // A culled box keeps whatever level it had before.
            if (!boxes[i].intersects(planes)) continue;
            ++visible;
            CDistanceHelper::SAABB const box = {boxes[i].minimum, boxes[i].maximum};
            auto const it = levels.lower_bound(CDistanceHelper::calcDistance(eye, box));
            levelOf[i] = it == levels.end() ? 1 << 30 : it->second;
        }
        benchmark::DoNotOptimize(levelOf.data());
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_FlatBoxesCullAndLevel64x64)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- picking

// Rays from above the middle of a 256-sample map to points spread over it.
std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> pickRays(float side) {
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> rays;
    unsigned seed = 7;
    // A fixed-seed linear congruential generator, so both picking benchmarks trace the same 256
    // rays every run. The top 24 bits of the state, times 2^-24, give a value in [0, 1).
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    // The eye sits above the middle, 900 up and 20% of the side before the near edge.
    // pickRays(1024) matches hills(256, ...), since 256 samples at 4 units each span 1024.
    D3DXVECTOR3 const eye(0.5f * side, 900, -0.2f * side);
    for (int i = 0; i < 256; ++i) {
        D3DXVECTOR3 const target(next() * side, 0, next() * side);
        D3DXVECTOR3 direction = target - eye;
        D3DXVec3Normalize(&direction, &direction);
        rays.emplace_back(eye, direction);
    }
    return rays;
}

void BM_TerrainPick256(benchmark::State & state) {
    Device device;
    if (!device.context()) return state.SkipWithError("no device");
    CCamera camera;
    CTerrain terrain(*device.context(), camera, hills(256, 16));
    auto const rays = pickRays(1024);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        // A pick counts as a hit when its returned position has a non-zero y.
        for (auto const & ray : rays) hits += CTerrainPicker::pick(terrain, ray.first, ray.second).position.y != 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * std::int64_t(rays.size()));
}
BENCHMARK(BM_TerrainPick256)->Unit(benchmark::kMillisecond);

// Baseline: every ray against both triangles of every cell of the same grid.
void BM_BruteForcePick256(benchmark::State & state) {
    Device device;
    if (!device.context()) return state.SkipWithError("no device");
    CCamera camera;
    CTerrain terrain(*device.context(), camera, hills(256, 16));
    // The grid comes from the built terrain, so its heights and scale match what the picker works
    // on.
    CHeightMap const & map = terrain.getHeightMap();
    unsigned const w = map.width();
    unsigned const h = map.height();
    std::vector<D3DXVECTOR3> points(std::size_t(w) * h);
    // Cell sizes. Sample (c, r) sits at the centre of its cell, for example x = (c + 0.5) * sx.
    float const sx = map.size().x / float(w);
    float const sz = map.size().z / float(h);
    for (unsigned r = 0; r < h; ++r)
        for (unsigned c = 0; c < w; ++c)
            points[c + r * w] = D3DXVECTOR3((c + 0.5f) * sx, map.getHeightRaw(c, r) * map.getHeightScale(),
                                            (r + 0.5f) * sz);
    auto const rays = pickRays(1024);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (auto const & ray : rays) {
            // 1e30 stands for no hit. A ray counts only if some triangle brought nearest below it.
            float nearest = 1e30f;
            // Each cell is a quad of four neighbouring samples, so the loops stop one short of the
            // last row and column.
            for (unsigned r = 0; r + 1 < h; ++r) {
                for (unsigned c = 0; c + 1 < w; ++c) {
                    D3DXVECTOR3 const & a = points[c + r * w];
                    D3DXVECTOR3 const & b = points[c + 1 + r * w];
                    D3DXVECTOR3 const & d = points[c + (r + 1) * w];
                    D3DXVECTOR3 const & e = points[c + 1 + (r + 1) * w];
                    float u, v, distance;
                    // The quad is split along the b-d diagonal into triangles a, d, b and b, d, e,
                    // and only the nearest distance is kept.
                    if (D3DXIntersectTri(&a, &d, &b, &ray.first, &ray.second, &u, &v, &distance) && distance < nearest)
                        nearest = distance;
                    if (D3DXIntersectTri(&b, &d, &e, &ray.first, &ray.second, &u, &v, &distance) && distance < nearest)
                        nearest = distance;
                }
            }
            hits += nearest < 1e30f;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * std::int64_t(rays.size()));
}
BENCHMARK(BM_BruteForcePick256)->Unit(benchmark::kMillisecond);

}  // namespace
