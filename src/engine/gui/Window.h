#pragma once
// The base of every window and widget: a node of the retained window tree.
// Rectangles are absolute logical coordinates. The front of the child list
// is the topmost child: new children go to the front, hit tests and event
// dispatch walk front to back, drawing back to front. A window does not own
// its children; destroying it leaves them without parent.
#include "engine/gui/Event.h"
#include "engine/gui/Types.h"

#include <list>

namespace gui {

class RenderContext;

class Window {
public:
    // With a parent the window joins the front of its children, at the
    // parent's position with size 0.
    Window(Window * parent, bool visible);
    Window(Window const &) = delete;
    Window & operator=(Window const &) = delete;
    // Leaves the parent (which hears of it through a window_gone event) and
    // orphans the children.
    virtual ~Window();

    Window * parent() const { return mParent; }
    bool visible() const { return mVisible; }
    Rect const & rect() const { return mRect; }
    // The rectangle relative to the parent's position.
    Rect localRect() const;

    // Asks the window itself with a size request first.
    void setSize(Point const & size);
    // Relative to the parent: a size request when the size changes, then a
    // move request when the position does.
    void setRect(Rect const & localRect);
    // Absolute: a size request, then a move without asking.
    void setGlobalRect(Rect const & absoluteRect);
    // Moves the window to another parent (or none), keeping its position
    // relative to its parent; the old parent hears a window_gone event.
    void setParent(Window * parent);

    // Queues the children, oldest first; nothing when hidden.
    virtual void draw(RenderContext & rc);
    virtual void setVisible(bool visible);
    // True when handled. The base passes window_gone events to the parent
    // and handles nothing else.
    virtual bool onEvent(Event & event);
    // w is a child or a descendant of one.
    virtual bool hasChild(Window * w);
    // The cursor of the front child under the point; the default cursor.
    virtual MouseCursor getMouseState(Point const & point);
    // Visible and the point inside the rectangle.
    virtual bool mouseHits(Point const & point) const;

protected:
    // The data context walks the tree when it routes events.
    friend class DataContext;

    std::list<Window *> & childWindows() { return mChildren; }
    std::list<Window *> const & childWindows() const { return mChildren; }

    // Moves the window and all its descendants.
    void moveBy(Point const & offset);
    // Only the list: the window's parent is not set.
    void addWindow(Window & w);
    // Takes w out of the list and tells this window's own onEvent.
    bool removeWindow(Window & w);

private:
    // Puts w at the front of the list and remembers where, so that taking it
    // out again costs nothing however many children there are.
    void listChild(Window & w);

    Window * mParent;
    std::list<Window *> mChildren;
    // The list this window's entry is in and the entry, or null. A window
    // put in lists more than once is listed twice for good, and its removal
    // searches the list as before.
    Window * mListedIn = nullptr;
    std::list<Window *>::iterator mListEntry;
    bool mListedTwice = false;
    Rect mRect;
    bool mVisible;
};

}  // namespace gui
