// CPU time per frame of the interface renderer: 10,000 widgets queue an
// image each into the render context, which batches and flushes them on the
// reference device (its frame log off). Beside it, the same vertices
// filled into a plain array: the floor the batching is measured against.
#include <benchmark/benchmark.h>

#include "engine/VertexFormats.h"
#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/VFSBundle.h"

#include <d3dx9.h>
#include "platform/testing.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace t = platform::testing::d3d9;

int const kWidgets = 10000;
int const kTextures = 4;

char const * const kEffect = R"fx(
float4x4 mWorldViewProj;
texture tTex1;
bool bAlphaBlend = false;
technique Interface
{
    pass Draw { AlphaBlendEnable = <bAlphaBlend>; Texture[0] = <tTex1>; }
    pass Restore { AlphaBlendEnable = false; }
}
)fx";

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

// A device with the texture and effect caches over a scratch directory, a
// render context and a data context holding the widgets.
class Interface {
public:
    // textureRun: consecutive widgets sharing a texture.
    explicit Interface(int textureRun) {
        std::string pattern = (std::filesystem::temp_directory_path() / "gui_bench_XXXXXX").string();
        if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        std::filesystem::create_directories("fx");
        std::filesystem::create_directories("tex");
        std::ofstream("fx/image.fx") << kEffect;
        std::ofstream("fx/error.fx") << kEffect;

        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 1024;
        pp.BackBufferHeight = 768;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        HWND const window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
        pp.hDeviceWindow = window;
        if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
            throw std::runtime_error("no device");
        for (int i = 0; i < kTextures; ++i) writeTexture("tex/t" + std::to_string(i) + ".dds");
        writeTexture("tex/default_texture.dds");

        CResourcePreload::init(false);
        CVFSBundle::init("");
        CTextureBundle::init(*device, "tex/", "");
        CEffectBundle::init(*device, "fx/");

        gui::RenderContext::InitParams params;
        params.imageRectEffect = "image.fx";
        params.viewport = gui::Rect(0, 0, 1024, 768);
        params.imageRectVerts = 6000;
        rc = std::make_unique<gui::RenderContext>(*device, params);
        rc->init();
        dc = std::make_unique<gui::DataContext>(params.viewport, *rc);
        std::vector<gui::Image> images;
        for (int i = 0; i < kTextures; ++i)
            images.push_back(gui::Image::fromFile("t" + std::to_string(i) + ".dds", *rc));
        for (int i = 0; i < kWidgets; ++i)
            tiles.push_back(std::make_unique<Tile>(dc.get(), gui::Rect(i % 100 * 10, i / 100 * 7, 10, 7),
                                                   images[static_cast<size_t>(i / textureRun % kTextures)]));
    }

    ~Interface() {
        // Newest first: each leaves from the front of its parent's list.
        while (!tiles.empty()) tiles.pop_back();
        dc.reset();
        rc.reset();
        delete CSingleton<CTextureBundle>::mSingleInstance;
        CSingleton<CTextureBundle>::mSingleInstance = nullptr;
        delete CSingleton<CEffectBundle>::mSingleInstance;
        CSingleton<CEffectBundle>::mSingleInstance = nullptr;
        if (device) device->Release();
        if (d3d) d3d->Release();
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    void frame() {
        device->BeginScene();
        dc->draw();
        rc->flush();
        device->EndScene();
    }

    // Draw calls of one frame, read from the frame log (off while timing).
    size_t drawCalls() {
        t::ScopedFrameLog log;
        t::clearFrameLog();
        frame();
        size_t const calls = t::currentFrame().count(t::Op::DrawPrimitive);
        t::clearFrameLog();
        return calls;
    }

private:
    void writeTexture(std::string const & path) {
        IDirect3DTexture9 * texture = nullptr;
        device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr);
        texture->Release();
    }

    std::filesystem::path dir;
    std::filesystem::path previous;
    IDirect3D9 * d3d = nullptr;
    IDirect3DDevice9 * device = nullptr;
    std::unique_ptr<gui::RenderContext> rc;
    std::unique_ptr<gui::DataContext> dc;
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
