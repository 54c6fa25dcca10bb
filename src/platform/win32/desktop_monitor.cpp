// The monitor the desktop windows are on, as the display has it.
#include "win32/desktop_internals.h"
#include "win32/desktop_windows.h"

namespace platform {
namespace win32 {
namespace desktop {

namespace {

GdkMonitor * shownOn(GdkDisplay * display, GtkWidget * window) {
    GdkWindow * shown = gtk_widget_get_window(window);
    return shown ? gdk_display_get_monitor_at_window(display, shown) : nullptr;
}

GdkMonitor * primaryMonitor(GdkDisplay * display) {
    GdkMonitor * primary = gdk_display_get_primary_monitor(display);
    return primary ? primary : gdk_display_get_monitor(display, 0);
}

GdkMonitor * monitorOfWindows(GdkDisplay * display) {
    for (auto & dw : desktop().windows)
        if (GdkMonitor * monitor = shownOn(display, dw->window)) return monitor;
    return primaryMonitor(display);
}

}  // namespace

GdkMonitor * monitorOf(GtkWidget * window) {
    GdkDisplay * display = gtk_widget_get_display(window);
    GdkMonitor * monitor = shownOn(display, window);
    return monitor ? monitor : primaryMonitor(display);
}

bool monitorMode(UINT * width, UINT * height, UINT * refreshHz) {
    if (desktop().thread && !onDesktopThread()) return false;
    if (!enabled()) return false;
    GdkDisplay * display = gdk_display_get_default();
    GdkMonitor * monitor = display ? monitorOfWindows(display) : nullptr;
    if (!monitor) return false;
    GdkRectangle area = {};
    gdk_monitor_get_geometry(monitor, &area);
    if (area.width <= 0 || area.height <= 0) return false;
    *width = static_cast<UINT>(area.width);
    *height = static_cast<UINT>(area.height);
    *refreshHz = static_cast<UINT>((refreshMillihertz(monitor) + 500) / 1000);
    return true;
}

int refreshMillihertz(GdkMonitor * monitor) {
    int const millihertz = monitor ? gdk_monitor_get_refresh_rate(monitor) : 0;
    return millihertz >= 1000 ? millihertz : 60000;  // unknown: the common 60 Hz
}

}  // namespace desktop
}  // namespace win32
}  // namespace platform
