// The display as its RandR extension has it. The toolkit hears of a new
// screen size, but not of monitors set on the screen while the program runs
// (they leave its size alone), so the monitors are read here, and the
// display's own notifications say when to read them again.
#include "win32/desktop_display.h"
#include "win32/desktop_internals.h"
#include "win32/desktop_windows.h"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>

namespace platform {
namespace win32 {
namespace desktop {

namespace {

int gRandrEvents = -1;  // the extension's first event number; -1 until watched, 0 without it
std::atomic<bool> gChangeQueued{false};
std::atomic<unsigned> gChanges{0};

Display * x11DisplayOf(GdkDisplay * display) {
    return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

// Whether the server has RandR 1.5, which keeps a list of monitors.
bool hasMonitorList(Display * x) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(x, &event, &error) || !XRRQueryVersion(x, &major, &minor)) return false;
    return major > 1 || (major == 1 && minor >= 5);
}

// The window manager's work area on the current desktop (_NET_WORKAREA);
// false without one.
bool workAreaOf(Display * x, ::Window root, RECT * area) {
    auto property = [&](char const * name, unsigned long * count) -> long * {
        Atom type = None;
        int format = 0;
        unsigned long after = 0;
        unsigned char * data = nullptr;
        *count = 0;
        if (XGetWindowProperty(x, root, XInternAtom(x, name, False), 0, 1024, False, XA_CARDINAL, &type, &format,
                               count, &after, &data) != Success)
            return nullptr;
        if (data && (type != XA_CARDINAL || format != 32)) {
            XFree(data);
            return nullptr;
        }
        return reinterpret_cast<long *>(data);
    };
    unsigned long count = 0;
    long * current = property("_NET_CURRENT_DESKTOP", &count);
    unsigned long desktop = current && count >= 1 && current[0] >= 0 ? static_cast<unsigned long>(current[0]) : 0;
    if (current) XFree(current);
    long * areas = property("_NET_WORKAREA", &count);
    if (!areas) return false;
    if (desktop * 4 + 4 > count) desktop = 0;
    bool const found = count >= 4 && areas[desktop * 4 + 2] > 0 && areas[desktop * 4 + 3] > 0;
    if (found) {
        long const * a = areas + desktop * 4;
        *area = {static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[0] + a[2]),
                 static_cast<LONG>(a[1] + a[3])};
    }
    XFree(areas);
    return found;
}

// The refresh rate of the CRTC an output shows on; 0 when it shows nowhere.
int refreshOf(Display * x, XRRScreenResources * resources, RROutput output) {
    int millihertz = 0;
    XRROutputInfo * info = XRRGetOutputInfo(x, resources, output);
    if (!info) return 0;
    if (info->crtc) {
        if (XRRCrtcInfo * crtc = XRRGetCrtcInfo(x, resources, info->crtc)) {
            for (int i = 0; i < resources->nmode; ++i) {
                XRRModeInfo const & mode = resources->modes[i];
                if (mode.id == crtc->mode && mode.hTotal && mode.vTotal)
                    millihertz = static_cast<int>(1000.0 * static_cast<double>(mode.dotClock) /
                                                  (static_cast<double>(mode.hTotal) * mode.vTotal));
            }
            XRRFreeCrtcInfo(crtc);
        }
    }
    XRRFreeOutputInfo(info);
    return millihertz;
}

bool windowManagerRuns(GdkDisplay * display) {
    GdkScreen * screen = gdk_display_get_default_screen(display);
    if (!GDK_IS_X11_SCREEN(screen)) return true;
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
}

LONGLONG areaOf(RECT const & r) {
    return static_cast<LONGLONG>(std::max<LONG>(0, r.right - r.left)) * std::max<LONG>(0, r.bottom - r.top);
}

bool sameRect(RECT const & a, RECT const & b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

LONG distance(RECT const & a, RECT const & b) {
    return std::max<LONG>({0, a.left - b.right, b.left - a.right}) +
           std::max<LONG>({0, a.top - b.bottom, b.top - a.bottom});
}

// The work area of the monitor with the most of the rectangle, else of the
// nearest one (the first of equals), as the program is told of them.
bool workAreaFor(RECT const & r, RECT * work) {
    struct Best {
        RECT const & r;
        LONGLONG most = 0;
        LONG nearest = 0;
        HMONITOR monitor = nullptr;
    } best{r};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT area, LPARAM data) -> BOOL {
            auto & b = *reinterpret_cast<Best *>(data);
            RECT const shared = {std::max(area->left, b.r.left), std::max(area->top, b.r.top),
                                 std::min(area->right, b.r.right), std::min(area->bottom, b.r.bottom)};
            LONGLONG const most = areaOf(shared);
            LONG const nearest = distance(*area, b.r);
            if (!b.monitor || most > b.most || (b.most == 0 && most == 0 && nearest < b.nearest)) {
                b.monitor = monitor;
                b.most = most;
                b.nearest = nearest;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&best));
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!best.monitor || !GetMonitorInfoA(best.monitor, &info)) return false;
    *work = info.rcWork;
    return work->right > work->left && work->bottom > work->top;
}

// Without a window manager nothing draws a frame: what shows of a window is
// its client area with the toolkit's menu bar above it, and that is what
// must stay on a monitor. A maximised window covers its monitor's work area
// (its frame off it, as a window manager's maximised size is taken), and
// the new size reaches the program when the toolkit window has it. A window
// part of which is on no monitor comes back wholly onto the work area of the
// monitor with the most of it, moving no further than it must and made
// smaller where it is larger than that. Minimised and full-screen windows
// are left to their state: a device's full-screen mode is its own to give up.
void fitToMonitor(HWND hwnd) {
    DesktopWindow * dw = findWindow(hwnd);
    Snapshot s;
    if (!dw || dw->fullscreen || !snapshot(hwnd, &s)) return;
    if (!(s.style & WS_VISIBLE) || (s.style & (WS_MINIMIZE | WS_CHILD))) return;
    LONG const menuBar = menuBarHeight(*dw);
    RECT const shown = {s.clientOrigin.x, s.clientOrigin.y - menuBar, s.clientOrigin.x + s.client.cx,
                        s.clientOrigin.y + s.client.cy};
    LONG const width = shown.right - shown.left, height = shown.bottom - shown.top;
    if (width <= 0 || height <= 0) return;
    RECT work;
    if (s.style & WS_MAXIMIZE) {
        if (!workAreaFor(shown, &work)) return;
        // Maximised by the program itself, the window's rectangle is the work area.
        if (sameRect(shown, work) || sameRect(s.rect, work)) return;
        SIZE const client = {work.right - work.left, std::max<LONG>(1, work.bottom - work.top - menuBar)};
        moveToplevel(*dw, work.left, work.top);
        resizeToplevel(*dw, static_cast<int>(client.cx), static_cast<int>(client.cy + menuBar));
        await(*dw, client);
        awaitPlace(*dw, {work.left, work.top + menuBar});
        return;
    }
    LONGLONG onMonitors = 0;
    EnumDisplayMonitors(
        nullptr, &shown,
        [](HMONITOR, HDC, LPRECT part, LPARAM data) -> BOOL {
            *reinterpret_cast<LONGLONG *>(data) += areaOf(*part);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&onMonitors));
    if (onMonitors >= areaOf(shown) || !workAreaFor(shown, &work)) return;
    LONG const cx = std::min(width, work.right - work.left), cy = std::min(height, work.bottom - work.top);
    if (cy <= menuBar) return;  // no room for a client area below the menu bar
    LONG const x = std::max(work.left, std::min(shown.left, work.right - cx));
    LONG const y = std::max(work.top, std::min(shown.top, work.bottom - cy));
    if (x == shown.left && y == shown.top && cx == width && cy == height) return;
    windows::Frame const & f = s.frame;
    RECT const rect = {x - f.left, y + menuBar - f.top, x + cx + f.right, y + cy + f.bottom};
    UINT const flags = SWP_NOZORDER | SWP_NOACTIVATE | (cx == width && cy == height ? SWP_NOSIZE : 0);
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);
}

void displayChanged() {
    gChangeQueued = false;
    takeMonitors();
    ++gChanges;
    GdkDisplay * display = gdk_display_get_default();
    if (!display || windowManagerRuns(display)) return;  // their places are the window manager's to give
    std::vector<HWND> handles;
    for (auto & dw : desktop().windows) handles.push_back(dw->hwnd);
    for (HWND hwnd : handles) fitToMonitor(hwnd);
}

::Window gRoot = None;
Atom gWorkArea = None;

// The display tells of a new screen size, output or CRTC through RandR. Of
// monitors set or deleted it tells only through a configure notification of
// the root window, its size unchanged; of a new work area through the root's
// property.
GdkFilterReturn onXEvent(GdkXEvent * native, GdkEvent *, gpointer) {
    auto const * event = static_cast<XEvent const *>(native);
    bool const randr = gRandrEvents > 0 && (event->type == gRandrEvents + RRScreenChangeNotify ||
                                            event->type == gRandrEvents + RRNotify);
    bool const root = (event->type == ConfigureNotify && event->xconfigure.window == gRoot) ||
                      (event->type == PropertyNotify && event->xproperty.window == gRoot &&
                       event->xproperty.atom == gWorkArea);
    // After the toolkit's round of events: it takes the new screen size itself first.
    if ((randr || root) && onDesktopThread() && !gChangeQueued.exchange(true)) later(displayChanged);
    return GDK_FILTER_CONTINUE;
}

}  // namespace

unsigned displayChanges() { return gChanges.load(); }

bool displayMonitors(GdkDisplay * display, std::vector<DisplayMonitor> * monitors) {
    Display * x = x11DisplayOf(display);
    if (!x || !hasMonitorList(x)) return false;
    ::Window const root = DefaultRootWindow(x);
    int count = 0;
    XRRMonitorInfo * list = XRRGetMonitors(x, root, True, &count);
    if (!list) return false;
    XRRScreenResources * resources = XRRGetScreenResourcesCurrent(x, root);
    RECT work = {};
    bool const managed = workAreaOf(x, root, &work);
    // The toolkit's coordinates are the display's pixels over its scale.
    GdkWindow * rootWindow = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    int const scale = std::max(1, gdk_window_get_scale_factor(rootWindow));
    monitors->clear();
    for (int i = 0; i < count; ++i) {
        XRRMonitorInfo const & m = list[i];
        if (m.width <= 0 || m.height <= 0) continue;
        DisplayMonitor d;
        d.area = {m.x / scale, m.y / scale, (m.x + m.width) / scale, (m.y + m.height) / scale};
        d.workArea = d.area;
        if (managed) {
            RECT const w = {work.left / scale, work.top / scale, work.right / scale, work.bottom / scale};
            RECT const both = {std::max(w.left, d.area.left), std::max(w.top, d.area.top),
                               std::min(w.right, d.area.right), std::min(w.bottom, d.area.bottom)};
            if (both.right > both.left && both.bottom > both.top) d.workArea = both;
        }
        d.primary = m.primary != 0;
        if (resources && m.noutput > 0) d.refreshMillihertz = refreshOf(x, resources, m.outputs[0]);
        monitors->push_back(d);
    }
    if (resources) XRRFreeScreenResources(resources);
    XRRFreeMonitors(list);
    if (monitors->empty()) return false;
    // A display where none is set primary has its first as the primary one.
    if (std::none_of(monitors->begin(), monitors->end(), [](DisplayMonitor const & m) { return m.primary; }))
        monitors->front().primary = true;
    return true;
}

void watchDisplay(GdkDisplay * display) {
    if (gRandrEvents >= 0) return;
    gRandrEvents = 0;
    Display * x = x11DisplayOf(display);
    int error = 0, major = 0, minor = 0;
    if (!x || !XRRQueryExtension(x, &gRandrEvents, &error) || !XRRQueryVersion(x, &major, &minor)) {
        gRandrEvents = 0;
        return;
    }
    // The selection replaces the program's own on the root window: the
    // toolkit's notifications are kept in it.
    int mask = RRScreenChangeNotifyMask;
    if (major > 1 || minor >= 2) mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask | RROutputPropertyNotifyMask;
    XRRSelectInput(x, DefaultRootWindow(x), mask);
    gRoot = DefaultRootWindow(x);
    gWorkArea = XInternAtom(x, "_NET_WORKAREA", False);
    GdkWindow * root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_STRUCTURE_MASK |
                                                          GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(nullptr, onXEvent, nullptr);
}

}  // namespace desktop
}  // namespace win32
}  // namespace platform
