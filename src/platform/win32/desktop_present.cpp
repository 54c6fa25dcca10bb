// What the desktop windows show: the frames a device presents, painted
// straight into the client area's window, paced to the monitor's refresh, and
// a device's full-screen mode.
#include <gdk/gdkx.h>
#include <cairo-xlib.h>

#include "win32/desktop_internals.h"
#include "win32/desktop_windows.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {
namespace win32 {
namespace desktop {

using windows::manager;
using windows::Manager;

void onRealized(GtkWidget * widget, gpointer) {
    desktop().pointerDirty = true;  // now it has a window to show the pointer in
    // A window of its own on the display, so that a renderer can draw into
    // it; the toolkit's double buffer would paint beneath it, so it paints
    // straight into it.
    if (!GDK_IS_X11_WINDOW(gtk_widget_get_window(widget))) return;
    gdk_window_ensure_native(gtk_widget_get_window(widget));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(widget, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

namespace {

// The last frame, stretched to the client area, straight into its window on
// the display: the toolkit's own painting of a child window may land beneath it.
void paintFrame(DesktopWindow & dw) {
    if (!gtk_widget_get_realized(dw.area)) return;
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

}  // namespace

gboolean onDraw(GtkWidget * widget, cairo_t * cr, gpointer data) {
    auto * dw = static_cast<DesktopWindow *>(data);
    if (GDK_IS_X11_WINDOW(gtk_widget_get_window(widget))) {
        paintFrame(*dw);
        return TRUE;
    }
    // Elsewhere (Wayland) the toolkit's own painting shows the frame.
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

namespace {

// The window covers its monitor from the corner with the mode's size; the
// display itself keeps its mode.
void enterFullscreen(DesktopWindow & dw, UINT width, UINT height) {
    GtkWindow * window = GTK_WINDOW(dw.window);
    GdkRectangle monitor = {};
    monitor = monitorOf(dw.window).area;
    bool const whole = monitor.width == static_cast<int>(width) && monitor.height == static_cast<int>(height);
    if (!dw.fullscreen) {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        if (windows::Window * w = windows::find(m, dw.hwnd)) dw.restorePlace = w->normalRect;
    }
    dw.fullscreen = true;
    dw.mode = {static_cast<LONG>(width), static_cast<LONG>(height)};
    dw.modeAt = {monitor.x, monitor.y};
    dw.modeAsks = 0;
    dw.leastSizeOwed = false;
    // Full screen whatever state the window manager keeps the window in: a
    // maximised window would stay so, the mode stretched over the monitor.
    Snapshot s;
    if (snapshot(dw.hwnd, &s)) askStates(dw, s);
    if (!whole) gtk_window_unfullscreen(window);
    showMenu(dw, nullptr);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_keep_above(window, TRUE);
    gtk_widget_set_size_request(dw.area, 1, 1);
    // The mode's size, whatever least size the windowed frame keeps.
    GdkGeometry none = {};
    gtk_window_set_geometry_hints(window, nullptr, &none, GDK_HINT_MIN_SIZE);
    moveToplevel(dw, monitor.x, monitor.y);
    resizeToplevel(dw, static_cast<int>(width), static_cast<int>(height));
    await(dw, {static_cast<LONG>(width), static_cast<LONG>(height)});
    awaitPlace(dw, {monitor.x, monitor.y});
    if (whole) gtk_window_fullscreen(window);
    SetWindowPos(dw.hwnd, HWND_TOPMOST, monitor.x, monitor.y, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOACTIVATE);
    remember(dw);
    dw.menu = nullptr;
}

void leaveFullscreen(DesktopWindow & dw) {
    GtkWindow * window = GTK_WINDOW(dw.window);
    dw.fullscreen = false;
    gtk_window_unfullscreen(window);
    gtk_window_set_keep_above(window, FALSE);
    // A restore puts the window where it would have put it before.
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        if (windows::Window * w = windows::find(m, dw.hwnd)) w->normalRect = dw.restorePlace;
    }
    // Everything as the window has it, at the end of this round: the
    // program places the window once it has its windowed device, and a
    // window manager given a place in between may keep part of that.
    dw.known = false;
}

}  // namespace

void deviceMode(HWND hwnd, bool windowed, UINT width, UINT height, UINT refreshes) {
    if (!onDesktopThread()) return;
    DesktopWindow * dw = findWindow(hwnd);
    if (!dw) return;
    dw->refreshes = refreshes;
    if (windowed) {
        if (dw->fullscreen) leaveFullscreen(*dw);
    } else if (!dw->fullscreen || dw->mode.cx != static_cast<LONG>(width) || dw->mode.cy != static_cast<LONG>(height)) {
        enterFullscreen(*dw, width, height);
    }
}

namespace {

// A present paced to n refreshes returns at the n-th refresh boundary of the
// window's monitor from now (boundaries counted from the clock's origin), as
// a swap interval would.
void waitForRetrace(DesktopWindow & dw) {
    if (dw.refreshes == 0) return;
    gint64 const period = 1000000000LL / monitorOf(dw.window).refreshMillihertz;  // microseconds
    gint64 const now = g_get_monotonic_time();
    gint64 const until = (now / period + dw.refreshes) * period;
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
    if (gtk_widget_get_realized(dw->area) && GDK_IS_X11_WINDOW(gtk_widget_get_window(dw->area)))
        paintFrame(*dw);
    else
        gtk_widget_queue_draw(dw->area);
    waitForRetrace(*dw);
    return true;
}

}  // namespace desktop
}  // namespace win32
}  // namespace platform
