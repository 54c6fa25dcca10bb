// CPU time per frame of a scrolled table: 200 rows of 5 image cells in a
// grid with a vertical scroll bar, scrolled a few pixels and drawn each
// frame through the render context on the reference device (its frame log
// off). The argument is how many textures the columns use (1: one shared
// texture, 5: one per column). Draw calls are read from one logged frame.
#include <benchmark/benchmark.h>

#include "engine/gui/DataContext.h"
#include "engine/gui/GridWindow.h"
#include "engine/gui/ImageRectangle.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/TableWindow.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/VFSBundle.h"
#include "support/headless_device.h"
#include "support/temp_dir.h"

#include <d3dx9.h>
#include "platform/testing.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace t = platform::testing::d3d9;

int const kRows = 200;
int const kColumns = 5;
gui::Point const kCell(48, 16);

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

// The caches over a scratch directory, a render context, a data context and
// the grid filled with its cells.
class TableScene {
public:
    explicit TableScene(int textures) : device(*headlessDevice(1024, 768)) {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        for (char const * name : {"fx/image.fx", "fx/color.fx", "fx/error.fx"}) dir.write(name, kEffect);
        std::filesystem::create_directories("tex");
        for (int i = 0; i < kColumns; ++i) writeTexture("tex/c" + std::to_string(i) + ".dds");
        writeTexture("tex/default_texture.dds");
        CResourcePreload::init(false);
        CVFSBundle::init("");
        CTextureBundle::init(device, "tex/", "");
        CEffectBundle::init(device, "fx/");

        gui::RenderContext::InitParams params;
        params.imageRectEffect = "image.fx";
        params.colorRectEffect = "color.fx";
        params.viewport = gui::Rect(0, 0, 1024, 768);
        params.imageRectVerts = 6000;
        rc = std::make_unique<gui::RenderContext>(device, params);
        rc->init();
        dc = std::make_unique<gui::DataContext>(params.viewport, *rc);

        gui::SGridWindowParams grid;
        grid.rect = gui::Rect(100, 100, kColumns * kCell.x, 320);
        grid.verticalBar.enabled = true;
        grid.verticalBar.rect = gui::Rect(100 + kColumns * kCell.x, 100, 16, 320);
        grid.verticalBar.slider = gui::ImageDesc(gui::Rect(0, 0, 16, 16), "c0.dds");
        window = std::make_unique<gui::GridWindow>(dc.get(), dc.get(), grid, gui::Point(0, kCell.y));
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                std::string const texture = "c" + std::to_string(textures == 1 ? 0 : col) + ".dds";
                window->setElement(new gui::ImageRectangle(nullptr, gui::Rect(gui::Point(), kCell),
                                                           gui::Image::fromFile(texture, *rc), true),
                                   row, col);
            }
    }

    ~TableScene() {
        window.reset();
        dc.reset();
        rc.reset();
        delete CSingleton<CTextureBundle>::mSingleInstance;
        CSingleton<CTextureBundle>::mSingleInstance = nullptr;
        delete CSingleton<CEffectBundle>::mSingleInstance;
        CSingleton<CEffectBundle>::mSingleInstance = nullptr;
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }

    // Scrolls by a few pixels (wrapping at the end) and draws a frame.
    void frame() {
        gui::ScrollBar & bar = *window->verticalScrollBar();
        float const next = bar.rawValue() + 7;
        bar.setValue(next < bar.getSize() ? next : 0.0f);
        device.BeginScene();
        dc->draw();
        rc->flush();
        device.EndScene();
    }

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
        device.CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr);
        texture->Release();
    }

    TempDir dir;
    std::filesystem::path previous;
    IDirect3DDevice9 & device;
    std::unique_ptr<gui::RenderContext> rc;
    std::unique_ptr<gui::DataContext> dc;
    std::unique_ptr<gui::GridWindow> window;
};

void BM_GuiTableScrolledAndDrawn(benchmark::State & state) {
    TableScene scene(static_cast<int>(state.range(0)));
    scene.frame();  // the first frame sizes the bar
    size_t const draws = scene.drawCalls();
    for (auto _ : state) scene.frame();
    state.counters["cells"] = kRows * kColumns;
    state.counters["draw_calls"] = static_cast<double>(draws);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuiTableScrolledAndDrawn)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
