/*
 * Binds the grid parameters to Lua and puts a TableWindow together with optional scroll bars, all
 * owned as children. Each draw resizes the bars to the part of the table that is hidden, then
 * scrolls the table to the bars' values before drawing the children, so a value changed by scroll
 * shows on the next frame. Element calls pass straight to the table. fitRect keeps a bounding
 * rectangle of the corners it is given in the protected fitted.
 */
#include "engine/gui/widgets/GridWindow.h"

#include "engine/gui/widgets/TableWindow.h"
#include "engine/lua/LuaHeaders.h"

#include <algorithm>

namespace gui {

void SGridWindowParams::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<SGridWindowParams>("GridWindow")
            .def(constructor<>())
            .def_readwrite("horizontalBar", &SGridWindowParams::horizontalBar)
            .def_readwrite("verticalBar", &SGridWindowParams::verticalBar)
            .def_readwrite("rect", &SGridWindowParams::rect)
    ];
}

GridWindow::GridWindow(Window * parent, DataContext * dc, SGridWindowParams & params, Point steps)
    : Window(parent, true), fitted(-1, -1, 0, 0) {
    // Without a parent, the grid's rectangle is not set here.
    if (parent) setGlobalRect(parent->rect());
    table = std::make_unique<TableWindow>(this, dc, params.rect);
    if (params.horizontalBar.enabled) {
        horizontalBar = std::make_unique<ScrollBar>(this, dc, params.horizontalBar);
        // A bar exists only when its params are enabled; everywhere else a null bar is skipped.
        horizontalBar->setStep(static_cast<float>(steps.x));
    }
    if (params.verticalBar.enabled) {
        verticalBar = std::make_unique<ScrollBar>(this, dc, params.verticalBar);
        verticalBar->setStep(static_cast<float>(steps.y));
    }
}

GridWindow::~GridWindow() = default;

void GridWindow::draw(RenderContext & rc) {
    Point const grid = table->gridSize();
    // The bar's size is the content hidden beyond the table, for example a grid 500 high in a
    // table 200 high gives 300; a smaller grid passes a negative size.
    if (verticalBar) verticalBar->setSize(static_cast<float>(grid.y - table->rect().h));
    if (horizontalBar) horizontalBar->setSize(static_cast<float>(grid.x - table->rect().w));
    // An axis without a bar scrolls to 0.
    table->scroll(horizontalBar ? horizontalBar->getValue() : 0.0f, verticalBar ? verticalBar->getValue() : 0.0f);
    Window::draw(rc);
}

bool GridWindow::mouseHits(Point const & point) const {
    if (!visible()) return false;
    return table->mouseHits(point) || (verticalBar && verticalBar->mouseHits(point)) ||
           (horizontalBar && horizontalBar->mouseHits(point));
}

std::unique_ptr<Window> GridWindow::setElement(Window * w, int row, int col) { return table->setElement(w, row, col); }

std::unique_ptr<Window> GridWindow::addElement(Window * w, int row) { return table->addElement(w, row); }

int GridWindow::getRowCount() { return table->getRowCount(); }

// The row is ignored, and -1 is passed on.
int GridWindow::getColCount(int) { return table->getColCount(-1); }

void GridWindow::clearElements() {
    table->clearElements();
    // Resetting the values makes a refilled table start at the top-left on the next draw.
    if (horizontalBar) horizontalBar->setValue(0);
    if (verticalBar) verticalBar->setValue(0);
}

Rect const & GridWindow::gridRect() const { return table->rect(); }

void GridWindow::scroll(int dx, int dy) {
    // Adds to rawValue, so repeated calls add up.
    if (horizontalBar) horizontalBar->setValue(horizontalBar->rawValue() + static_cast<float>(dx));
    if (verticalBar) verticalBar->setValue(verticalBar->rawValue() + static_cast<float>(dy));
}

int GridWindow::getElementRelPosY(Window * w) { return table ? table->getElementRelPosY(w) : 0; }

void GridWindow::fitRect(Rect const & r) {
    // The top-left and bottom-right corners go through the same growth step.
    for (Point const corner : {Point(r.x, r.y), Point(r.x + r.w, r.y + r.h)}) {
        // A corner at (0, 0) counts as unset, so Rect(0, 0, 10, 10) only adds (10, 10).
        if (corner == Point()) continue;
        // The first usable corner turns the empty marker into a zero-size rectangle at that
        // corner.
        if (fitted.x == -1) {
            fitted = Rect(corner, Point());
            continue;
        }
        // Example: fitted (10, 10, 0, 0) and corner (30, 5) give left 10, top 5, right 30, bottom
        // 10, so the result is (10, 5, 20, 5).
        int const left = std::min(fitted.x, corner.x);
        int const top = std::min(fitted.y, corner.y);
        int const right = std::max(fitted.right(), corner.x);
        int const bottom = std::max(fitted.bottom(), corner.y);
        fitted = Rect(left, top, right - left, bottom - top);
    }
}

}  // namespace gui
