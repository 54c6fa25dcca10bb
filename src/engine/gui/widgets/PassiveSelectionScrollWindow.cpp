/*
 * Adds a second marker to a selection scroll window. After each select, scroll or removal it takes
 * the active marker's global rectangle, and a flag chooses which of the two draw shows. onSelect
 * turns the flag on and selectByPos turns it off.
 */
#include "engine/gui/widgets/PassiveSelectionScrollWindow.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/lua/LuaHeaders.h"

namespace gui {

void SPassiveSelectionScrollWindowParams::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<SPassiveSelectionScrollWindowParams, SSelectionScrollWindowParams>(
            "SPassiveSelectionScrollWindowParams")
            .def(constructor<>())
            .def_readwrite("passiveSelectionMarker", &SPassiveSelectionScrollWindowParams::passiveSelectionMarker)
    ];
}

PassiveSelectionScrollWindow::PassiveSelectionScrollWindow(Window * parent, DataContext * dc,
                                                           SPassiveSelectionScrollWindowParams & params,
                                                           bool stepByRowCount_)
    : SelectionScrollWindow(parent, dc, params, stepByRowCount_), passive(false) {
    // The passive marker starts with an empty rectangle and uses the still image of the passive
    // button record; the first update places it.
    passiveMarker = std::make_unique<ImageRectangle>(
        this, Rect(), Image::fromDesc(params.passiveSelectionMarker.images->still, dc->getRenderContext()), true);
}

PassiveSelectionScrollWindow::~PassiveSelectionScrollWindow() = default;

void PassiveSelectionScrollWindow::onSelect() {
    passive = true;
    // Does not call the base; it only marks the current selection as passive where the active
    // marker is.
    passiveMarker->setGlobalRect(marker->rect());
}

void PassiveSelectionScrollWindow::selectByPos(int buttons, int index) {
    // Each override lets the base move the marker first and then copies its rectangle, so both
    // markers stay in the same place.
    SelectionScrollWindow::selectByPos(buttons, index);
    passiveMarker->setGlobalRect(marker->rect());
    passive = false;
}

void PassiveSelectionScrollWindow::doScroll(bool back) {
    SelectionScrollWindow::doScroll(back);
    passiveMarker->setGlobalRect(marker->rect());
}

void PassiveSelectionScrollWindow::removeSelectedElement() {
    SelectionScrollWindow::removeSelectedElement();
    passiveMarker->setGlobalRect(marker->rect());
}

void PassiveSelectionScrollWindow::draw(RenderContext & rc) {
    SelectionScrollWindow::draw(rc);
    // Draws one marker again on top of the base drawing, and only when the selected element is on
    // the visible page.
    if (!visible() || !selectedOnPage()) return;
    (passive ? *passiveMarker : *marker).draw(rc);
}

}  // namespace gui
