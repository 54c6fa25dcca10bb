// What a frame costs on the reference device: an empty frame step of the
// framework, and a frame of 1,000 draws with the frame log off, on, and on
// the way it used to be kept: every frame of the last 256 whatever its size,
// each draw with a copy of every render state, frames in a vector erased from
// the front. The file also builds against the older log, which has no budget.
#include <benchmark/benchmark.h>

#include "engine/app/D3DApplication.h"
#include "support/headless_device.h"

#include <d3d9.h>
#include <windows.h>
#include "platform/testing.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class EmptyGame : public CD3DApplication {
public:
    using CD3DApplication::Render3DEnvironment;
    long rendered = 0;
    ~EmptyGame() override {
        if (hWnd) SendMessage(hWnd, WM_CLOSE, 0, 0);
    }

protected:
    HRESULT Render() override {
        ++rendered;
        return S_OK;
    }
};

void BM_EmptyFrameStep(benchmark::State & state) {
    platform::resources::addIcon(101);
    platform::resources::addMenu(141, {{"&File", 0, 0, {{"E&xit", 40001, 0, {}}}}});
    platform::testing::d3d9::setFrameLogEnabled(false);
    EmptyGame game;
    if (FAILED(game.Create(GetModuleHandleA(nullptr)))) {
        state.SkipWithError("the game could not start");
        return;
    }
    for (auto _ : state) {
        if (FAILED(game.Render3DEnvironment())) {
            state.SkipWithError("frame step failed");
            break;
        }
    }
    // A step that finds no elapsed time renders nothing; count only frames.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(game.rendered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFrameStep)->Unit(benchmark::kMicrosecond);

struct Vertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int kDraws = 1000;
constexpr size_t kRenderStates = 210;
constexpr size_t kOldKeptFrames = 256;

enum class Log { Off, On, OnOldStyle };

// A scene of textured quads: per draw a world transform, a texture and a
// blend state, then an indexed draw of two triangles.
class Scene {
public:
    Scene() : device_(headlessDevice(640, 480)) {
        if (!device_) return;
        device_->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vertices_, nullptr);
        device_->CreateIndexBuffer(6 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices_,
                                   nullptr);
        Vertex quad[4] = {{0, 0, 0.5f, 0xFFFFFFFF, 0, 1}, {0, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                          {1, 0, 0.5f, 0xFFFFFFFF, 1, 1}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0}};
        WORD const order[6] = {0, 1, 2, 2, 1, 3};
        void * data = nullptr;
        vertices_->Lock(0, 0, &data, 0);
        std::memcpy(data, quad, sizeof(quad));
        vertices_->Unlock();
        indices_->Lock(0, 0, &data, 0);
        std::memcpy(data, order, sizeof(order));
        indices_->Unlock();
        for (auto & texture : textures_)
            device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    }

    ~Scene() {
        if (!device_) return;
        device_->SetTexture(0, nullptr);
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetIndices(nullptr);
        for (auto * texture : textures_)
            if (texture) texture->Release();
        if (indices_) indices_->Release();
        if (vertices_) vertices_->Release();
    }

    bool ready() const { return device_ && vertices_ && indices_ && textures_[3]; }

    bool frame(Log log) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        device_->SetFVF(kFvf);
        device_->SetStreamSource(0, vertices_, 0, sizeof(Vertex));
        device_->SetIndices(indices_);
        D3DMATRIX world{};
        world._11 = world._22 = world._33 = world._44 = 1.0f;
        bool ok = true;
        for (int i = 0; i < kDraws; ++i) {
            world._41 = static_cast<float>(i % 40);
            world._42 = static_cast<float>(i / 40);
            device_->SetTransform(D3DTS_WORLD, &world);
            device_->SetTexture(0, textures_[i % 4]);
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, i % 2);
            renderStates_[D3DRS_ALPHABLENDENABLE] = i % 2;
            ok &= SUCCEEDED(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
            if (log == Log::OnOldStyle) oldFrame_.emplace_back(renderStates_, renderStates_ + kRenderStates);
        }
        device_->EndScene();
        ok &= SUCCEEDED(device_->Present(nullptr, nullptr, nullptr, nullptr));
        if (log == Log::OnOldStyle) {
            oldFrames_.push_back(std::move(oldFrame_));
            oldFrame_.clear();
            if (oldFrames_.size() > kOldKeptFrames) oldFrames_.erase(oldFrames_.begin());
        }
        return ok;
    }

private:
    IDirect3DDevice9 * device_;
    IDirect3DVertexBuffer9 * vertices_ = nullptr;
    IDirect3DIndexBuffer9 * indices_ = nullptr;
    IDirect3DTexture9 * textures_[4] = {};
    DWORD renderStates_[kRenderStates] = {};
    std::vector<std::vector<DWORD>> oldFrame_;
    std::vector<std::vector<std::vector<DWORD>>> oldFrames_;
};

// The most memory the process has held, in MiB.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void BM_ThousandDrawFrame(benchmark::State & state, Log log) {
    namespace t = platform::testing::d3d9;
    {
        Scene scene;
        t::setFrameLogEnabled(log != Log::Off);
#ifdef PLATFORM_TESTING_D3D9_OPS
        if (log == Log::OnOldStyle) t::setFrameLogBudget(~size_t(0));
#endif
        if (!scene.ready()) {
            state.SkipWithError("the scene could not be made");
        } else {
            // Timed once the log holds as many frames as it keeps.
            for (size_t i = 0; i < kOldKeptFrames + 16; ++i) scene.frame(log);
            for (auto _ : state) {
                if (!scene.frame(log)) {
                    state.SkipWithError("a draw failed");
                    break;
                }
            }
            state.counters["draws"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDraws,
                                                         benchmark::Counter::kIsRate);
            // Mostly what the kept frames hold: run one variant per process for a clean figure.
            state.counters["peakMiB"] = peakResidentMiB();
        }
    }
    t::clearFrameLog();
    t::setFrameLogEnabled(false);
#ifdef PLATFORM_TESTING_D3D9_OPS
    t::setFrameLogBudget(t::kDefaultFrameLogBudget);
#endif
}
BENCHMARK_CAPTURE(BM_ThousandDrawFrame, log_off, Log::Off)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ThousandDrawFrame, log_on, Log::On)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ThousandDrawFrame, log_on_old_style, Log::OnOldStyle)->Unit(benchmark::kMicrosecond);

}  // namespace
