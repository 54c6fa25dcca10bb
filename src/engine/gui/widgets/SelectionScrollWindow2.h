#pragma once
// A selection window whose elements each have a second look, a window that
// stands in for the element while it is selected.
#include "engine/gui/widgets/SelectionScrollWindow.h"
#include "utils/PointerOwner.h"

namespace gui {

class SelectionScrollWindow2 : public SelectionScrollWindow {
public:
    SelectionScrollWindow2(Window * parent, DataContext * dc, SSelectionScrollWindowParams & params,
                           bool stepByRowCount);
    // Deletes the elements and their looks.
    ~SelectionScrollWindow2() override;

    // As the selection window's, then the selected look while on the page.
    void draw(RenderContext & rc) override;
    // An element without a look of its own: it stays on show when selected.
    int addElement(Window * element) override;
    // Takes both; clicking either selects the element. The look is hidden
    // until its element is selected.
    virtual int addElement(Window * element, Window * selectedLook);
    void clearElements() override;
    // Elements and looks are kept together: these do nothing here.
    void removeSelectedElement() override {}
    void swapSelectedElement(Window *) override {}
    void selectByPos(int buttons, int index) override;
    void unselect() override;

    Window * lookOf(int index) const;

protected:
    void doScroll(bool back) override;

private:
    // The selected element gives way to its look; every other element shows
    // in its cell when on the page.
    void placeLooks();

    std::vector<Window *> selectedLooks;  // parallel to the elements; null: none
    utils::pointer_owner<std::vector<Window *>> mLooksOwner{selectedLooks};
};

}  // namespace gui
