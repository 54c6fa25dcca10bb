// The desktop windows' icons and the pointer over them: the window class's
// icon, and the cursor the program set (hidden, the arrow or its own image).
#include "platform/testing/windows.h"
#include "win32/desktop_internals.h"
#include "win32/desktop_windows.h"
#include "win32/resource_internals.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {
namespace win32 {
namespace desktop {

using windows::manager;
using windows::Manager;

// ---- Images --------------------------------------------------------------------

namespace {

GdkPixbuf * pixbufOf(IconImage const & image) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    size_t const count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    // An image whose pixels do not fill it shows nothing: the caller's fallback does.
    if (image.pixels.size() != count) return nullptr;
    GdkPixbuf * pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
    if (!pixbuf) return nullptr;
    int const stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar * pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            size_t const i = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
            uint32_t argb = image.pixels[i];
            if (image.monochrome && (argb >> 24)) argb = (argb & 0xFFFFFF) ? 0xFFFFFFFF : 0xFF000000;
            guchar * p = pixels + y * stride + x * 4;
            p[0] = static_cast<guchar>(argb >> 16);
            p[1] = static_cast<guchar>(argb >> 8);
            p[2] = static_cast<guchar>(argb);
            p[3] = static_cast<guchar>(argb >> 24);
        }
    return pixbuf;
}

bool anyVisible(IconImage const & image) {
    for (uint32_t argb : image.pixels)
        if (argb >> 24) return true;
    return false;
}

}  // namespace

void applyIcon(void * toolkitWindow, HWND hwnd) {
    if (!toolkitWindow) return;
    HICON icon = nullptr;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        windows::Window * w = windows::find(m, hwnd);
        if (!w) return;
        icon = w->icons[ICON_BIG] ? w->icons[ICON_BIG] : w->icons[ICON_SMALL];
        if (!icon && w->windowClass) icon = w->windowClass->icon;
    }
    GtkWindow * window = GTK_WINDOW(toolkitWindow);
    IconImage image;
    GdkPixbuf * pixbuf = icon && iconImage(icon, &image) && anyVisible(image) ? pixbufOf(image) : nullptr;
    if (!pixbuf) {
        gtk_window_set_icon(window, nullptr);
        gtk_window_set_icon_name(window, "application-x-executable");
        return;
    }
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
}

void iconChanged(HWND hwnd) {
    if (!onDesktopThread()) return;
    if (DesktopWindow * dw = findWindow(hwnd)) applyIcon(dw->window, hwnd);
}

// ---- The pointer -------------------------------------------------------------

namespace {

GdkCursor * toolkitCursor(GdkDisplay * display, HCURSOR shown, bool hidden) {
    if (hidden) return gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    // Named, not left unset: an unset pointer is the parent's, and without a
    // window manager that is the screen's own cross.
    if (shown == LoadCursorA(nullptr, IDC_ARROW)) return gdk_cursor_new_from_name(display, "default");
    IconImage image;
    if (!iconImage(shown, &image)) return nullptr;
    GdkPixbuf * pixbuf = pixbufOf(image);
    if (!pixbuf) return nullptr;
    int const x = std::min(std::max(image.hotspotX, 0), image.width - 1);
    int const y = std::min(std::max(image.hotspotY, 0), image.height - 1);
    GdkCursor * cursor = gdk_cursor_new_from_pixbuf(display, pixbuf, x, y);
    g_object_unref(pixbuf);
    return cursor;
}

}  // namespace

// Each window's client area gets the pointer once it has a window on the
// display, and again when the pointer changes.
void applyPointer() {
    Desktop & d = desktop();
    d.pointerDirty = false;
    testing::CursorState const state = testing::cursorState();
    bool const hidden = state.showCount < 0 || !state.cursor;
    GdkDisplay * display = gdk_display_get_default();
    if (!display) return;
    GdkCursor * cursor = nullptr;
    bool made = false;
    for (auto & dw : d.windows) {
        GdkWindow * window = gtk_widget_get_window(dw->area);
        if (!window || (dw->pointerSet && dw->pointerHidden == hidden && dw->pointer == state.cursor)) continue;
        if (!made) cursor = toolkitCursor(display, state.cursor, hidden);
        made = true;
        gdk_window_set_cursor(window, cursor);
        dw->pointerSet = true;
        dw->pointerHidden = hidden;
        dw->pointer = state.cursor;
    }
    if (cursor) g_object_unref(cursor);
}

namespace {

// The client area's window on the display, with its size; false before it is laid out.
bool shownArea(DesktopWindow & dw, GdkWindow ** window, int * width, int * height) {
    if (!gtk_widget_get_realized(dw.area)) return false;
    *window = gtk_widget_get_window(dw.area);
    *width = gdk_window_get_width(*window);
    *height = gdk_window_get_height(*window);
    return *width > 0 && *height > 0;
}

LONG scaled(double value, LONG to, int from) {
    return static_cast<LONG>(std::floor(value * static_cast<double>(to) / static_cast<double>(from)));
}

void warpToScreen(POINT screen) {
    GdkDisplay * display = gdk_display_get_default();
    if (!display) return;
    GdkSeat * seat = gdk_display_get_default_seat(display);
    GdkDevice * pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) gdk_device_warp(pointer, gdk_display_get_default_screen(display), screen.x, screen.y);
}

}  // namespace

POINT clientPoint(DesktopWindow & dw, double x, double y) {
    Snapshot s;
    GdkWindow * window;
    int width, height;
    if (!snapshot(dw.hwnd, &s) || !shownArea(dw, &window, &width, &height) || s.client.cx <= 0 || s.client.cy <= 0)
        return {static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y))};
    return {scaled(x, s.client.cx, width), scaled(y, s.client.cy, height)};
}

POINT shownPoint(DesktopWindow & dw, POINT client) {
    Snapshot s;
    GdkWindow * window;
    int width, height;
    if (!snapshot(dw.hwnd, &s)) return client;
    if (!shownArea(dw, &window, &width, &height) || s.client.cx <= 0 || s.client.cy <= 0)
        return {s.clientOrigin.x + client.x, s.clientOrigin.y + client.y};
    gint x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    // The middle of the screen pixels that show the client pixel.
    return {x + scaled(client.x + 0.5, width, s.client.cx), y + scaled(client.y + 0.5, height, s.client.cy)};
}

void warpTo(DesktopWindow & dw, POINT client) { warpToScreen(shownPoint(dw, client)); }

void pointerChanged() {
    Desktop & d = desktop();
    if (!d.thread) return;
    d.pointerDirty = true;
    if (onDesktopThread() && !d.windows.empty()) applyPointer();
}

void movePointer(POINT screen) {
    if (!ownsWindows()) return;
    // The program's screen point is where it has its windows: on a window's
    // client area, where that shows.
    for (auto & dw : desktop().windows) {
        Snapshot s;
        if (!snapshot(dw->hwnd, &s) || !(s.style & WS_VISIBLE)) continue;
        POINT const client = {screen.x - s.clientOrigin.x, screen.y - s.clientOrigin.y};
        if (client.x >= 0 && client.y >= 0 && client.x < s.client.cx && client.y < s.client.cy) {
            warpTo(*dw, client);
            return;
        }
    }
    warpToScreen(screen);
}

}  // namespace desktop
}  // namespace win32
}  // namespace platform
