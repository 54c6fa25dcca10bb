#pragma once
// A table with an optional horizontal and an optional vertical scroll bar,
// kept in step: each frame the bars' sizes follow the table's hidden part
// and the table scrolls to the bars' values.
#include "engine/gui/widgets/ScrollBar.h"
#include "engine/gui/Window.h"

#include <memory>

struct lua_State;

namespace gui {

class DataContext;
class TableWindow;

// Lua "GridWindow".
struct SGridWindowParams {
    Rect rect;
    SScrollBarParams horizontalBar;
    SScrollBarParams verticalBar;

    static void bind(lua_State * L);
};

class GridWindow : public Window {
public:
    // Covers its parent; the table's rectangle is relative to it. steps are
    // the bars' button steps in pixels.
    GridWindow(Window * parent, DataContext * dc, SGridWindowParams & params, Point steps);
    ~GridWindow() override;

    void draw(RenderContext & rc) override;
    // The table or a bar.
    bool mouseHits(Point const & point) const override;

    // As the table's.
    virtual std::unique_ptr<Window> setElement(Window * w, int row, int col);
    virtual std::unique_ptr<Window> addElement(Window * w, int row);
    virtual int getRowCount();
    // The table's column count, whatever the row.
    virtual int getColCount(int row);
    // Also puts the bars back to 0.
    virtual void clearElements();

    Rect const & gridRect() const;
    // Moves the bars' values by pixels.
    void scroll(int dx, int dy);
    int getElementRelPosY(Window * w);

    TableWindow & tableWindow() const { return *table; }
    ScrollBar * horizontalScrollBar() const { return horizontalBar.get(); }
    ScrollBar * verticalScrollBar() const { return verticalBar.get(); }

protected:
    // Grows `fitted` over the corners of r that are not (0, 0).
    void fitRect(Rect const & r);

    Rect fitted;  // x == -1: empty

private:
    std::unique_ptr<TableWindow> table;
    std::unique_ptr<ScrollBar> horizontalBar;
    std::unique_ptr<ScrollBar> verticalBar;
};

}  // namespace gui
