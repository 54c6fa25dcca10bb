#pragma once
// The record that travels through the window tree. The sender builds it on
// its stack; handlers read the members of its type and may write into them.
#include "engine/gui/Types.h"

namespace gui {

class Window;

struct Event {
    enum Type {
        size_request = 1,  // rect (current position, requested size), allow
        move_request = 2,  // rect (requested absolute position), allow
        mouse_sample = 3,  // point, buttons, target (the capture window)
        hover_change = 4,  // point, entered, target
        window_gone = 5,   // window: removed from its parent or destroyed
        key_down = 10,     // key (virtual-key code)
        char_typed = 11    // key, character
    };

    int type;
    // Size and move requests: a handler clears allow to refuse, or rewrites rect.
    Rect rect;
    bool allow;
    // Mouse and hover events. A mouse handler that returns true with target
    // set to itself takes the mouse capture; null releases it.
    Point point;
    int buttons;  // bit 0 and bit 1: buttons held
    bool entered;
    Window * target;
    // A window going away.
    Window * window;
    // Keys and characters.
    int key;
    wchar_t character;

    explicit Event(int type_)
        : type(type_), allow(true), buttons(0), entered(false), target(nullptr), window(nullptr), key(0),
          character(0) {}

    static Event sizeRequest(Rect const & r) { return request(size_request, r); }
    static Event moveRequest(Rect const & r) { return request(move_request, r); }
    static Event mouseSample(Point const & p, int buttons_, Window * target_) {
        Event e(mouse_sample);
        e.point = p;
        e.buttons = buttons_;
        e.target = target_;
        return e;
    }
    static Event hoverChange(Point const & p, bool entered_, Window * target_) {
        Event e(hover_change);
        e.point = p;
        e.entered = entered_;
        e.target = target_;
        return e;
    }
    static Event windowGone(Window * w) {
        Event e(window_gone);
        e.window = w;
        return e;
    }
    static Event keyDown(int key_) {
        Event e(key_down);
        e.key = key_;
        return e;
    }
    static Event characterTyped(int key_, wchar_t c) {
        Event e(char_typed);
        e.key = key_;
        e.character = c;
        return e;
    }

private:
    static Event request(int type_, Rect const & r) {
        Event e(type_);
        e.rect = r;
        return e;
    }
};

}  // namespace gui
