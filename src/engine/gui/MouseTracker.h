#pragma once
// Turns hover events into the widget's enter and leave calls. T is the
// widget; its own hooks hide the empty ones here.
#include "engine/gui/Event.h"
#include "engine/gui/Types.h"

namespace gui {

template <class T>
class MouseTracker {
public:
    MouseTracker() = default;
    MouseTracker(MouseTracker const &) = default;
    MouseTracker & operator=(MouseTracker const &) = default;

    bool onEvent(Rect const &, Event & event) {
        if (event.type != Event::hover_change) return false;
        T & self = static_cast<T &>(*this);
        if (event.entered)
            self.implOnMouseEnter(event.point);
        else
            self.implOnMouseLeave(event.point);
        return true;
    }

    void implOnMouseEnter(Point const &) {}
    void implOnMouseLeave(Point const &) {}

protected:
    ~MouseTracker() = default;
};

}  // namespace gui
