// CPU time per frame of the interface renderer: 10,000 widgets queue an
// image each into the render context, which batches and flushes them on the
// reference device (its frame log off). Beside it, the same vertices
// filled into a plain array: the floor the batching is measured against;
// and the widgets drawn by hand on the same device, one draw per texture
// change: the floor of a frame that changes texture with every widget.
#include <benchmark/benchmark.h>

#include "gui_scene.h"

#include "engine/device/VertexFormats.h"

#include <memory>
#include <string>
#include <vector>

namespace {

int const kWidgets = 10000;
int const kTextures = 4;

// One image per widget.
class Tile : public gui::Window {
public:
    Tile(gui::Window * parent, gui::Rect const & r, gui::Image const & image_) : gui::Window(parent, true), image(image_) {
        setRect(r);
    }
    void draw(gui::RenderContext & rc) override {
        if (!visible()) return;
        rc.drawImageRect(rect(), gui::Color(1, 1, 1, 1), image, true);
    }

private:
    gui::Image image;
};

std::vector<std::string> tileTextures() {
    std::vector<std::string> names;
    for (int i = 0; i < kTextures; ++i) names.push_back("t" + std::to_string(i) + ".dds");
    return names;
}

// The interface holding the widgets.
class Interface {
public:
    // textureRun: consecutive widgets sharing a texture.
    explicit Interface(int textureRun) : scene(tileTextures()) {
        std::vector<gui::Image> images;
        for (std::string const & name : tileTextures()) images.push_back(gui::Image::fromFile(name, *scene.rc));
        for (int i = 0; i < kWidgets; ++i)
            tiles.push_back(std::make_unique<Tile>(scene.dc.get(), gui::Rect(i % 100 * 10, i / 100 * 7, 10, 7),
                                                   images[static_cast<size_t>(i / textureRun % kTextures)]));
    }

    ~Interface() {
        // Newest first: each leaves from the front of its parent's list.
        while (!tiles.empty()) tiles.pop_back();
    }

    void frame() { scene.drawFrame(); }
    size_t drawCalls() {
        return GuiBenchScene::drawCalls([this] { frame(); });
    }

private:
    GuiBenchScene scene;
    std::vector<std::unique_ptr<Tile>> tiles;
};

// Widgets queued and flushed per frame; the argument is how many
// consecutive widgets share a texture (1: every widget changes texture).
void BM_GuiWidgetsQueuedAndFlushed(benchmark::State & state) {
    Interface ui(static_cast<int>(state.range(0)));
    size_t const draws = ui.drawCalls();
    for (auto _ : state) ui.frame();
    state.counters["widgets"] = kWidgets;
    state.counters["draw_calls"] = static_cast<double>(draws);
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_GuiWidgetsQueuedAndFlushed)->Arg(2500)->Arg(1)->Unit(benchmark::kMillisecond);

// Each widget drawn straight on the device: its six vertices written into
// a discarded dynamic buffer, its texture set and one draw, with no effect.
void BM_GuiRawDrawPerTexture(benchmark::State & state) {
    GuiBenchScene scene(tileTextures());
    IDirect3DDevice9 & device = scene.d3dDevice();
    std::vector<IDirect3DTexture9 *> textures(kTextures, nullptr);
    for (IDirect3DTexture9 *& texture : textures)
        device.CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    IDirect3DVertexBuffer9 * buffer = nullptr;
    device.CreateVertexBuffer(6000 * sizeof(SVertexXyzDiffuseTex1), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                              SVertexXyzDiffuseTex1::FVF, D3DPOOL_DEFAULT, &buffer, nullptr);
    auto frame = [&] {
        device.BeginScene();
        for (int i = 0; i < kWidgets; ++i) {
            float const x = static_cast<float>(i % 100 * 10), y = static_cast<float>(i / 100 * 7);
            float const corners[6][4] = {{x, y, 0, 0},          {x + 10, y, 1, 0},     {x, y + 7, 0, 1},
                                         {x + 10, y, 1, 0},     {x + 10, y + 7, 1, 1}, {x, y + 7, 0, 1}};
            SVertexXyzDiffuseTex1 * out = nullptr;
            buffer->Lock(0, 6 * sizeof(SVertexXyzDiffuseTex1), reinterpret_cast<void **>(&out), D3DLOCK_DISCARD);
            for (auto const & c : corners) *out++ = SVertexXyzDiffuseTex1{c[0], c[1], 0.0f, 0xFFFFFFFFu, c[2], c[3]};
            buffer->Unlock();
            device.SetTexture(0, textures[static_cast<size_t>(i % kTextures)]);
            device.SetFVF(SVertexXyzDiffuseTex1::FVF);
            device.SetStreamSource(0, buffer, 0, sizeof(SVertexXyzDiffuseTex1));
            device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        }
        device.EndScene();
    };
    size_t const draws = GuiBenchScene::drawCalls(frame);
    for (auto _ : state) frame();
    device.SetStreamSource(0, nullptr, 0, 0);
    device.SetTexture(0, nullptr);
    buffer->Release();
    for (IDirect3DTexture9 * texture : textures) texture->Release();
    state.counters["widgets"] = kWidgets;
    state.counters["draw_calls"] = static_cast<double>(draws);
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_GuiRawDrawPerTexture)->Unit(benchmark::kMillisecond);

// The same 60,000 vertices written straight into an array each frame.
void BM_GuiPlainVertexFill(benchmark::State & state) {
    std::vector<SVertexXyzDiffuseTex1> vertices(static_cast<size_t>(kWidgets) * 6);
    for (auto _ : state) {
        SVertexXyzDiffuseTex1 * out = vertices.data();
        for (int i = 0; i < kWidgets; ++i) {
            float const x = static_cast<float>(i % 100 * 10), y = static_cast<float>(i / 100 * 7);
            float const corners[6][4] = {{x, y, 0, 0},          {x + 10, y, 1, 0},     {x, y + 7, 0, 1},
                                         {x + 10, y, 1, 0},     {x + 10, y + 7, 1, 1}, {x, y + 7, 0, 1}};
            for (auto const & c : corners) *out++ = SVertexXyzDiffuseTex1{c[0], c[1], 0.0f, 0xFFFFFFFFu, c[2], c[3]};
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["widgets"] = kWidgets;
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_GuiPlainVertexFill)->Unit(benchmark::kMillisecond);

}  // namespace
