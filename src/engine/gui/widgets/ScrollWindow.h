#pragma once
// A page of child windows at fixed cell rectangles, paged left and right by
// two auto-repeating buttons. The window owns the elements handed to it.
#include "engine/gui/EmbeddedRecord.h"
#include "engine/gui/widgets/UIButton.h"
#include "engine/gui/Window.h"
#include "utils/PointerOwner.h"

#include <luabind/object.hpp>

#include <memory>
#include <vector>

struct lua_State;

namespace gui {

class Button;
class DataContext;

// Lua "ScrollWindowParams". posArray is a table of gui.Rect, one absolute
// cell rectangle per slot of a page.
struct SScrollWindowParams {
    Rect rect;
    int rowCount = 1;
    int colCount = 1;
    EmbeddedRecord<ui::UICTristateButton> leftBtn;
    EmbeddedRecord<ui::UICTristateButton> rightBtn;
    luabind::object posArray;

    virtual ~SScrollWindowParams() = default;

    static void bind(lua_State * L);
};

class ScrollWindow : public Window {
public:
    // std::invalid_argument for a posArray entry that is not a gui.Rect.
    ScrollWindow(Window * parent, DataContext * dc, SScrollWindowParams & params, bool stepByRowCount);
    // Deletes the elements, then the buttons.
    ~ScrollWindow() override;

    // The buttons, the elements of the page, then the children.
    void draw(RenderContext & rc) override;

    // Takes ownership; shown in its cell when it lands on the page, hidden
    // otherwise. Returns its index.
    virtual int addElement(Window * w);
    // Deletes every element; the page and the cells stay.
    virtual void clearElements();

    int firstOnPage() const { return first; }
    int pageSize() const { return rowCount * colCount; }
    int elementCount() const { return static_cast<int>(elements.size()); }
    Window * element(int index) const;
    std::vector<Rect> const & cells() const { return positions; }
    Button & leftButtonWindow() const { return *leftButton; }
    Button & rightButtonWindow() const { return *rightButton; }

protected:
    // One step (rows or columns) back or forward; nothing past either end:
    // forward stops once the page reaches the last element.
    virtual void doScroll(bool back);
    void onScrollLeftPressed(int buttons);
    void onScrollRightPressed(int buttons);

    bool onPage(int index) const { return index >= first && index < first + pageSize(); }
    // The cell of an index on the page; false off the page or past the
    // cells given.
    bool cellOf(int index, Rect & cell) const;
    // The element of the index in its cell and shown when on the page (and
    // given a cell), hidden otherwise.
    void place(int index) { showInCell(elements[static_cast<size_t>(index)], index); }
    // Any window in the cell of an index, or hidden.
    void showInCell(Window * w, int index) const;
    void placeElements();
    bool contains(Window * w) const;

    DataContext * dataContext;
    std::vector<Window *> elements;
    std::vector<Rect> positions;
    int rowCount;
    int colCount;
    int first;
    bool stepByRowCount;

private:
    std::unique_ptr<Button> leftButton;
    std::unique_ptr<Button> rightButton;
    // Last, so that the elements go before the buttons.
    utils::pointer_owner<std::vector<Window *>> mElementsOwner{elements};
};

}  // namespace gui
