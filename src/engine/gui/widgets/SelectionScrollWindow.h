#pragma once
// A scroll window with a selected element, shown by a marker in its cell.
// Clicking an element (a button) selects it. Before a selection changes the
// window tells its observers; as an observer itself it drops its selection,
// so selection windows observing each other keep one selection between
// them.
#include "engine/gui/Notifiers.h"
#include "engine/gui/widgets/ScrollWindow.h"

namespace gui {

class ImageRectangle;

// Lua "SelectionScrollWindowParams".
struct SSelectionScrollWindowParams : SScrollWindowParams {
    EmbeddedRecord<ui::UICTristateButton> selectionMarker;

    static void bind(lua_State * L);
};

class SelectionScrollWindow : public ScrollWindow,
                              public CAbstractNotifier<CSelectionObserver>,
                              public CSelectionObserver {
public:
    SelectionScrollWindow(Window * parent, DataContext * dc, SSelectionScrollWindowParams & params,
                          bool stepByRowCount);
    ~SelectionScrollWindow() override;

    // As the scroll window's, then the marker while the selection is on the
    // page.
    void draw(RenderContext & rc) override;
    // A button element selects itself when clicked; any other window is
    // added without that.
    int addElement(Window * w) override;

    // Deletes the selected element; the selection stays at its index (one
    // less from the end), or none when the window is empty.
    virtual void removeSelectedElement();
    // The new element takes the selected one's place, which is deleted.
    // Without a selected element, or for an element already in the window,
    // nothing happens and the caller keeps the window it offered.
    virtual void swapSelectedElement(Window * w);
    // An index outside the elements selects nothing.
    virtual void selectByPos(int buttons, int index);
    // A window that is not an element selects nothing.
    virtual void select(int buttons, Window * w);
    virtual void unselect();
    // Another selection window selected.
    void onSelect() override { unselect(); }

    int getSelected() const { return selected; }
    ImageRectangle & markerWindow() const { return *marker; }

protected:
    void doScroll(bool back) override;
    void notifyListener(CSelectionObserver & observer) override { observer.onSelect(); }

    // The selected index lies on the page (it may be past the elements after
    // clearElements).
    bool selectedOnPage() const { return selected >= 0 && onPage(selected); }
    // In the selection's cell, or at (0, 0, 0, 0).
    void placeMarker(ImageRectangle & m) const;
    // Clicking w selects `selects`: a checked cast, as any window may come.
    void selectOnClick(Window * w, Window * selects);

    int selected;
    std::unique_ptr<ImageRectangle> marker;
};

}  // namespace gui
