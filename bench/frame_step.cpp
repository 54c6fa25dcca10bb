// Frames per second of an empty frame step on the reference device, with
// the frame log off: what the framework itself costs each frame.
#include <benchmark/benchmark.h>

#include "engine/D3DApplication.h"

#include <windows.h>
#include "platform/testing.h"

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
    platform::testing::d3d9::setFrameLogEnabled(true);
}
BENCHMARK(BM_EmptyFrameStep)->Unit(benchmark::kMicrosecond);

}  // namespace
