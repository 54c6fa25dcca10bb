#include "windows.h"
#include "platform/testing/console.h"

#include <mutex>
#include <vector>

static_assert(sizeof(MONITORINFO) == 40, "MONITORINFO has the Windows size");

namespace {

struct MonitorList {
    std::mutex lock;
    std::vector<platform::testing::Monitor> monitors;
};

std::vector<platform::testing::Monitor> defaultMonitors() {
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
    if (value == 0 || value > monitors.size()) return false;
    *index = value - 1;
    return true;
}

bool contains(RECT const & r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

HMONITOR primary(std::vector<platform::testing::Monitor> const & monitors) {
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary) return handleOf(i);
    return monitors.empty() ? nullptr : handleOf(0);
}

}  // namespace

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    RECT rect;
    bool placed = platform::win32::consoleWindowRect(window, &rect);
    MonitorList & l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    if (placed) {
        for (size_t i = 0; i < l.monitors.size(); ++i)
            if (contains(l.monitors[i].area, rect.left, rect.top)) return handleOf(i);
    }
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
        if (!callback(handleOf(i), nullptr, &r, data)) break;
    }
    return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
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
namespace testing {

void setMonitors(std::vector<Monitor> const & monitors) {
    MonitorList & l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    l.monitors = monitors;
}

void resetMonitors() { setMonitors(defaultMonitors()); }

}  // namespace testing
}  // namespace platform
