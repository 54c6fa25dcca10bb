/*
 * Adds a single selected element to the scroll window, marked by an image placed over its cell.
 * Button elements get a click listener that calls select, which maps the window to its index and
 * goes through selectByPos. selectByPos notifies the observers, stores the index and moves the
 * marker. Scrolling, removal and swapping all call placeMarker again, so the marker follows the
 * selection or is parked at an empty rectangle.
 */
#include "engine/gui/widgets/SelectionScrollWindow.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/lua/LuaHeaders.h"

#include <luabind/dependency_policy.hpp>

#include <algorithm>
#include <memory>

namespace gui {

void SSelectionScrollWindowParams::bind(lua_State * L) {
    using namespace luabind;
    using ui::UICTristateButton;
    module(L, "ui")[
        class_<SSelectionScrollWindowParams, SScrollWindowParams>("SelectionScrollWindowParams")
            .def(constructor<>())
            .EMBEDDED_PROPERTY(SSelectionScrollWindowParams, UICTristateButton, selectionMarker)
    ];
}

SelectionScrollWindow::SelectionScrollWindow(Window * parent, DataContext * dc, SSelectionScrollWindowParams & params,
                                             bool stepByRowCount_)
    : ScrollWindow(parent, dc, params, stepByRowCount_), selected(-1) {
    // The marker starts at an empty rectangle; only the record's still image is used.
    marker = std::make_unique<ImageRectangle>(
        this, Rect(), Image::fromDesc(params.selectionMarker->images->still, dc->getRenderContext()), true);
}

SelectionScrollWindow::~SelectionScrollWindow() = default;

void SelectionScrollWindow::selectOnClick(Window * w, Window * selects) {
    // Non-button windows get no listener and can be selected only through select or selectByPos.
    if (Button * button = dynamic_cast<Button *>(w))
        button->registerOnClickListener([this, selects](int buttons) { select(buttons, selects); });
}

int SelectionScrollWindow::addElement(Window * w) {
    // The listener is attached before the element is handed over and owned.
    selectOnClick(w, w);
    return ScrollWindow::addElement(w);
}

void SelectionScrollWindow::select(int buttons, Window * w) {
    auto const it = std::find(elements.begin(), elements.end(), w);
    // The index comes from the element's current position, so it stays right after removals move
    // elements down.
    selectByPos(buttons, it == elements.end() ? -1 : static_cast<int>(it - elements.begin()));
}

void SelectionScrollWindow::selectByPos(int, int index) {
    // The observers see the selection as it was.
    notify();
    // Any index outside 0..elementCount-1, including -1, clears the selection.
    selected = index >= 0 && index < elementCount() ? index : -1;
    placeMarker(*marker);
}

void SelectionScrollWindow::placeMarker(ImageRectangle & m) const {
    Rect cell;
    if (selectedOnPage() && cellOf(selected, cell))
        m.setGlobalRect(cell);
    else
        m.setGlobalRect(Rect());
}

void SelectionScrollWindow::unselect() {
    selected = -1;
    marker->setGlobalRect(Rect());
}

void SelectionScrollWindow::doScroll(bool back) {
    ScrollWindow::doScroll(back);
    placeMarker(*marker);
}

void SelectionScrollWindow::removeSelectedElement() {
    if (selected < 0 || selected >= elementCount()) return;
    // The element leaves the vector before it is deleted.
    std::unique_ptr<Window> gone(elements[static_cast<size_t>(selected)]);
    elements.erase(elements.begin() + selected);
    gone.reset();
    // Example: selected 3 of 5 becomes 2 of 4; selected 0 of 3 stays 0; selected 0 of 1 becomes
    // -1.
    if (selected >= 1)
        --selected;
    else
        selected = elements.empty() ? -1 : 0;
    placeMarker(*marker);
    // The elements after the removed one moved down an index, so each is placed again in its new
    // cell.
    placeElements();
}

void SelectionScrollWindow::swapSelectedElement(Window * w) {
    // A null window, or one already in the window, would leave two slots holding the same pointer,
    // so such a call is ignored.
    if (selected < 0 || selected >= elementCount() || !w || contains(w)) return;
    Window *& slot = elements[static_cast<size_t>(selected)];
    // The old element is deleted only after the slot holds the new one.
    std::unique_ptr<Window> gone(slot);
    slot = w;
    gone.reset();
    selectOnClick(w, w);
    place(selected);
}

void SelectionScrollWindow::draw(RenderContext & rc) {
    ScrollWindow::draw(rc);
    // Drawn last, so the marker lies over the elements.
    if (visible() && selectedOnPage()) marker->draw(rc);
}

}  // namespace gui
