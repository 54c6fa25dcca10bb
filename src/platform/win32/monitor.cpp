/*
 * Keeps a mutex-guarded list of simulated monitors, one 1920x1080 primary by default, that tests
 * may replace, and answers the Win32 monitor queries from it. An HMONITOR is a monitor's position
 * in the list plus one, so replacing the list changes what an existing handle names. Window
 * placement, enumeration and the helpers for the primary monitor and virtual screen all read the
 * same list.
 */
#include "windows.h"
#include "platform/testing/console.h"
#include "win32/monitor_internals.h"
#include "win32/window_internals.h"

#include <algorithm>
#include <mutex>
#include <vector>

// 4 bytes of cbSize, two 16-byte RECTs and 4 bytes of dwFlags make 40.
static_assert(sizeof(MONITORINFO) == 40, "MONITORINFO has the Windows size");

namespace {

struct MonitorList {
    std::mutex lock;
    std::vector<platform::testing::Monitor> monitors;
};

std::vector<platform::testing::Monitor> defaultMonitors() {
    // Full area and a work area 40 pixels shorter, marked primary.
    return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}};
}

MonitorList & list() {
    static MonitorList * instance = [] {
        auto * l = new MonitorList;
        l->monitors = defaultMonitors();
        return l;
    }();
    return *instance;
}

// A monitor's handle is its position in the list, counted from 1.
HMONITOR handleOf(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

bool indexOf(std::vector<platform::testing::Monitor> const & monitors, HMONITOR monitor, size_t * index) {
    uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
    // Zero and values past the list's size are rejected; a handle from a longer list fails once
    // the list shrinks.
    if (value == 0 || value > monitors.size()) return false;
    *index = value - 1;
    return true;
}

HMONITOR primary(std::vector<platform::testing::Monitor> const & monitors) {
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary) return handleOf(i);
    // With no monitor marked primary the first stands in; an empty list has no primary.
    return monitors.empty() ? nullptr : handleOf(0);
}

LONG overlap(RECT const & a, RECT const & b) {
    LONG w = std::min(a.right, b.right) - std::max(a.left, b.left);
    LONG h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Area of the intersection, or 0 if they only touch or miss: {0,0,1920,1080} and
    // {1800,100,2000,300} share 120 by 200, so 24000.
    return w > 0 && h > 0 ? w * h : 0;
}

LONG distance(RECT const & r, RECT const & window) {
    LONG dx = std::max<LONG>({0, r.left - window.right, window.left - r.right});
    LONG dy = std::max<LONG>({0, r.top - window.bottom, window.top - r.bottom});
    // Sum of horizontal and vertical gaps, 0 on an axis that overlaps: a window at {0,0,800,600}
    // and a monitor at {1920,0,3840,1080} are 1120 apart.
    return dx + dy;
}

}  // namespace

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    RECT rect;
    bool placed = platform::win32::windowPlacementRect(window, &rect);
    MonitorList & l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    if (placed) {
        LONG best = 0;
        HMONITOR found = nullptr;
        for (size_t i = 0; i < l.monitors.size(); ++i) {
            LONG shared = overlap(l.monitors[i].area, rect);
            // Strictly greater, so on a tie the earlier monitor keeps the window.
            if (shared > best) {
                best = shared;
                found = handleOf(i);
            }
        }
        if (found) return found;
        if (flags == MONITOR_DEFAULTTONEAREST && !l.monitors.empty()) {
            size_t nearest = 0;
            for (size_t i = 1; i < l.monitors.size(); ++i)
                if (distance(l.monitors[i].area, rect) < distance(l.monitors[nearest].area, rect)) nearest = i;
            return handleOf(nearest);
        }
    }
    // Reached when the window has no placement, or overlaps nothing and nearest wasn't asked for;
    // every flag but MONITOR_DEFAULTTONULL then gives the primary.
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    return primary(l.monitors);
}

BOOL EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data) {
    if (dc || !callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<platform::testing::Monitor> monitors;
    {
        MonitorList & l = list();
        std::lock_guard<std::mutex> guard(l.lock);
        monitors = l.monitors;
    }
    // The callback runs without the lock: it may ask for monitor information.
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT r = monitors[i].area;
        if (clip) {
            r.left = r.left > clip->left ? r.left : clip->left;
            r.top = r.top > clip->top ? r.top : clip->top;
            r.right = r.right < clip->right ? r.right : clip->right;
            r.bottom = r.bottom < clip->bottom ? r.bottom : clip->bottom;
            if (r.left >= r.right || r.top >= r.bottom) continue;
        }
        // The callback gets a null device context; returning FALSE stops the walk, and the call
        // still succeeds.
        if (!callback(handleOf(i), nullptr, &r, data)) break;
    }
    return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    // A larger cbSize, as for an extended structure, is accepted, but only the MONITORINFO fields
    // are filled.
    if (!info || info->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MonitorList & l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    size_t index;
    if (!indexOf(l.monitors, monitor, &index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = l.monitors[index].area;
    info->rcWork = l.monitors[index].workArea;
    info->dwFlags = l.monitors[index].primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

namespace platform {
namespace win32 {

void primaryMonitor(RECT * area, RECT * workArea) {
    MonitorList & l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    RECT a = {0, 0, 0, 0}, w = {0, 0, 0, 0};
    for (size_t i = 0; i < l.monitors.size(); ++i) {
        // The first monitor is taken as a fallback and replaced by the first one marked primary;
        // an empty list leaves both rectangles zero.
        if (l.monitors[i].primary || i == 0) {
            a = l.monitors[i].area;
            w = l.monitors[i].workArea;
            if (l.monitors[i].primary) break;
        }
    }
    if (area) *area = a;
    if (workArea) *workArea = w;
}

RECT virtualScreen() {
    MonitorList & l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    if (l.monitors.empty()) return {0, 0, 0, 0};
    // Starts from the first monitor so the union need not include the origin: {0,0,1920,1080} and
    // {-1280,0,0,1024} give {-1280,0,1920,1080}.
    RECT r = l.monitors[0].area;
    for (auto const & m : l.monitors) {
        r.left = std::min(r.left, m.area.left);
        r.top = std::min(r.top, m.area.top);
        r.right = std::max(r.right, m.area.right);
        r.bottom = std::max(r.bottom, m.area.bottom);
    }
    return r;
}

int monitorCount() {
    MonitorList & l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    return static_cast<int>(l.monitors.size());
}

void useMonitors(std::vector<testing::Monitor> const & monitors) {
    MonitorList & l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    l.monitors = monitors;
}

}  // namespace win32

namespace testing {

void setMonitors(std::vector<Monitor> const & monitors) { win32::useMonitors(monitors); }

void resetMonitors() { setMonitors(defaultMonitors()); }

}  // namespace testing
}  // namespace platform
