// The console's window and the two placement calls that act on it. The
// layer has no window manager yet; until it does, the console window is the
// only window these calls know.
#include "windows.h"
#include "platform/testing/console.h"

#include <mutex>

namespace {

// Example: the defaults give a rectangle from (64, 64) to (724, 404).
LONG const kDefaultLeft = 64;
LONG const kDefaultTop = 64;
LONG const kDefaultWidth = 660;
LONG const kDefaultHeight = 340;

struct ConsoleWindow {
    std::mutex lock;
    bool exists = false;
    RECT rect = {};
    bool minimized = false;
    HWND insertAfter = nullptr;
};

ConsoleWindow & window() {
    static ConsoleWindow * instance = new ConsoleWindow;
    return *instance;
}

// The address of this variable serves as the console window's HWND, which is therefore never null
// and the same on every call.
int consoleWindowTag;
HWND consoleHandle() { return reinterpret_cast<HWND>(&consoleWindowTag); }

// Null while no console window exists.
HWND WINAPI GetConsoleWindow() {
    ConsoleWindow & w = window();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.exists ? consoleHandle() : nullptr;
}

// Programs find GetConsoleWindow at run time in the system's kernel module.
struct KernelExports {
    // Runs during static initialisation, when kernelExports is constructed.
    KernelExports() {
        platform::win32::registerBuiltinModule("kernel32.dll", "GetConsoleWindow",
                                               reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetConsoleWindow)));
    }
} kernelExports;

// After closeConsoleWindow the same HWND is rejected until the window is opened again.
bool isConsoleWindow(ConsoleWindow const & w, HWND handle) { return w.exists && handle && handle == consoleHandle(); }

}  // namespace

namespace platform {
namespace win32 {

HWND openConsoleWindow() {
    ConsoleWindow & w = window();
    std::lock_guard<std::mutex> guard(w.lock);
    w.exists = true;
    // Every open resets position, size, minimized state and z-order, so nothing carries over from
    // an earlier console.
    w.rect = {kDefaultLeft, kDefaultTop, kDefaultLeft + kDefaultWidth, kDefaultTop + kDefaultHeight};
    w.minimized = false;
    w.insertAfter = nullptr;
    return consoleHandle();
}

void closeConsoleWindow() {
    ConsoleWindow & w = window();
    std::lock_guard<std::mutex> guard(w.lock);
    // Only clears exists. The old rectangle cannot be reached again before openConsoleWindow
    // resets it.
    w.exists = false;
}

bool consoleWindowRect(HWND handle, RECT * rect) {
    ConsoleWindow & w = window();
    std::lock_guard<std::mutex> guard(w.lock);
    if (!isConsoleWindow(w, handle)) return false;
    if (rect) *rect = w.rect;
    return true;
}

}  // namespace win32
}  // namespace platform

// A move keeps the size, and a resize keeps the top-left corner, with negative sizes clamped to 0.
// Example: from (64, 64, 724, 404), a move to (10, 20) with SWP_NOSIZE gives (10, 20, 670, 360).
BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    ConsoleWindow & w = window();
    std::lock_guard<std::mutex> guard(w.lock);
    if (!isConsoleWindow(w, handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!(flags & SWP_NOMOVE)) {
        LONG width = w.rect.right - w.rect.left;
        LONG height = w.rect.bottom - w.rect.top;
        w.rect = {x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        w.rect.right = w.rect.left + (cx > 0 ? cx : 0);
        w.rect.bottom = w.rect.top + (cy > 0 ? cy : 0);
    }
    // The handle is stored without being checked or interpreted.
    if (!(flags & SWP_NOZORDER)) w.insertAfter = insertAfter;
    return TRUE;
}

BOOL CloseWindow(HWND handle) {
    ConsoleWindow & w = window();
    std::lock_guard<std::mutex> guard(w.lock);
    if (!isConsoleWindow(w, handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only marks the window minimized; only openConsoleWindow clears the flag.
    w.minimized = true;
    return TRUE;
}

namespace platform {
namespace testing {

// Width and height are derived from the stored rectangle.
ConsoleWindowState consoleWindowState() {
    ConsoleWindow & w = window();
    std::lock_guard<std::mutex> guard(w.lock);
    return {w.exists, w.rect.left, w.rect.top, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top,
            w.minimized, w.insertAfter};
}

}  // namespace testing
}  // namespace platform
