/*
 * Lays out owned child windows on a page of fixed cells and pages through them. Each element has
 * an index; index - first selects its cell in positions, and place shows it there or hides it.
 * Adding an element places it at once, and every scroll moves first by one row or column step and
 * places all elements again. draw draws only the elements whose indices lie on the page.
 */
#include "engine/gui/widgets/ScrollWindow.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ScrollButtons.h"
#include "engine/lua/LuaHeaders.h"

#include <luabind/dependency_policy.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace gui {

void SScrollWindowParams::bind(lua_State * L) {
    using namespace luabind;
    using ui::UICTristateButton;
    module(L, "ui")[
        class_<SScrollWindowParams>("ScrollWindowParams")
            .def(constructor<>())
            .def_readwrite("rect", &SScrollWindowParams::rect)
            .def_readwrite("rowCount", &SScrollWindowParams::rowCount)
            .def_readwrite("colCount", &SScrollWindowParams::colCount)
            .EMBEDDED_PROPERTY(SScrollWindowParams, UICTristateButton, leftBtn)
            .EMBEDDED_PROPERTY(SScrollWindowParams, UICTristateButton, rightBtn)
            .def_readwrite("posArray", &SScrollWindowParams::posArray)
    ];
}

ScrollWindow::ScrollWindow(Window * parent, DataContext * dc, SScrollWindowParams & params, bool stepByRowCount_)
    : Window(parent, true),
      dataContext(dc),
      rowCount(params.rowCount),
      colCount(params.colCount),
      first(0),
      stepByRowCount(stepByRowCount_) {
    setRect(params.rect);
    // Both handlers go through doScroll, so subclasses overriding it see button clicks too.
    leftButton = makeScrollButton(this, *dc, *params.leftBtn, [this](int b) { onScrollLeftPressed(b); });
    rightButton = makeScrollButton(this, *dc, *params.rightBtn, [this](int b) { onScrollRightPressed(b); });
    // A posArray that is not a table leaves no cells, and every element is then kept hidden.
    if (luabind::type(params.posArray) == LUA_TTABLE)
        for (luabind::iterator it(params.posArray), end; it != end; ++it) {
            try {
                positions.push_back(luabind::object_cast<Rect>(*it));
            } catch (luabind::cast_failed const &) {
                throw std::invalid_argument("scroll window: a posArray entry is not a gui.Rect");
            }
        }
}

// Deleting the elements in the body happens while the buttons still exist.
ScrollWindow::~ScrollWindow() { ScrollWindow::clearElements(); }

Window * ScrollWindow::element(int index) const {
    // A negative or too large index gives null rather than reading past the vector.
    return index >= 0 && index < elementCount() ? elements[static_cast<size_t>(index)] : nullptr;
}

bool ScrollWindow::contains(Window * w) const { return std::find(elements.begin(), elements.end(), w) != elements.end(); }

bool ScrollWindow::cellOf(int index, Rect & cell) const {
    if (!onPage(index)) return false;
    size_t const slot = static_cast<size_t>(index - first);
    // A page with more slots than cells given leaves the extra slots without a rectangle.
    if (slot >= positions.size()) return false;
    cell = positions[slot];
    return true;
}

void ScrollWindow::showInCell(Window * w, int index) const {
    Rect cell;
    if (cellOf(index, cell)) {
        w->setGlobalRect(cell);
        w->setVisible(true);
    } else {
        w->setVisible(false);
    }
}

void ScrollWindow::placeElements() {
    for (int i = 0; i < elementCount(); ++i) place(i);
}

int ScrollWindow::addElement(Window * w) {
    // The index is taken before adopt, which appends the window to elements, so it is the new
    // element's slot for place.
    int const index = elementCount();
    mElementsOwner.adopt(std::unique_ptr<Window>(w));
    place(index);
    return index;
}

void ScrollWindow::clearElements() { mElementsOwner.clear(); }

void ScrollWindow::doScroll(bool back) {
    // Example: 2 rows, 3 columns (page 6), 10 elements, stepping by rows: first goes 0, 2, 4, then
    // stops, since 4 + 6 >= 10.
    if (back ? first == 0 : first + pageSize() >= elementCount()) return;
    int const step = stepByRowCount ? rowCount : colCount;
    // The max keeps a back step bigger than first from going below 0, e.g. first 1 with step 2
    // gives 0.
    first = std::max(back ? first - step : first + step, 0);
    placeElements();
}

void ScrollWindow::onScrollLeftPressed(int) { doScroll(true); }

void ScrollWindow::onScrollRightPressed(int) { doScroll(false); }

void ScrollWindow::draw(RenderContext & rc) {
    if (!visible()) return;
    leftButton->draw(rc);
    rightButton->draw(rc);
    // The min keeps a partly filled last page from indexing past the elements.
    int const last = std::min(elementCount(), first + pageSize());
    for (int i = first; i < last; ++i) elements[static_cast<size_t>(i)]->draw(rc);
    Window::draw(rc);
}

}  // namespace gui
