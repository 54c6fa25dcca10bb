/*
 * Maintains the window tree. Each window keeps raw pointers to its children, front first, and each
 * child remembers the list entry that holds it. Rectangles are absolute, so local rectangles are
 * computed from the parent's position, and a move walks all descendants through moveBy. Size and
 * move changes are first offered to onEvent as request events, and the event's allow flag and
 * rectangle decide the result. A removal reports window_gone.
 */
#include "engine/gui/Window.h"

#include <algorithm>

namespace gui {

void Window::listChild(Window & w) {
    mChildren.push_front(&w);
    // A window that was already listed somewhere cannot rely on a single stored entry, so from
    // then on its removal searches the list.
    if (w.mListedIn || w.mListedTwice) {
        w.mListedIn = nullptr;
        w.mListedTwice = true;
    } else {
        w.mListedIn = this;
        // std::list iterators stay valid while other entries are added or erased, so the stored
        // entry stays usable.
        w.mListEntry = mChildren.begin();
    }
}

Window::Window(Window * parent, bool visible) : mParent(parent), mVisible(visible) {
    if (mParent) {
        mParent->listChild(*this);
        mRect.x = mParent->mRect.x;
        mRect.y = mParent->mRect.y;
    }
}

Window::~Window() {
    if (mParent) mParent->removeWindow(*this);
    for (Window * child : mChildren) {
        child->mParent = nullptr;
        if (child->mListedIn == this) child->mListedIn = nullptr;
    }
    mChildren.clear();
}

Rect Window::localRect() const {
    if (!mParent) return mRect;
    // Example: a parent at (100, 50) and a window at (120, 70, 40, 20) give (20, 20, 40, 20).
    return Rect(mRect.x - mParent->mRect.x, mRect.y - mParent->mRect.y, mRect.w, mRect.h);
}

void Window::setSize(Point const & size) {
    Event event = Event::sizeRequest(Rect(mRect.x, mRect.y, size.x, size.y));
    onEvent(event);
    if (event.allow) mRect = event.rect;
}

void Window::setRect(Rect const & r) {
    if (r.w != mRect.w || r.h != mRect.h) setSize(r.size());
    Rect const current = localRect();
    if (r.x == current.x && r.y == current.y) return;
    Rect absolute = r;
    if (mParent) {
        absolute.x += mParent->mRect.x;
        absolute.y += mParent->mRect.y;
    }
    Event event = Event::moveRequest(absolute);
    onEvent(event);
    if (event.allow) moveBy(Point(event.rect.x - mRect.x, event.rect.y - mRect.y));
}

void Window::setGlobalRect(Rect const & r) {
    setSize(r.size());
    moveBy(Point(r.x - mRect.x, r.y - mRect.y));
}

void Window::setParent(Window * parent) {
    // The difference between the new and old parents' positions, with no parent counting as (0,
    // 0), keeps the local position. Moving from no parent to a parent at (200, 100) moves the
    // window by (200, 100).
    Point offset;
    if (parent) offset = parent->mRect.position();
    if (mParent) {
        offset -= mParent->mRect.position();
        mParent->removeWindow(*this);
    }
    mParent = parent;
    if (mParent) mParent->listChild(*this);
    moveBy(offset);
}

void Window::draw(RenderContext & rc) {
    if (!mVisible) return;
    // The oldest child first, so the front (topmost) child lands on top.
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) (*it)->draw(rc);
}

void Window::setVisible(bool visible) { mVisible = visible; }

bool Window::onEvent(Event & event) {
    if (event.type == Event::window_gone && mParent) return mParent->onEvent(event);
    return false;
}

bool Window::hasChild(Window * w) {
    if (!w) return false;
    for (Window * child : mChildren)
        if (child == w || child->hasChild(w)) return true;
    return false;
}

MouseCursor Window::getMouseState(Point const & point) {
    for (Window * child : mChildren)
        if (child->mouseHits(point)) return child->getMouseState(point);
    return MouseCursor();
}

bool Window::mouseHits(Point const & point) const { return mVisible && mRect.contains(point); }

void Window::moveBy(Point const & offset) {
    if (offset.x == 0 && offset.y == 0) return;
    mRect.x += offset.x;
    mRect.y += offset.y;
    for (Window * child : mChildren) child->moveBy(offset);
}

void Window::addWindow(Window & w) { listChild(w); }

bool Window::removeWindow(Window & w) {
    if (w.mListedIn == this) {
        // Takes constant time through the stored entry; otherwise list::remove drops every copy of
        // the pointer.
        mChildren.erase(w.mListEntry);
        w.mListedIn = nullptr;
    } else {
        mChildren.remove(&w);
    }
    Event event = Event::windowGone(&w);
    return onEvent(event);
}

}  // namespace gui
