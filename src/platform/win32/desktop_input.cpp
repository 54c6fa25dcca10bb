// Keys and the mouse on the desktop windows, as the messages the system
// would send: the toolkit's keys as virtual keys, the pointer's positions in
// client coordinates (through what the screen shows of the client area, and
// confined to the clip rectangle), buttons and the wheel.
#include <gdk/gdk.h>

#include "platform/testing/windows.h"
#include "win32/desktop_internals.h"
#include "win32/message_internals.h"
#include "win32/window_internals.h"

#include <algorithm>

namespace platform {
namespace win32 {
namespace desktop {

namespace {

// ---- Keys ----------------------------------------------------------------------

UINT virtualKeyOf(GdkEventKey const * event) {
    // The key's own symbol, whatever the modifiers: Shift+1 is still the 1 key.
    guint keyval = event->keyval;
    GdkKeymap * keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    guint plain = 0;
    if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GdkModifierType(0), 0, &plain, nullptr,
                                            nullptr, nullptr))
        keyval = plain;
    guint const upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return 'A' + (upper - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return VK_F1 + (keyval - GDK_KEY_F1);
    // The keypad's digits and point depend on Num Lock: the event's own symbol tells.
    if (event->keyval >= GDK_KEY_KP_0 && event->keyval <= GDK_KEY_KP_9) return VK_NUMPAD0 + (event->keyval - GDK_KEY_KP_0);
    if (event->keyval == GDK_KEY_KP_Decimal || event->keyval == GDK_KEY_KP_Separator) return VK_DECIMAL;
    switch (keyval) {
    case GDK_KEY_Return: return VK_RETURN;
    case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Shift_L: return VK_LSHIFT;
    case GDK_KEY_Shift_R: return VK_RSHIFT;
    case GDK_KEY_Control_L: return VK_LCONTROL;
    case GDK_KEY_Control_R: return VK_RCONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Meta_L: return VK_LMENU;
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_R:
    case GDK_KEY_ISO_Level3_Shift: return VK_RMENU;
    case GDK_KEY_Super_L: return VK_LWIN;
    case GDK_KEY_Super_R: return VK_RWIN;
    case GDK_KEY_Menu: return VK_APPS;
    case GDK_KEY_Caps_Lock: return VK_CAPITAL;
    case GDK_KEY_Num_Lock: return VK_NUMLOCK;
    case GDK_KEY_Scroll_Lock: return VK_SCROLL;
    case GDK_KEY_Pause: return VK_PAUSE;
    case GDK_KEY_Print: return VK_SNAPSHOT;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return VK_INSERT;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_KP_Begin: return VK_CLEAR;
    case GDK_KEY_KP_Add: return VK_ADD;
    case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
    case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
    case GDK_KEY_KP_Divide: return VK_DIVIDE;
    case GDK_KEY_KP_Decimal:
    case GDK_KEY_KP_Separator: return VK_DECIMAL;
    case GDK_KEY_semicolon: return VK_OEM_1;
    case GDK_KEY_equal: return VK_OEM_PLUS;
    case GDK_KEY_comma: return VK_OEM_COMMA;
    case GDK_KEY_minus: return VK_OEM_MINUS;
    case GDK_KEY_period: return VK_OEM_PERIOD;
    case GDK_KEY_slash: return VK_OEM_2;
    case GDK_KEY_grave: return VK_OEM_3;
    case GDK_KEY_bracketleft: return VK_OEM_4;
    case GDK_KEY_backslash: return VK_OEM_5;
    case GDK_KEY_bracketright: return VK_OEM_6;
    case GDK_KEY_apostrophe: return VK_OEM_7;
    case GDK_KEY_less: return VK_OEM_102;
    default: return 0;
    }
}

// Keys go to the window with the focus when it lies in this window.
HWND keyTarget(HWND hwnd) {
    HWND const focus = GetFocus();
    return focus && isWindowOrDescendant(hwnd, focus) ? focus : hwnd;
}

}  // namespace

gboolean onKey(GtkWidget *, GdkEventKey * event, gpointer data) {
    auto * dw = static_cast<DesktopWindow *>(data);
    UINT const key = virtualKeyOf(event);
    if (!key) return TRUE;
    bool const down = event->type == GDK_KEY_PRESS;
    // The system keeps Print Screen's press to itself: the program hears its release only.
    if (key == VK_SNAPSHOT && down) return TRUE;
    HWND const hwnd = dw->hwnd;
    later([hwnd, key, down] { deliverKey(keyTarget(hwnd), key, down, 0, 0); });
    // The window's accelerators and menus are the program's business.
    return TRUE;
}

// ---- The mouse -----------------------------------------------------------------

namespace {

// A clipped pointer stays in its rectangle: a client point outside it is
// brought back, and the real pointer with it.
POINT confined(DesktopWindow & dw, POINT client) {
    testing::CursorState const state = testing::cursorState();
    if (!state.clipped) return client;
    Snapshot s;
    if (!snapshot(dw.hwnd, &s)) return client;
    POINT screen = {s.clientOrigin.x + client.x, s.clientOrigin.y + client.y};
    RECT const & r = state.clip;
    POINT inside = screen;
    if (r.right > r.left) inside.x = std::min(std::max(inside.x, r.left), r.right - 1);
    if (r.bottom > r.top) inside.y = std::min(std::max(inside.y, r.top), r.bottom - 1);
    if (inside.x == screen.x && inside.y == screen.y) return client;
    POINT const kept = {inside.x - s.clientOrigin.x, inside.y - s.clientOrigin.y};
    warpTo(dw, kept);
    return kept;
}

}  // namespace

gboolean onMotion(GtkWidget *, GdkEventMotion * event, gpointer data) {
    auto * dw = static_cast<DesktopWindow *>(data);
    HWND const hwnd = dw->hwnd;
    POINT const client = clientPoint(*dw, event->x, event->y);
    later([hwnd, client] {
        DesktopWindow * w = findWindow(hwnd);
        if (!w) return;
        POINT const p = confined(*w, client);
        if (!GetCapture()) SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        deliverMouseMove(hwnd, p.x, p.y);
    });
    return TRUE;
}

gboolean onButton(GtkWidget * widget, GdkEventButton * event, gpointer data) {
    auto * dw = static_cast<DesktopWindow *>(data);
    // Double and triple clicks come as presses of their own as well.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
    int button;
    switch (event->button) {
    case 1: button = 0; break;
    case 3: button = 1; break;
    case 2: button = 2; break;
    default: return TRUE;
    }
    bool const down = event->type == GDK_BUTTON_PRESS;
    if (down) gtk_widget_grab_focus(widget);
    HWND const hwnd = dw->hwnd;
    POINT const client = clientPoint(*dw, event->x, event->y);
    later([hwnd, button, down, client] {
        if (!GetCapture()) SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                        MAKELPARAM(HTCLIENT, down ? WM_LBUTTONDOWN : WM_LBUTTONUP));
        deliverMouseButton(hwnd, button, down, client.x, client.y);
    });
    return TRUE;
}

gboolean onScroll(GtkWidget *, GdkEventScroll * event, gpointer data) {
    auto * dw = static_cast<DesktopWindow *>(data);
    Desktop & d = desktop();
    int notches = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP: notches = 1; break;
    case GDK_SCROLL_DOWN: notches = -1; break;
    case GDK_SCROLL_SMOOTH: {
        d.wheel -= event->delta_y;
        notches = static_cast<int>(d.wheel);
        d.wheel -= notches;
        break;
    }
    default: return TRUE;
    }
    if (!notches) return TRUE;
    HWND const hwnd = dw->hwnd;
    POINT const client = clientPoint(*dw, event->x, event->y);
    later([hwnd, notches, client] { deliverMouseWheel(keyTarget(hwnd), notches * WHEEL_DELTA, client.x, client.y); });
    return TRUE;
}

}  // namespace desktop
}  // namespace win32
}  // namespace platform
