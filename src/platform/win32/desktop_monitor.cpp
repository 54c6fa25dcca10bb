// The monitors the desktop windows are on, as the display has them.
#include "win32/desktop_display.h"
#include "win32/desktop_internals.h"
#include "win32/desktop_windows.h"
#include "win32/monitor_internals.h"

#include <algorithm>

namespace platform {
namespace win32 {
namespace desktop {

namespace {

// The monitors as last taken, with their refresh rates; the desktop's thread only.
std::vector<DisplayMonitor> & taken() {
    // Allocated once and never deleted.
    static auto * monitors = new std::vector<DisplayMonitor>;
    return *monitors;
}

RECT rectOf(GdkRectangle const & r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// The toolkit's list, where the display keeps none of its own.
std::vector<DisplayMonitor> toolkitMonitors(GdkDisplay * display) {
    // With no primary monitor the first is used. If there is none at all, no entry is flagged
    // primary.
    GdkMonitor * primary = gdk_display_get_primary_monitor(display);
    if (!primary) primary = gdk_display_get_monitor(display, 0);
    std::vector<DisplayMonitor> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor * monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area = {}, work = {};
        gdk_monitor_get_geometry(monitor, &area);
        gdk_monitor_get_workarea(monitor, &work);
        // Monitors of zero or negative size are left out.
        if (area.width <= 0 || area.height <= 0) continue;
        monitors.push_back({rectOf(area), rectOf(work), monitor == primary, gdk_monitor_get_refresh_rate(monitor)});
    }
    return monitors;
}

void onMonitorsChanged(GdkScreen *, gpointer) { takeMonitors(); }

// Shared area: {0,0,100,100} and {50,50,150,150} give 50*50 = 2500. Rectangles that only touch or
// are apart give 0. The product is taken in LONGLONG to avoid overflow.
LONGLONG overlap(RECT const & a, RECT const & b) {
    LONG const w = std::min(a.right, b.right) - std::max(a.left, b.left);
    LONG const h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? static_cast<LONGLONG>(w) * h : 0;
}

// The horizontal plus the vertical gap, 0 where they overlap on an axis. For {0,0,100,100} and
// {150,20,200,80} the result is 50 + 0 = 50.
LONG distance(RECT const & a, RECT const & b) {
    return std::max<LONG>({0, a.left - b.right, b.left - a.right}) +
           std::max<LONG>({0, a.top - b.bottom, b.top - a.bottom});
}

// The toolkit window's frame on the screen; false while it has no window there.
bool shownRect(GtkWidget * window, RECT * rect) {
    // An unrealized widget has no window on the screen yet, so it is not asked for one.
    GdkWindow * shown = gtk_widget_get_realized(window) ? gtk_widget_get_window(window) : nullptr;
    if (!shown) return false;
    GdkRectangle frame = {};
    gdk_window_get_frame_extents(shown, &frame);
    *rect = rectOf(frame);
    return frame.width > 0 && frame.height > 0;
}

// The flagged primary, else the first entry, else null for an empty list.
DisplayMonitor const * primaryOf(std::vector<DisplayMonitor> const & monitors) {
    for (auto const & m : monitors)
        if (m.primary) return &m;
    return monitors.empty() ? nullptr : &monitors.front();
}

// The monitor with the most of the rectangle, else the nearest.
DisplayMonitor const * monitorAt(std::vector<DisplayMonitor> const & monitors, RECT const & rect) {
    DisplayMonitor const * best = nullptr;
    LONGLONG most = 0;
    for (auto const & m : monitors)
        if (LONGLONG const shared = overlap(m.area, rect); shared > most) {
            most = shared;
            best = &m;
        }
    if (best) return best;
    // Reached only when nothing overlaps: the nearest monitor by distance, with ties keeping the
    // earlier one; null for an empty list.
    for (auto const & m : monitors)
        if (!best || distance(m.area, rect) < distance(best->area, rect)) best = &m;
    return best;
}

// Taken afresh: the display may have changed while nothing read its news
// (before the first window, say).
DisplayMonitor const * monitorOfWindows() {
    takeMonitors();
    // The first window that is shown decides; the others are not consulted.
    for (auto & dw : desktop().windows) {
        RECT rect;
        if (shownRect(dw->window, &rect)) return monitorAt(taken(), rect);
    }
    return primaryOf(taken());
}

int millihertzOf(DisplayMonitor const & monitor) {
    // Any rate below 1000 millihertz counts as unknown.
    return monitor.refreshMillihertz >= 1000 ? monitor.refreshMillihertz : 60000;  // unknown: the common 60 Hz
}

}  // namespace

void takeMonitors() {
    GdkDisplay * display = gdk_display_get_default();
    if (!display) return;
    // The signal and the display watch are set up on the first call that finds a display, and only
    // then.
    static bool watching = false;
    if (!watching) {
        watching = true;
        g_signal_connect(gdk_display_get_default_screen(display), "monitors-changed", G_CALLBACK(onMonitorsChanged),
                         nullptr);
        watchDisplay(display);
    }
    std::vector<DisplayMonitor> monitors;
    // The toolkit's list is the fallback. An empty result leaves the previous list in taken() as
    // it was.
    if (!displayMonitors(display, &monitors)) monitors = toolkitMonitors(display);
    if (monitors.empty()) return;
    taken() = monitors;
    std::vector<testing::Monitor> told;
    // The refresh rates stay in taken(); what the program is told carries only the areas and the
    // primary flag.
    for (auto const & m : monitors) told.push_back({m.area, m.workArea, m.primary});
    useMonitors(told);
}

ShownMonitor monitorOf(GtkWidget * window) {
    if (taken().empty()) takeMonitors();
    RECT rect;
    DisplayMonitor const * monitor = shownRect(window, &rect) ? monitorAt(taken(), rect) : primaryOf(taken());
    // With no monitors at all, the zero area and the struct's default 60000 are returned.
    if (!monitor) return {};
    RECT const & a = monitor->area;
    return {{a.left, a.top, a.right - a.left, a.bottom - a.top}, millihertzOf(*monitor)};
}

bool monitorMode(UINT * width, UINT * height, UINT * refreshHz) {
    // Once the desktop's thread is known, calls from any other thread are refused.
    if (desktop().thread && !onDesktopThread()) return false;
    if (!enabled()) return false;
    DisplayMonitor const * monitor = monitorOfWindows();
    if (!monitor) return false;
    *width = static_cast<UINT>(monitor->area.right - monitor->area.left);
    *height = static_cast<UINT>(monitor->area.bottom - monitor->area.top);
    *refreshHz = static_cast<UINT>((millihertzOf(*monitor) + 500) / 1000);
    return true;
}

}  // namespace desktop
}  // namespace win32
}  // namespace platform
