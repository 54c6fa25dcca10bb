#pragma once
// Child windows in rows and columns, each row as high and each column as
// wide as its largest element. Only the part that the scroll position shows
// is drawn, clipped to the table; the elements on show hang under an
// invisible container so that they take part in event routing, and the
// others are taken out of the window tree.
#include "engine/gui/Window.h"
#include "utils/PointerOwner.h"

#include <memory>
#include <vector>

namespace gui {

class DataContext;

// The window under which a table hangs its visible elements. It draws
// nothing itself: the table draws them.
class TableElementContainer : public Window {
public:
    TableElementContainer(Window * parent = nullptr, bool visible = true) : Window(parent, visible) {}

    void draw(RenderContext &) override {}
};

class TableWindow : public Window {
public:
    TableWindow(Window * parent, DataContext * dc, Rect const & rect);
    // Deletes the elements.
    ~TableWindow() override;

    // Deletes every element.
    virtual void clearElements();
    // Fractions of the hidden part, each clamped to 0..1.
    virtual void scroll(float x, float y);
    // Row -1: a new row at the end; column -1: after the row's last element.
    // The table takes the element out of its parent and owns it. An element
    // already in the table moves to the new cell. The element it replaces is
    // handed back to the caller (dropping it deletes it).
    virtual std::unique_ptr<Window> setElement(Window * w, int row, int col);
    virtual std::unique_ptr<Window> addElement(Window * w, int row);
    virtual int getRowCount();
    // Row < 0: the number of columns; otherwise the cells of that row (0 for
    // a row that does not exist).
    virtual int getColCount(int row);

    // The rows, then the columns, then the elements of the shown part.
    void draw(RenderContext & rc) override;

    // The vertical scroll in pixels that brings the element's row fully into
    // view: 0 when it is, negative to scroll up; 0 for a stranger.
    int getElementRelPosY(Window * w);
    Point gridSize() const { return size; }
    float getScrollX() const { return scrollX; }
    float getScrollY() const { return scrollY; }

protected:
    virtual int getRowHeight(int row);
    virtual int getColWidth(int col);
    // The column after the row's last element; 0 for no row or an empty one.
    virtual int getLastFreeCellAt(int row);
    // Grows the grid to hold the cell (row -1: one row more).
    virtual void fit(int row, int col);
    virtual void recalcSizes();

private:
    // The hidden parts, in pixels.
    int offsetX() const;
    int offsetY() const;
    // Out of the window tree, if in it.
    static void detach(Window * w);

    [[maybe_unused]] DataContext * dataContext;  // kept as the widget's record of its context
    std::vector<std::vector<Window *>> cells;
    TableElementContainer container;
    float scrollX;
    float scrollY;
    std::vector<int> rowHeights;
    std::vector<int> colWidths;
    Point size;
    // Last, so that the elements go while the container still stands.
    utils::pointer_owner<std::vector<std::vector<Window *>>> mCellsOwner{cells};
};

}  // namespace gui
