// Top-level windows on the desktop with GTK 3. Each one is a toolkit window
// holding the window's menu bar and a drawing area that is its client area.
// The window manager keeps the window's state: after every round of toolkit
// events the toolkit window is brought in line with it, and what the person
// did (keys, mouse, focus, resizing, closing, menu choices) is collected while
// the toolkit dispatches and delivered afterwards, outside the toolkit's
// handlers, as the messages the system would send or queue.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <cairo-xlib.h>

#include "windows.h"
#include "d3d9.h"
#include "platform/testing/windows.h"
#include "d3d9/backend.h"
#include "dialogs/dialog_host.h"
#include "win32/desktop_windows.h"
#include "win32/message_internals.h"
#include "win32/resource_internals.h"
#include "win32/utf8.h"
#include "win32/window_internals.h"
#include "win32/window_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace win32 {
namespace desktop {

namespace {

using windows::manager;
using windows::Manager;

// The drag of a frame has no end event on X11: it ends when the size has
// stayed still this long.
guint const kSizeMoveSettle = 250;

struct DesktopWindow {
    HWND hwnd = nullptr;
    GtkWidget * window = nullptr;
    GtkWidget * box = nullptr;
    GtkWidget * menuBar = nullptr;
    GtkWidget * area = nullptr;
    // What the toolkit window shows of the window's state.
    bool known = false;
    DWORD style = 0;
    RECT rect = {};
    SIZE client = {};
    std::wstring text;
    HMENU menu = nullptr;
    bool visible = false;
    // A size the program asked for, until the toolkit window has it (or a
    // while has passed): what the toolkit reports before is its old state,
    // not the person's doing.
    SIZE awaited = {-1, -1};
    gint64 awaitedUntil = 0;
    // The person's drag of the frame.
    bool inSizeMove = false;
    guint settleTimer = 0;
    // A device's full-screen mode.
    bool fullscreen = false;
    // The last frame presented from memory; a backend that draws into the
    // native window itself takes over the painting.
    cairo_surface_t * frame = nullptr;
    cairo_surface_t * target = nullptr;  // the client area's window, drawn into
    bool nativePresent = false;
    UINT interval = D3DPRESENT_INTERVAL_IMMEDIATE;  // the presenting device's
};

struct Desktop {
    std::atomic<DWORD> thread{0};
    std::atomic<int> count{0};
    std::vector<std::unique_ptr<DesktopWindow>> windows;
    std::vector<std::function<void()>> pending;
    bool pumping = false;
    bool focusMoved = false;
    bool appActive = false;
    std::atomic<bool> pointerDirty{false};
    double wheel = 0;  // smooth scrolling, gathered into notches
    HWND grabbed = nullptr;  // the window whose capture holds the real pointer
};

Desktop & desktop() {
    static Desktop * instance = new Desktop;  // outlives static destructors
    return *instance;
}

std::atomic<bool> gShowUnderTest{false};

bool onDesktopThread() {
    DWORD const thread = desktop().thread.load();
    return thread != 0 && thread == GetCurrentThreadId();
}

DesktopWindow * findWindow(HWND hwnd) {
    for (auto & w : desktop().windows)
        if (w->hwnd == hwnd) return w.get();
    return nullptr;
}

void later(std::function<void()> work) { desktop().pending.push_back(std::move(work)); }

// What the toolkit delivers by sending can come while the program's loop
// waits in GetMessage, paused by the very messages that now resume it (a
// drag of the frame, a menu): a queued WM_NULL lets the loop look again, as
// the end of the system's modal loop would.
void wakeLoop(HWND hwnd) { PostMessageW(hwnd, WM_NULL, 0, 0); }

// ---- State of the window manager ---------------------------------------------

struct Snapshot {
    DWORD style = 0;
    RECT rect = {};  // screen coordinates
    SIZE client = {};
    HMENU menu = nullptr;
    POINT clientOrigin = {};
    windows::Frame frame = {};
};

bool snapshot(HWND hwnd, Snapshot * s) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    windows::Window * w = windows::find(m, hwnd);
    if (!w) return false;
    s->style = w->style;
    s->rect = w->rect;
    s->client = windows::clientSize(*w);
    s->menu = w->menu;
    s->clientOrigin = windows::clientOrigin(m, *w);
    s->frame = windows::frameOf(*w);
    return true;
}

// What the toolkit window already shows, taken as shown.
void remember(DesktopWindow & dw) {
    Snapshot s;
    if (!dw.known || !snapshot(dw.hwnd, &s)) return;
    dw.style = s.style;
    dw.rect = s.rect;
    dw.client = s.client;
}

// ---- Images --------------------------------------------------------------------

GdkPixbuf * pixbufOf(IconImage const & image) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    GdkPixbuf * pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
    if (!pixbuf) return nullptr;
    int const stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar * pixels = gdk_pixbuf_get_pixels(pixbuf);
    size_t const count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            size_t const i = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
            uint32_t argb = i < image.pixels.size() && image.pixels.size() == count ? image.pixels[i] : 0;
            if (image.monochrome && (argb >> 24)) argb = (argb & 0xFFFFFF) ? 0xFFFFFFFF : 0xFF000000;
            guchar * p = pixels + y * stride + x * 4;
            p[0] = static_cast<guchar>(argb >> 16);
            p[1] = static_cast<guchar>(argb >> 8);
            p[2] = static_cast<guchar>(argb);
            p[3] = static_cast<guchar>(argb >> 24);
        }
    return pixbuf;
}

void applyIcon(DesktopWindow & dw) {
    HICON icon = nullptr;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        windows::Window * w = windows::find(m, dw.hwnd);
        if (w && w->windowClass) icon = w->windowClass->icon;
    }
    IconImage image;
    if (!icon || !iconImage(icon, &image)) return;
    if (GdkPixbuf * pixbuf = pixbufOf(image)) {
        gtk_window_set_icon(GTK_WINDOW(dw.window), pixbuf);
        g_object_unref(pixbuf);
    }
}

// ---- The pointer -------------------------------------------------------------

HCURSOR gShownCursor = nullptr;
bool gShownHidden = false;
bool gShownOnce = false;

void applyPointer() {
    Desktop & d = desktop();
    d.pointerDirty = false;
    testing::CursorState const state = testing::cursorState();
    bool const hidden = state.showCount < 0 || !state.cursor;
    if (gShownOnce && hidden == gShownHidden && state.cursor == gShownCursor) return;
    gShownOnce = true;
    gShownHidden = hidden;
    gShownCursor = state.cursor;
    GdkDisplay * display = gdk_display_get_default();
    if (!display) return;
    GdkCursor * cursor = nullptr;
    if (hidden) {
        cursor = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    } else if (state.cursor != LoadCursorA(nullptr, IDC_ARROW)) {
        IconImage image;
        if (iconImage(state.cursor, &image))
            if (GdkPixbuf * pixbuf = pixbufOf(image)) {
                int const x = std::min(std::max(image.hotspotX, 0), image.width - 1);
                int const y = std::min(std::max(image.hotspotY, 0), image.height - 1);
                cursor = gdk_cursor_new_from_pixbuf(display, pixbuf, x, y);
                g_object_unref(pixbuf);
            }
    }
    for (auto & dw : d.windows)
        if (GdkWindow * window = gtk_widget_get_window(dw->area)) gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
}

void warpTo(POINT screen) {
    GdkDisplay * display = gdk_display_get_default();
    if (!display) return;
    GdkSeat * seat = gdk_display_get_default_seat(display);
    GdkDevice * pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) gdk_device_warp(pointer, gdk_display_get_default_screen(display), screen.x, screen.y);
}

// ---- Menus -------------------------------------------------------------------

std::string validText(std::string const & text) {
    gchar * valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = valid;
    g_free(valid);
    return out;
}

struct ItemData {
    HWND hwnd;
    UINT id;
};

void onMenuItem(GtkMenuItem *, gpointer data) {
    ItemData const item = *static_cast<ItemData *>(data);
    later([item] { PostMessageW(item.hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(item.id), 0), 0); });
}

void onMenuShown(GtkWidget *, gpointer data) {
    HWND const hwnd = static_cast<HWND>(data);
    later([hwnd] { SendMessageW(hwnd, WM_ENTERMENULOOP, FALSE, 0); });
}

void onMenuHidden(GtkWidget *, gpointer data) {
    HWND const hwnd = static_cast<HWND>(data);
    later([hwnd] {
        SendMessageW(hwnd, WM_EXITMENULOOP, FALSE, 0);
        wakeLoop(hwnd);
    });
}

void fillMenu(GtkWidget * shell, HMENU menu, HWND hwnd, bool top, int depth) {
    int const count = GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 8; ++i) {
        UINT const state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), gtk_separator_menu_item_new());
            continue;
        }
        int const length = GetMenuStringA(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        GetMenuStringA(menu, static_cast<UINT>(i), &text[0], length + 1, MF_BYPOSITION);
        text.resize(static_cast<size_t>(std::max(length, 0)));
        text = validText(text);
        // "Change device...\tF2": the key is shown at the right.
        std::string shortcut;
        size_t const tab = text.find('\t');
        if (tab != std::string::npos) {
            shortcut = text.substr(tab + 1);
            text.resize(tab);
        }
        GtkWidget * item = gtk_menu_item_new();
        GtkWidget * row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
        GtkWidget * label = gtk_label_new_with_mnemonic(dialogs::gtkMnemonic(text).c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
        if (!shortcut.empty()) {
            GtkWidget * keys = gtk_label_new(shortcut.c_str());
            gtk_style_context_add_class(gtk_widget_get_style_context(keys), "accelerator");
            gtk_box_pack_end(GTK_BOX(row), keys, FALSE, FALSE, 0);
        }
        gtk_container_add(GTK_CONTAINER(item), row);
        gtk_widget_set_sensitive(item, (state & (MF_GRAYED | MF_DISABLED)) ? FALSE : TRUE);
        if (HMENU sub = GetSubMenu(menu, i)) {
            GtkWidget * submenu = gtk_menu_new();
            fillMenu(submenu, sub, hwnd, false, depth + 1);
            if (top) {
                g_signal_connect(submenu, "show", G_CALLBACK(onMenuShown), hwnd);
                g_signal_connect(submenu, "hide", G_CALLBACK(onMenuHidden), hwnd);
            }
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        } else {
            auto * data = new ItemData{hwnd, GetMenuItemID(menu, i)};
            g_signal_connect_data(item, "activate", G_CALLBACK(onMenuItem), data,
                                  [](gpointer p, GClosure *) { delete static_cast<ItemData *>(p); },
                                  GConnectFlags(0));
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
}

int menuBarHeight(DesktopWindow & dw) {
    if (!dw.menuBar || !gtk_widget_get_visible(dw.menuBar)) return 0;
    int natural = 0;
    gtk_widget_get_preferred_height(dw.menuBar, nullptr, &natural);
    return natural;
}

void showMenu(DesktopWindow & dw, HMENU menu) {
    if (dw.menuBar) {
        gtk_widget_destroy(dw.menuBar);
        dw.menuBar = nullptr;
    }
    dw.menu = menu;
    if (!menu || dw.fullscreen) return;
    dw.menuBar = gtk_menu_bar_new();
    fillMenu(dw.menuBar, menu, dw.hwnd, true, 0);
    gtk_box_pack_start(GTK_BOX(dw.box), dw.menuBar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(dw.box), dw.menuBar, 0);
    gtk_widget_show_all(dw.menuBar);
}

// ---- From the window manager to the toolkit ------------------------------------

gint64 const kAwaitLimit = 500 * 1000;  // microseconds

void await(DesktopWindow & dw, SIZE client) {
    dw.awaited = client;
    dw.awaitedUntil = g_get_monotonic_time() + kAwaitLimit;
}

// Whether the toolkit's report of the client size is still the old one.
bool stale(DesktopWindow & dw, SIZE client) {
    if (dw.awaited.cx < 0) return false;
    if ((client.cx == dw.awaited.cx && client.cy == dw.awaited.cy) || g_get_monotonic_time() > dw.awaitedUntil) {
        dw.awaited = {-1, -1};
        return false;
    }
    return true;
}

void follow(DesktopWindow & dw) {
    Snapshot s;
    if (!snapshot(dw.hwnd, &s)) return;
    GtkWindow * window = GTK_WINDOW(dw.window);
    std::wstring const text = windowText(dw.hwnd);
    if (!dw.known || text != dw.text) {
        gtk_window_set_title(window, validText(narrow(text)).c_str());
        dw.text = text;
    }
    HMENU const menu = (s.style & WS_CHILD) ? nullptr : s.menu;
    bool const menuChanged = !dw.known || menu != dw.menu;
    if (menuChanged) showMenu(dw, menu);
    bool const minimized = (s.style & WS_MINIMIZE) != 0;
    bool const maximized = (s.style & WS_MAXIMIZE) != 0;
    bool const styleChanged = !dw.known || s.style != dw.style;
    if (styleChanged && !dw.fullscreen) {
        gtk_window_set_decorated(window, (s.style & WS_CAPTION) == WS_CAPTION ? TRUE : FALSE);
        gtk_window_set_resizable(window, (s.style & WS_THICKFRAME) ? TRUE : FALSE);
    }
    bool const placed = !minimized && !maximized && !dw.fullscreen;
    bool const sized = placed && (!dw.known || menuChanged || s.client.cx != dw.client.cx || s.client.cy != dw.client.cy);
    if (sized) {
        int const cx = std::max<int>(1, s.client.cx), cy = std::max<int>(1, s.client.cy);
        // A window the person cannot resize takes its content's size.
        bool const resizable = (s.style & WS_THICKFRAME) != 0;
        gtk_widget_set_size_request(dw.area, resizable ? 1 : cx, resizable ? 1 : cy);
        gtk_window_resize(window, cx, cy + menuBarHeight(dw));
        await(dw, {cx, cy});
    }
    if (placed && (!dw.known || s.rect.left != dw.rect.left || s.rect.top != dw.rect.top))
        gtk_window_move(window, s.rect.left, s.rect.top);
    if (styleChanged) {
        if (minimized && !(dw.style & WS_MINIMIZE)) gtk_window_iconify(window);
        if (!minimized && (dw.style & WS_MINIMIZE)) gtk_window_deiconify(window);
        if (maximized && !(dw.style & WS_MAXIMIZE)) gtk_window_maximize(window);
        if (!maximized && (dw.style & WS_MAXIMIZE)) gtk_window_unmaximize(window);
    }
    bool const visible = (s.style & WS_VISIBLE) != 0;
    if (visible != dw.visible || !dw.known) {
        if (visible)
            gtk_widget_show(dw.window);
        else
            gtk_widget_hide(dw.window);
    }
    dw.style = s.style;
    dw.rect = s.rect;
    dw.client = s.client;
    dw.visible = visible;
    dw.known = true;
}

// ---- From the toolkit to the window manager ------------------------------------

gboolean onSettled(gpointer data) {
    HWND const hwnd = static_cast<HWND>(data);
    if (DesktopWindow * dw = findWindow(hwnd)) {
        dw->settleTimer = 0;
        later([hwnd] {
            DesktopWindow * w = findWindow(hwnd);
            if (!w || !w->inSizeMove) return;
            w->inSizeMove = false;
            SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
            wakeLoop(hwnd);
        });
    }
    return G_SOURCE_REMOVE;
}

// The client area's place and size on the screen become the window's.
void adopt(HWND hwnd) {
    DesktopWindow * dw = findWindow(hwnd);
    if (!dw || !gtk_widget_get_realized(dw->area)) return;
    GdkWindow * area = gtk_widget_get_window(dw->area);
    POINT origin = {};
    gint x = 0, y = 0;
    gdk_window_get_origin(area, &x, &y);
    origin = {x, y};
    SIZE const client = {gtk_widget_get_allocated_width(dw->area), gtk_widget_get_allocated_height(dw->area)};
    if (client.cx <= 1 && client.cy <= 1) return;  // not laid out yet
    if (stale(*dw, client)) return;
    Snapshot s;
    if (!snapshot(hwnd, &s) || (s.style & WS_MINIMIZE)) return;
    // The program placed the window since the toolkit was last told: its
    // place wins, and the toolkit's report is of the old one.
    if (s.client.cx != dw->client.cx || s.client.cy != dw->client.cy || s.rect.left != dw->rect.left ||
        s.rect.top != dw->rect.top) {
        follow(*dw);
        return;
    }
    bool const resized = client.cx != s.client.cx || client.cy != s.client.cy;
    bool const moved = origin.x != s.clientOrigin.x || origin.y != s.clientOrigin.y;
    if (!resized && !moved) return;
    bool const dragged = resized && !(s.style & WS_MAXIMIZE) && !dw->fullscreen;
    if (dragged) {
        if (!dw->inSizeMove) {
            dw->inSizeMove = true;
            SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
        }
        if (dw->settleTimer) g_source_remove(dw->settleTimer);
        dw->settleTimer = g_timeout_add(kSizeMoveSettle, onSettled, hwnd);
    }
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        windows::Window * w = windows::find(m, hwnd);
        if (!w) return;
        RECT const r = {origin.x - s.frame.left, origin.y - s.frame.top, origin.x + client.cx + s.frame.right,
                        origin.y + client.cy + s.frame.bottom};
        w->rect = r;
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = r;
    }
    windows::reportPlacement(hwnd, moved);
    if (DesktopWindow * again = findWindow(hwnd)) remember(*again);
}

void onStateChanged(HWND hwnd, GdkWindowState state) {
    Snapshot s;
    if (!snapshot(hwnd, &s)) return;
    bool const iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    bool const maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    bool const wasIconic = (s.style & WS_MINIMIZE) != 0;
    bool const wasZoomed = (s.style & WS_MAXIMIZE) != 0;
    if (iconified && !wasIconic)
        ShowWindow(hwnd, SW_MINIMIZE);
    else if (!iconified && wasIconic)
        ShowWindow(hwnd, maximized ? SW_SHOWMAXIMIZED : SW_RESTORE);
    else if (maximized && !wasZoomed)
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (!maximized && wasZoomed && !iconified)
        ShowWindow(hwnd, SW_RESTORE);
    if (DesktopWindow * dw = findWindow(hwnd)) remember(*dw);
    adopt(hwnd);
    wakeLoop(hwnd);
}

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
    // The keypad's digits depend on Num Lock: the event's own symbol tells.
    if (event->keyval >= GDK_KEY_KP_0 && event->keyval <= GDK_KEY_KP_9) return VK_NUMPAD0 + (event->keyval - GDK_KEY_KP_0);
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

gboolean onKey(GtkWidget *, GdkEventKey * event, gpointer data) {
    auto * dw = static_cast<DesktopWindow *>(data);
    UINT const key = virtualKeyOf(event);
    if (!key) return TRUE;
    bool const down = event->type == GDK_KEY_PRESS;
    HWND const hwnd = dw->hwnd;
    later([hwnd, key, down] { deliverKey(keyTarget(hwnd), key, down, 0, 0); });
    // The window's accelerators and menus are the program's business.
    return TRUE;
}

// ---- The mouse -----------------------------------------------------------------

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
    warpTo(inside);
    return {inside.x - s.clientOrigin.x, inside.y - s.clientOrigin.y};
}

gboolean onMotion(GtkWidget *, GdkEventMotion * event, gpointer data) {
    auto * dw = static_cast<DesktopWindow *>(data);
    HWND const hwnd = dw->hwnd;
    POINT const client = {static_cast<LONG>(event->x), static_cast<LONG>(event->y)};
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
    POINT const client = {static_cast<LONG>(event->x), static_cast<LONG>(event->y)};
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
    POINT const client = {static_cast<LONG>(event->x), static_cast<LONG>(event->y)};
    later([hwnd, notches, client] { deliverMouseWheel(keyTarget(hwnd), notches * WHEEL_DELTA, client.x, client.y); });
    return TRUE;
}

// ---- Window events -------------------------------------------------------------

gboolean onDelete(GtkWidget *, GdkEvent *, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    // As the close box does: the window decides in its WM_CLOSE.
    later([hwnd] { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
    return TRUE;
}

gboolean onFocus(GtkWidget *, GdkEventFocus * event, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    bool const in = event->in != 0;
    desktop().focusMoved = true;
    later([hwnd, in] {
        if (!IsWindow(hwnd)) return;
        if (in) {
            if (GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
            HWND const focus = GetFocus();
            if (!focus || !isWindowOrDescendant(hwnd, focus)) SetFocus(hwnd);
        } else if (GetActiveWindow() == hwnd) {
            SetActiveWindow(nullptr);
        }
    });
    return FALSE;
}

gboolean onConfigure(GtkWidget *, GdkEventConfigure *, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    later([hwnd] { adopt(hwnd); });
    return FALSE;
}

void onAllocated(GtkWidget *, GdkRectangle *, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    later([hwnd] { adopt(hwnd); });
}

gboolean onWindowState(GtkWidget *, GdkEventWindowState * event, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    GdkWindowState const state = event->new_window_state;
    if (event->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED))
        later([hwnd, state] { onStateChanged(hwnd, state); });
    return FALSE;
}

void onRealized(GtkWidget * widget, gpointer) {
    // A window of its own on the display, so that a renderer can draw into
    // it; the toolkit's double buffer would paint beneath it, so it paints
    // straight into it.
    if (!GDK_IS_X11_WINDOW(gtk_widget_get_window(widget))) return;
    gdk_window_ensure_native(gtk_widget_get_window(widget));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(widget, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// The last frame, stretched to the client area, straight into its window on
// the display: the toolkit's own painting of a child window may land beneath it.
void paintFrame(DesktopWindow & dw) {
    if (dw.nativePresent || !gtk_widget_get_realized(dw.area)) return;
    GdkWindow * window = gtk_widget_get_window(dw.area);
    if (!GDK_IS_X11_WINDOW(window)) return;
    int const width = gdk_window_get_width(window);
    int const height = gdk_window_get_height(window);
    if (width <= 0 || height <= 0) return;
    Display * display = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
    if (!dw.target) {
        Visual * visual = gdk_x11_visual_get_xvisual(gdk_window_get_visual(window));
        dw.target = cairo_xlib_surface_create(display, gdk_x11_window_get_xid(window), visual, width, height);
    } else if (cairo_xlib_surface_get_width(dw.target) != width || cairo_xlib_surface_get_height(dw.target) != height) {
        cairo_xlib_surface_set_size(dw.target, width, height);
    }
    cairo_surface_t * target = dw.target;
    cairo_t * cr = cairo_create(target);
    if (!dw.frame) {
        cairo_set_source_rgb(cr, 0, 0, 0);
    } else {
        int const fw = cairo_image_surface_get_width(dw.frame);
        int const fh = cairo_image_surface_get_height(dw.frame);
        bool const stretched = fw != width || fh != height;
        if (stretched) cairo_scale(cr, static_cast<double>(width) / fw, static_cast<double>(height) / fh);
        cairo_set_source_surface(cr, dw.frame, 0, 0);
        if (stretched) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    XFlush(display);
}

gboolean onDraw(GtkWidget * widget, cairo_t * cr, gpointer data) {
    auto * dw = static_cast<DesktopWindow *>(data);
    if (GDK_IS_X11_WINDOW(gtk_widget_get_window(widget))) {
        paintFrame(*dw);
        return TRUE;
    }
    // Elsewhere (Wayland) the toolkit's own painting shows the frame.
    if (dw->nativePresent) return TRUE;
    if (!dw->frame) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        return TRUE;
    }
    int const width = gtk_widget_get_allocated_width(widget);
    int const height = gtk_widget_get_allocated_height(widget);
    int const fw = cairo_image_surface_get_width(dw->frame);
    int const fh = cairo_image_surface_get_height(dw->frame);
    cairo_scale(cr, static_cast<double>(width) / fw, static_cast<double>(height) / fh);
    cairo_set_source_surface(cr, dw->frame, 0, 0);
    cairo_paint(cr);
    return TRUE;
}

// ---- Rounds of events ------------------------------------------------------------

void runPending() {
    Desktop & d = desktop();
    while (!d.pending.empty()) {
        std::vector<std::function<void()>> work;
        work.swap(d.pending);
        for (auto & item : work) item();
    }
}

// The application is active while one of its toolkit windows (its own or a
// dialog's) has the focus; WM_ACTIVATEAPP tells its windows when that changes.
void tellActivation() {
    Desktop & d = desktop();
    if (!d.focusMoved) return;
    d.focusMoved = false;
    bool active = false;
    GList * all = gtk_window_list_toplevels();
    for (GList * i = all; i; i = i->next)
        if (gtk_window_is_active(GTK_WINDOW(i->data))) active = true;
    g_list_free(all);
    if (active == d.appActive) return;
    d.appActive = active;
    std::vector<HWND> handles;
    for (auto & dw : d.windows) handles.push_back(dw->hwnd);
    for (HWND hwnd : handles)
        if (IsWindow(hwnd)) SendMessageW(hwnd, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// A window holding the capture hears of the pointer wherever it goes: the
// toolkit grabs the pointer for it.
void followCapture() {
    Desktop & d = desktop();
    HWND const capture = GetCapture();
    DesktopWindow * holder = nullptr;
    if (capture)
        for (auto & dw : d.windows)
            if (isWindowOrDescendant(dw->hwnd, capture)) holder = dw.get();
    HWND const wanted = holder ? holder->hwnd : nullptr;
    if (wanted == d.grabbed) return;
    GdkDisplay * display = gdk_display_get_default();
    GdkSeat * seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (!seat) return;
    if (d.grabbed) gdk_seat_ungrab(seat);
    d.grabbed = nullptr;
    GdkWindow * window = holder && gtk_widget_get_mapped(holder->area) ? gtk_widget_get_window(holder->area) : nullptr;
    if (window && gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr,
                                nullptr) == GDK_GRAB_SUCCESS)
        d.grabbed = wanted;
}

void afterEvents() {
    Desktop & d = desktop();
    runPending();
    tellActivation();
    runPending();
    if (d.pointerDirty) applyPointer();
    followCapture();
    std::vector<HWND> handles;
    for (auto & dw : d.windows) handles.push_back(dw->hwnd);
    for (HWND hwnd : handles)
        if (DesktopWindow * dw = findWindow(hwnd)) follow(*dw);
}

bool enabled() {
    if (testing::underTest() && !gShowUnderTest) return false;
    char const * x11 = std::getenv("DISPLAY");
    char const * wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    // The dialogs' host opens the toolkit on the display.
    return dialogs::desktopHost() != nullptr;
}

}  // namespace

void windowCreated(HWND hwnd) {
    Desktop & d = desktop();
    if (d.thread && !onDesktopThread()) return;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        windows::Window * w = windows::find(m, hwnd);
        if (!w || w->foreign || (w->style & WS_CHILD) || !w->windowClass || w->windowClass->name == L"#32770")
            return;
    }
    if (!enabled()) return;
    if (!d.thread)
        d3d9::setWindowPresenter([](HWND window, d3d9::PresentedImage const & image) {
            presentPixels(window, image.pixels.data(), image.width * 4, image.width, image.height);
        });
    d.thread = GetCurrentThreadId();
    auto owned = std::make_unique<DesktopWindow>();
    DesktopWindow & dw = *owned;
    dw.hwnd = hwnd;
    dw.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(dw.window);
    dw.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(dw.window), dw.box);
    dw.area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(dw.area, TRUE);
    gtk_widget_set_app_paintable(dw.area, TRUE);
    gtk_widget_add_events(dw.area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                       GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    gtk_box_pack_end(GTK_BOX(dw.box), dw.area, TRUE, TRUE, 0);
    gtk_widget_show(dw.box);
    gtk_widget_show(dw.area);
    g_signal_connect(dw.window, "delete-event", G_CALLBACK(onDelete), &dw);
    g_signal_connect(dw.window, "key-press-event", G_CALLBACK(onKey), &dw);
    g_signal_connect(dw.window, "key-release-event", G_CALLBACK(onKey), &dw);
    g_signal_connect(dw.window, "focus-in-event", G_CALLBACK(onFocus), &dw);
    g_signal_connect(dw.window, "focus-out-event", G_CALLBACK(onFocus), &dw);
    g_signal_connect(dw.window, "configure-event", G_CALLBACK(onConfigure), &dw);
    g_signal_connect(dw.window, "window-state-event", G_CALLBACK(onWindowState), &dw);
    g_signal_connect(dw.area, "realize", G_CALLBACK(onRealized), &dw);
    g_signal_connect(dw.area, "size-allocate", G_CALLBACK(onAllocated), &dw);
    g_signal_connect(dw.area, "draw", G_CALLBACK(onDraw), &dw);
    g_signal_connect(dw.area, "motion-notify-event", G_CALLBACK(onMotion), &dw);
    g_signal_connect(dw.area, "button-press-event", G_CALLBACK(onButton), &dw);
    g_signal_connect(dw.area, "button-release-event", G_CALLBACK(onButton), &dw);
    g_signal_connect(dw.area, "scroll-event", G_CALLBACK(onScroll), &dw);
    applyIcon(dw);
    d.windows.push_back(std::move(owned));
    ++d.count;
    d.pointerDirty = true;
    follow(dw);
}

void windowDestroyed(HWND hwnd) {
    if (!onDesktopThread()) return;
    Desktop & d = desktop();
    for (auto it = d.windows.begin(); it != d.windows.end(); ++it) {
        DesktopWindow & dw = **it;
        if (dw.hwnd != hwnd) continue;
        if (dw.settleTimer) g_source_remove(dw.settleTimer);
        if (dw.target) cairo_surface_destroy(dw.target);  // before its window goes
        gtk_widget_destroy(dw.window);
        g_object_unref(dw.window);
        if (dw.frame) cairo_surface_destroy(dw.frame);
        d.windows.erase(it);
        --d.count;
        if (d.grabbed == hwnd) {
            d.grabbed = nullptr;
            if (GdkSeat * seat = gdk_display_get_default_seat(gdk_display_get_default())) gdk_seat_ungrab(seat);
        }
        // Let the toolkit take the window off the screen.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return;
    }
}

void pump() {
    Desktop & d = desktop();
    if (!onDesktopThread() || d.pumping) return;
    d.pumping = true;
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    afterEvents();
    d.pumping = false;
}

bool ownsWindows() { return onDesktopThread() && desktop().count > 0; }

void waitForEvents(DWORD milliseconds) {
    Desktop & d = desktop();
    if (!onDesktopThread() || d.pumping) {
        Sleep(milliseconds == INFINITE ? 10 : std::min<DWORD>(milliseconds, 10));
        return;
    }
    d.pumping = true;
    if (d.pending.empty()) {
        if (milliseconds == INFINITE) {
            g_main_context_iteration(nullptr, TRUE);
        } else {
            guint const timer = g_timeout_add(milliseconds, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
            g_main_context_iteration(nullptr, TRUE);
            GSource * source = g_main_context_find_source_by_id(nullptr, timer);
            if (source) g_source_destroy(source);
        }
    }
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    afterEvents();
    d.pumping = false;
}

void wake(DWORD threadId) {
    if (threadId != 0 && threadId == desktop().thread.load()) g_main_context_wakeup(nullptr);
}

void pointerChanged() {
    Desktop & d = desktop();
    if (!d.thread) return;
    d.pointerDirty = true;
    if (onDesktopThread() && !d.windows.empty()) applyPointer();
}

void movePointer(POINT screen) {
    if (ownsWindows()) warpTo(screen);
}

void deviceMode(HWND hwnd, bool windowed, UINT width, UINT height, UINT interval) {
    if (!onDesktopThread()) return;
    DesktopWindow * dw = findWindow(hwnd);
    if (!dw) return;
    dw->interval = interval;
    if (windowed == !dw->fullscreen) return;
    GtkWindow * window = GTK_WINDOW(dw->window);
    if (!windowed) {
        // The window covers the screen from its corner with the mode's size;
        // the display itself keeps its mode.
        dw->fullscreen = true;
        showMenu(*dw, nullptr);
        gtk_window_set_decorated(window, FALSE);
        gtk_window_set_keep_above(window, TRUE);
        gtk_widget_set_size_request(dw->area, 1, 1);
        gtk_window_move(window, 0, 0);
        gtk_window_resize(window, static_cast<int>(width), static_cast<int>(height));
        await(*dw, {static_cast<LONG>(width), static_cast<LONG>(height)});
        GdkDisplay * display = gtk_widget_get_display(dw->window);
        GdkMonitor * primary = gdk_display_get_primary_monitor(display);
        if (!primary) primary = gdk_display_get_monitor(display, 0);
        GdkRectangle monitor = {};
        if (primary) gdk_monitor_get_geometry(primary, &monitor);
        if (monitor.width == static_cast<int>(width) && monitor.height == static_cast<int>(height))
            gtk_window_fullscreen(window);
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, static_cast<int>(width), static_cast<int>(height), SWP_NOACTIVATE);
        remember(*dw);
        dw->menu = nullptr;
    } else {
        dw->fullscreen = false;
        gtk_window_unfullscreen(window);
        gtk_window_set_keep_above(window, FALSE);
        dw->known = false;  // everything as the window has it
        follow(*dw);
    }
}

namespace {

// A present with an interval of n refreshes returns at the n-th refresh
// boundary of the window's monitor from now (boundaries counted from the
// clock's origin), as a swap interval would.
void waitForRetrace(DesktopWindow & dw) {
    UINT periods;
    switch (dw.interval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return;
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE: periods = 1; break;
    case D3DPRESENT_INTERVAL_TWO: periods = 2; break;
    case D3DPRESENT_INTERVAL_THREE: periods = 3; break;
    case D3DPRESENT_INTERVAL_FOUR: periods = 4; break;
    default: return;
    }
    int rate = 0;  // millihertz
    GdkDisplay * display = gtk_widget_get_display(dw.window);
    if (GdkWindow * window = gtk_widget_get_window(dw.window))
        if (GdkMonitor * monitor = gdk_display_get_monitor_at_window(display, window))
            rate = gdk_monitor_get_refresh_rate(monitor);
    if (rate < 1000) rate = 60000;  // unknown: the common 60 Hz
    gint64 const period = 1000000000LL / rate;  // microseconds
    gint64 const now = g_get_monotonic_time();
    gint64 const until = (now / period + periods) * period;
    g_usleep(static_cast<gulong>(until - now));
}

}  // namespace

bool presentPixels(HWND hwnd, void const * bits, UINT pitch, UINT width, UINT height) {
    if (!onDesktopThread() || !bits || width == 0 || height == 0) return false;
    DesktopWindow * dw = findWindow(hwnd);
    if (!dw) return false;
    if (!dw->frame || cairo_image_surface_get_width(dw->frame) != static_cast<int>(width) ||
        cairo_image_surface_get_height(dw->frame) != static_cast<int>(height)) {
        if (dw->frame) cairo_surface_destroy(dw->frame);
        dw->frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    }
    cairo_surface_flush(dw->frame);
    unsigned char * to = cairo_image_surface_get_data(dw->frame);
    int const stride = cairo_image_surface_get_stride(dw->frame);
    if (!to) return false;
    for (UINT y = 0; y < height; ++y)
        std::memcpy(to + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    static_cast<unsigned char const *>(bits) + static_cast<size_t>(y) * pitch, width * 4u);
    cairo_surface_mark_dirty(dw->frame);
    dw->nativePresent = false;
    if (gtk_widget_get_realized(dw->area) && GDK_IS_X11_WINDOW(gtk_widget_get_window(dw->area)))
        paintFrame(*dw);
    else
        gtk_widget_queue_draw(dw->area);
    waitForRetrace(*dw);
    return true;
}

void * toolkitWindowOf(HWND hwnd) {
    if (!onDesktopThread()) return nullptr;
    DesktopWindow * dw = findWindow(hwnd);
    return dw ? dw->window : nullptr;
}

}  // namespace desktop

bool presentTarget(HWND hwnd, PresentTarget * target) {
    if (!target || !desktop::onDesktopThread()) return false;
    desktop::DesktopWindow * dw = desktop::findWindow(hwnd);
    if (!dw) return false;
    gtk_widget_realize(dw->area);
    GdkWindow * window = gtk_widget_get_window(dw->area);
    GdkDisplay * display = window ? gdk_window_get_display(window) : nullptr;
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    gdk_window_ensure_native(window);
    target->display = gdk_x11_display_get_xdisplay(display);
    target->window = gdk_x11_window_get_xid(window);
    target->width = gtk_widget_get_allocated_width(dw->area);
    target->height = gtk_widget_get_allocated_height(dw->area);
    dw->nativePresent = true;
    return true;
}

}  // namespace win32

namespace testing {
namespace desktop {

void showWindows(bool show) { win32::desktop::gShowUnderTest = show; }

unsigned long nativeWindowOf(HWND hwnd) {
    if (!win32::desktop::onDesktopThread()) return 0;
    win32::desktop::DesktopWindow * dw = win32::desktop::findWindow(hwnd);
    if (!dw) return 0;
    gtk_widget_realize(dw->area);
    GdkWindow * window = gtk_widget_get_window(dw->area);
    if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
    gdk_window_ensure_native(window);
    return gdk_x11_window_get_xid(window);
}

}  // namespace desktop
}  // namespace testing
}  // namespace platform
