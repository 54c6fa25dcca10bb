// The monitor the desktop windows are on, as the display has it.
#include "win32/desktop_internals.h"
#include "win32/desktop_windows.h"
#include "win32/monitor_internals.h"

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

RECT rectOf(GdkRectangle const & r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

void onMonitorsChanged(GdkScreen *, gpointer) { takeMonitors(); }

}  // namespace

void takeMonitors() {
    GdkDisplay * display = gdk_display_get_default();
    if (!display) return;
    static bool watching = false;
    if (!watching) {
        watching = true;
        g_signal_connect(gdk_display_get_default_screen(display), "monitors-changed", G_CALLBACK(onMonitorsChanged),
                         nullptr);
    }
    GdkMonitor * primary = primaryMonitor(display);
    std::vector<testing::Monitor> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor * monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area = {}, work = {};
        gdk_monitor_get_geometry(monitor, &area);
        gdk_monitor_get_workarea(monitor, &work);
        if (area.width <= 0 || area.height <= 0) continue;
        monitors.push_back({rectOf(area), rectOf(work), monitor == primary});
    }
    if (!monitors.empty()) useMonitors(monitors);
}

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
