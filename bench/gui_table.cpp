// CPU time per frame of a scrolled table: 200 rows of 5 image cells in a
// grid with a vertical scroll bar, scrolled a few pixels and drawn each
// frame through the render context on the reference device (its frame log
// off). The argument is how many textures the columns use (1: one shared
// texture, 5: one per column). Draw calls are read from one logged frame.
#include <benchmark/benchmark.h>

#include "gui_scene.h"

#include "engine/gui/widgets/GridWindow.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/gui/widgets/ScrollBar.h"
#include "engine/gui/widgets/TableWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace {

int const kRows = 200;
int const kColumns = 5;
gui::Point const kCell(48, 16);

std::vector<std::string> columnTextures() {
    std::vector<std::string> names;
    for (int i = 0; i < kColumns; ++i) names.push_back("c" + std::to_string(i) + ".dds");
    return names;
}

// The interface with the grid filled with its cells.
class TableScene {
public:
    explicit TableScene(int textures) : scene(columnTextures()) {
        gui::SGridWindowParams grid;
        grid.rect = gui::Rect(100, 100, kColumns * kCell.x, 320);
        grid.verticalBar.enabled = true;
        grid.verticalBar.rect = gui::Rect(100 + kColumns * kCell.x, 100, 16, 320);
        grid.verticalBar.slider = gui::ImageDesc(gui::Rect(0, 0, 16, 16), "c0.dds");
        window = std::make_unique<gui::GridWindow>(scene.dc.get(), scene.dc.get(), grid, gui::Point(0, kCell.y));
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                std::string const texture = "c" + std::to_string(textures == 1 ? 0 : col) + ".dds";
                window->setElement(new gui::ImageRectangle(nullptr, gui::Rect(gui::Point(), kCell),
                                                           gui::Image::fromFile(texture, *scene.rc), true),
                                   row, col);
            }
    }

    ~TableScene() { window.reset(); }

    // Scrolls by a few pixels (wrapping at the end) and draws a frame.
    void frame() {
        gui::ScrollBar & bar = *window->verticalScrollBar();
        float const next = bar.rawValue() + 7;
        bar.setValue(next < bar.getSize() ? next : 0.0f);
        scene.drawFrame();
    }

    size_t drawCalls() {
        return GuiBenchScene::drawCalls([this] { frame(); });
    }

private:
    GuiBenchScene scene;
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
