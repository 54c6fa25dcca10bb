#pragma once
// The press, release and click state machine of the clickable widgets. T is
// the widget (a gui::Window); its own implOn... members hide the empty hooks
// here and are called directly, without virtual calls.
#include "engine/gui/Event.h"
#include "engine/gui/Types.h"

namespace gui {

template <class T>
class ButtonImpl {
public:
    enum eState {
        normal = 0,   // the mouse is not over the widget
        over = 1,     // over it, no press
        pressed = 2   // pressed inside and holding the capture
    };

    ButtonImpl() : buttonState(normal), heldBefore(false) {}
    ButtonImpl(ButtonImpl const &) = default;
    ButtonImpl & operator=(ButtonImpl const &) = default;

    eState state() const { return buttonState; }

    // Mouse samples only; rect is the widget's own rectangle. A click needs a
    // press inside and a release inside; the press takes the capture (the
    // event's target) and the release gives it back. A press is a button
    // going down inside: moving in with a button held presses nothing.
    bool onEvent(Rect const & rect, Event & event);

    void implOnPressed(int, Point const &) {}
    void implOnReleased(int, Point const &, bool) {}
    void implOnClicked(int, Point const &) {}
    void implOnDoubleClicked(int, Point const &) {}

protected:
    ~ButtonImpl() = default;

private:
    eState buttonState;
    bool heldBefore;  // bit 0 or 1 at the last sample seen
};

template <class T>
bool ButtonImpl<T>::onEvent(Rect const & rect, Event & event) {
    if (event.type != Event::mouse_sample) return false;
    T & self = static_cast<T &>(*this);
    Window * const me = &self;
    bool const ours = event.target == me || self.hasChild(event.target);
    // Captured by another window: not for this one.
    if (event.target && !ours) return false;
    bool const held = (event.buttons & 3) != 0;
    bool const wentDown = held && !heldBefore;
    heldBefore = held;

    if (buttonState != pressed) {
        if (!rect.contains(event.point)) {
            buttonState = normal;
            return false;
        }
        buttonState = over;
        if (!wentDown) return false;
        event.target = me;
        buttonState = pressed;
        self.implOnPressed(event.buttons, event.point);
        return true;
    }

    if (ours && held) return false;
    // The hooks may destroy the widget: nothing of it is touched after them.
    int const buttons = event.buttons;
    Point const point = event.point;
    event.target = nullptr;
    if (ours && rect.contains(point)) {
        buttonState = over;
        self.implOnReleased(buttons, point, true);
        self.implOnClicked(buttons, point);
    } else {
        // Released outside, or the data context dropped the capture.
        buttonState = normal;
        self.implOnReleased(buttons, point, false);
    }
    return true;
}

}  // namespace gui
