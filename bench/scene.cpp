// Scene renderers per frame on the reference device with the frame log off:
// 8,000 billboards queued and drawn, 1,000 particles written and drawn, each
// beside the cost of only filling the same vertices into a plain array.
#include <benchmark/benchmark.h>

#include "engine/device/LostResetContext.h"
#include "engine/device/VertexFormats.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/VFSBundle.h"
#include "engine/scene/BaseVBParticles.h"
#include "engine/scene/Billboarder.h"

#include "platform/testing.h"
#include "support/headless_device.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace t = platform::testing::d3d9;

// Counts per frame. Items processed are billboards or particles, so each renderer and its array
// baseline report rates in the same unit.
int const kBillboards = 8000;
int const kTextures = 8;
int const kParticles = 1000;

// One effect text is written under every .fx name the renderers and the effect cache ask for. It
// declares matrix, texture and z-test parameters and a technique with a drawing pass and a
// restoring pass.
char const kEffect[] = R"fx(
float4x4 mWorldViewProj;
texture tBase;
texture texBase;
bool zTest = false;
technique T { pass Draw { ZEnable = <zTest>; } pass Restore { ZEnable = true; } }
)fx";

// A device, the caches over a scratch directory and the files the
// renderers ask for; everything goes at the end of the benchmark.
class Scene {
public:
    // The working directory is saved so the destructor can return to it after the constructor
    // moves into the scratch directory.
    Scene() : mPrevious(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "scene_bench_XXXXXX").string();
        // mkdtemp fills in the XXXXXX suffix in place. If it fails, the constructor stops with no
        // context, so ready() is false and the benchmark skips.
        if (!mkdtemp(&pattern[0])) return;
        mDirectory = pattern;
        // Moving into the scratch directory lets the relative fx/ and tex/ paths, here and in the
        // cache inits, land inside it.
        std::filesystem::current_path(mDirectory);
        mDevice = headlessDevice();
        if (!mDevice) return;
        std::filesystem::create_directories("fx");
        std::filesystem::create_directories("tex");
        for (char const * name : {"fx/Billboard.fx", "fx/particles.fx", "fx/error.fx"})
            std::ofstream(name) << kEffect;
        IDirect3DTexture9 * texture = nullptr;
        // One 4 x 4 managed texture is saved under every texture name, t0.dds to t7.dds plus
        // default_texture.dds, and then released.
        mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        for (int i = 0; i < kTextures; ++i)
            D3DXSaveTextureToFileA(("tex/t" + std::to_string(i) + ".dds").c_str(), D3DXIFF_DDS, texture, nullptr);
        D3DXSaveTextureToFileA("tex/default_texture.dds", D3DXIFF_DDS, texture, nullptr);
        texture->Release();
        // The caches are initialised before the lost/reset context is made. The context is the
        // last step, so a non-null context means every step before it ran.
        CResourcePreload::init(false);
        CVFSBundle::init("");
        CTextureBundle::init(*mDevice, "tex/", "");
        CEffectBundle::init(*mDevice, "fx/");
        context.reset(new CLostResetContext(*mDevice));
        // A 90-degree field of view, square aspect and depth range 1 to 1000, with the camera then
        // moved to (0, 50, -100).
        camera.setProjectionParams(D3DX_PI / 2, 1.0f, 1.0f, 1000.0f);
        D3DXMATRIX at;
        D3DXMatrixTranslation(&at, 0, 50, -100);
        camera.setCameraMatrix(at);
        // The scene opens once here and closes in the destructor, so every frame of a benchmark,
        // counted or timed, draws inside one BeginScene/EndScene pair.
        mDevice->BeginScene();
    }
    ~Scene() {
        if (mDevice) mDevice->EndScene();
        // The context goes first. Then both cache singletons are deleted and unset, so none of one
        // benchmark's caches outlives its Scene.
        context.reset();
        destroy<CTextureBundle>();
        destroy<CEffectBundle>();
        std::error_code ignored;
        // The error_code overloads keep the destructor from throwing, and the directory is left
        // before it is removed.
        std::filesystem::current_path(mPrevious, ignored);
        if (!mDirectory.empty()) std::filesystem::remove_all(mDirectory, ignored);
    }

    bool ready() const { return context != nullptr; }

    // Draw calls of one frame, counted with the log on.
    template <class Frame>
    static size_t drawCallsOf(Frame frame) {
        // Runs one frame with the frame log on and returns its draw count. The log is cleared
        // first so only this frame counts, read while still logging, and cleared again after the
        // scope so no entries remain for the timed loop.
        size_t draws = 0;
        {
            t::ScopedFrameLog log;
            t::clearFrameLog();
            frame();
            draws = t::currentFrame().draws().size();
        }
        t::clearFrameLog();
        return draws;
    }

    std::unique_ptr<CLostResetContext> context;
    CCamera camera;

private:
    template <class X>
    static void destroy() {
        // Deletes the instance held by CSingleton<X> and nulls the pointer, leaving the singleton
        // unset.
        delete CSingleton<X>::mSingleInstance;
        CSingleton<X>::mSingleInstance = nullptr;
    }

    std::filesystem::path mPrevious;
    std::filesystem::path mDirectory;
    IDirect3DDevice9 * mDevice = nullptr;
};

// Spreads indices over a grid of unit steps. For example, i = 1234 gives (34, 2, 1), and the 8,000
// billboards fill x 0 to 99, y 0 to 9 and z 0 to 7.
D3DXVECTOR3 positionOf(int i) { return D3DXVECTOR3(float(i % 100), float(i / 100 % 10), float(i / 1000)); }

void BM_Billboards(benchmark::State & state) {
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("no device");
        return;
    }
    float interpolation = 0.5f;
    CBillboarder board(*scene.context, scene.camera, interpolation);
    std::vector<CResourceId> textures;
    // These are bare names, resolved against the tex/ directory the texture cache was given, where
    // the Scene wrote t0.dds to t7.dds.
    for (int i = 0; i < kTextures; ++i) textures.emplace_back("t" + std::to_string(i) + ".dds");
    // One frame: begin, queue 8,000 billboards with texture i % 8 and the last flag alternating,
    // then render. The same lambda is counted once and then timed.
    auto frame = [&] {
        board.beginBillboards();
        for (int i = 0; i < kBillboards; ++i)
            board.putWorldBill(textures[i % kTextures], 0xffffffffu, positionOf(i), 1.0f, 2.0f, false, i % 2 == 0);
        board.renderBillboards();
    };
    // The draw count comes from one untimed frame with the log on, taken before the timed loop
    // runs with it off.
    state.counters["draw_calls"] = static_cast<double>(Scene::drawCallsOf(frame));
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_Billboards)->Unit(benchmark::kMicrosecond);

// The same 32,000 camera-facing corners written into a plain array.
void BM_BillboardVerticesIntoArray(benchmark::State & state) {
    CCamera camera;
    // Four vertices per billboard, allocated once outside the timed loop so only the writes are
    // measured.
    std::vector<SVertexXyzDiffuseTex1> vertices(4 * kBillboards);
    D3DXMATRIX const & r = camera.getCameraMatrix();
    // The first two rows of the camera matrix give the right and up axes the corners are spread
    // along.
    D3DXVECTOR3 const right(r._11, r._12, r._13), up(r._21, r._22, r._23);
    for (auto _ : state) {
        SVertexXyzDiffuseTex1 * out = vertices.data();
        for (int i = 0; i < kBillboards; ++i) {
            D3DXVECTOR3 const c = positionOf(i), x = 0.5f * right, y = 1.0f * up;
            // The corners run top-left, top-right, bottom-right, bottom-left, matching the u and v
            // tables: (0, 0), (1, 0), (1, 1), (0, 1).
            D3DXVECTOR3 const corners[4] = {c - x + y, c + x + y, c + x - y, c - x - y};
            static float const u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k)
                *out++ = SVertexXyzDiffuseTex1{corners[k].x, corners[k].y, corners[k].z, 0xffffffffu, u[k], v[k]};
        }
        // DoNotOptimize and ClobberMemory keep the compiler from dropping the vertex writes as
        // unused.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_BillboardVerticesIntoArray)->Unit(benchmark::kMicrosecond);

// A particle system as games write them: corners into the dynamic buffer, then one draw.
class Fountain : public CBaseVBParticles {
public:
    Fountain(CLostResetContext & context, CCamera const & camera, float const & value)
        : CBaseVBParticles(context, CResourceId("t0.dds"), CResourceId("particles.fx"), camera, value, 0) {}

    void frame(int count) {
        SVertexXyzDiffuseTex1 * out = nullptr;
        // The lock covers 4 vertices per particle, that is 4 * count * mStride bytes, with
        // D3DLOCK_DISCARD. If the lock fails, the frame returns without drawing.
        if (FAILED(mVertexBuffer->Lock(0, 4 * count * mStride, reinterpret_cast<void **>(&out), D3DLOCK_DISCARD)))
            return;
        writeParticles(out, count);
        // The buffer is unlocked before renderContent draws from it.
        mVertexBuffer->Unlock();
        renderContent(count);
    }

    // Static, so the array baseline writes exactly the same vertices without a device. Each
    // particle is a unit quad at positionOf(i), with corners bottom-left, top-right, bottom-right,
    // top-left and uv matching each corner.
    static void writeParticles(SVertexXyzDiffuseTex1 * out, int count) {
        for (int i = 0; i < count; ++i) {
            D3DXVECTOR3 const c = positionOf(i);
            *out++ = SVertexXyzDiffuseTex1{c.x, c.y, c.z, 0xffffffffu, 0, 0};
            *out++ = SVertexXyzDiffuseTex1{c.x + 1, c.y + 1, c.z, 0xffffffffu, 1, 1};
            *out++ = SVertexXyzDiffuseTex1{c.x + 1, c.y, c.z, 0xffffffffu, 1, 0};
            *out++ = SVertexXyzDiffuseTex1{c.x, c.y + 1, c.z, 0xffffffffu, 0, 1};
        }
    }
};

void BM_Particles(benchmark::State & state) {
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("no device");
        return;
    }
    float value = 0;
    Fountain fountain(*scene.context, scene.camera, value);
    state.counters["draw_calls"] = static_cast<double>(Scene::drawCallsOf([&] { fountain.frame(kParticles); }));
    for (auto _ : state) fountain.frame(kParticles);
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMicrosecond);

void BM_ParticleVerticesIntoArray(benchmark::State & state) {
    // Sized at 4 vertices per particle, the same amount Fountain::frame locks.
    std::vector<SVertexXyzDiffuseTex1> vertices(4 * kParticles);
    for (auto _ : state) {
        Fountain::writeParticles(vertices.data(), kParticles);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleVerticesIntoArray)->Unit(benchmark::kMicrosecond);

}  // namespace
