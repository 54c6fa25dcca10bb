/*
 * Pairs each element with an optional look window that is shown in the element's cell in its place
 * while the element is selected. selectedLooks runs parallel to elements, with null for an element
 * without a look, and both vectors are filled and cleared together. Every selection change or
 * scroll ends in placeLooks, which hides one window of the selected pair and shows the other in
 * the cell.
 */
#include "engine/gui/widgets/SelectionScrollWindow2.h"

#include <memory>

namespace gui {

SelectionScrollWindow2::SelectionScrollWindow2(Window * parent, DataContext * dc,
                                               SSelectionScrollWindowParams & params, bool stepByRowCount_)
    : SelectionScrollWindow(parent, dc, params, stepByRowCount_) {}

// Calling this class's clearElements here deletes the looks too; the base destructors clear only
// the elements.
SelectionScrollWindow2::~SelectionScrollWindow2() { SelectionScrollWindow2::clearElements(); }

Window * SelectionScrollWindow2::lookOf(int index) const {
    return index >= 0 && index < static_cast<int>(selectedLooks.size()) ? selectedLooks[static_cast<size_t>(index)]
                                                                       : nullptr;
}

int SelectionScrollWindow2::addElement(Window * element) { return addElement(element, nullptr); }

int SelectionScrollWindow2::addElement(Window * element, Window * selectedLook) {
    if (selectedLook) {
        selectOnClick(selectedLook, element);
        selectedLook->setVisible(false);
    }
    // A null look is adopted as well, so index i of selectedLooks always belongs to element i.
    mLooksOwner.adopt(std::unique_ptr<Window>(selectedLook));
    return SelectionScrollWindow::addElement(element);
}

void SelectionScrollWindow2::clearElements() {
    SelectionScrollWindow::clearElements();
    mLooksOwner.clear();
}

void SelectionScrollWindow2::placeLooks() {
    for (int i = 0; i < elementCount(); ++i) {
        Window * const look = lookOf(i);
        if (!look) {
            place(i);
            continue;
        }
        Window * const w = elements[static_cast<size_t>(i)];
        // For the selected index the look takes the cell and the element is hidden and moved to an
        // empty rectangle; for every other index it is the other way round.
        Window * const shown = i == selected ? look : w;
        Window * const away = i == selected ? w : look;
        away->setVisible(false);
        away->setGlobalRect(Rect());
        showInCell(shown, i);
    }
}

void SelectionScrollWindow2::selectByPos(int buttons, int index) {
    SelectionScrollWindow::selectByPos(buttons, index);
    placeLooks();
}

void SelectionScrollWindow2::unselect() {
    SelectionScrollWindow::unselect();
    placeLooks();
}

void SelectionScrollWindow2::doScroll(bool back) {
    // At either end nothing scrolls, and placeLooks is skipped as well.
    if (back ? first == 0 : first + pageSize() >= elementCount()) return;
    SelectionScrollWindow::doScroll(back);
    placeLooks();
}

void SelectionScrollWindow2::draw(RenderContext & rc) {
    SelectionScrollWindow::draw(rc);
    if (!visible() || !selectedOnPage()) return;
    // Drawn after the marker, so the look lies over it.
    if (Window * look = lookOf(selected)) look->draw(rc);
}

}  // namespace gui
