// The headless window manager's core: the windows' table, their geometry and
// placement reports, the console window and what the rest of the layer asks
// of windows. The manager's lock is never held while a window procedure runs,
// so procedures may call back into it.
#include "windows.h"
#include "platform/testing/console.h"
#include "platform/testing/windows.h"
#include "win32/utf8.h"
#include "win32/window_manager.h"
#include "win32/module_internals.h"
#include "win32/window_internals.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace win32 {
namespace windows {

Manager & manager() {
    // A local static is initialised once even when threads race on the first call.
    static Manager * instance = new Manager;  // outlives static destructors
    return *instance;
}

// Takes no lock, so callers hold m.lock. The pointer into the table is good only until that entry
// is erased.
Window * find(Manager & m, HWND handle) {
    auto it = m.windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == m.windows.end() ? nullptr : &it->second;
}

Window * findOrFail(Manager & m, HWND handle) {
    Window * w = find(m, handle);
    // Only a miss sets the error; a hit leaves the last error as it was.
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

Frame frameOf(DWORD style, DWORD exStyle, bool menu) {
    LONG border = 0;
    // The border comes from the thick frame first, then a dialog frame, then a plain border;
    // client and static edges add to it. WS_CAPTION includes WS_DLGFRAME, so a captioned window
    // without a thick frame has kDialogFrame sides. The caption adds to the top only when both
    // WS_CAPTION bits are set, and a menu bar only for non-child windows.
    if (style & WS_THICKFRAME)
        border = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        border = kDialogFrame;
    else if (style & WS_BORDER)
        border = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE) border += kClientEdge;
    if (exStyle & WS_EX_STATICEDGE) border += kStaticEdge;
    Frame f = {border, border, border, border};
    if ((style & WS_CAPTION) == WS_CAPTION) f.top += (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
    if (menu && !(style & WS_CHILD)) f.top += kMenuBar;
    return f;
}

Frame frameOf(Window const & w) { return frameOf(w.style, w.exStyle, w.menu != nullptr); }

SIZE clientSize(Window const & w) {
    // A minimised window has no client area. Otherwise the client is the window rectangle less the
    // frame, clamped at zero.
    if (w.style & WS_MINIMIZE) return {0, 0};
    Frame f = frameOf(w);
    LONG width = (w.rect.right - w.rect.left) - f.left - f.right;
    LONG height = (w.rect.bottom - w.rect.top) - f.top - f.bottom;
    return {std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

// A child's rect is relative to its parent's client origin, so the screen origin is built up the
// parent chain. A top-level rect is already in screen coordinates.
POINT windowOrigin(Manager & m, Window const & w) {
    POINT p = {w.rect.left, w.rect.top};
    if (w.parent) {
        if (Window * parent = find(m, w.parent)) {
            POINT o = clientOrigin(m, *parent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

POINT clientOrigin(Manager & m, Window const & w) {
    POINT p = windowOrigin(m, w);
    // A minimised window has no frame offset, so its client origin is its window origin.
    if (!(w.style & WS_MINIMIZE)) {
        Frame f = frameOf(w);
        p.x += f.left;
        p.y += f.top;
    }
    return p;
}

namespace {

// The client origin relative to the parent's client area, as WM_MOVE gives it.
POINT movePosition(Manager & m, Window const & w) {
    // For a top-level window this is the screen client origin. For a child it is its rect corner
    // plus its own frame, in the parent's client coordinates.
    if (!w.parent) return clientOrigin(m, w);
    POINT p = {w.rect.left, w.rect.top};
    if (!(w.style & WS_MINIMIZE)) {
        Frame f = frameOf(w);
        p.x += f.left;
        p.y += f.top;
    }
    return p;
}

LPARAM pointParam(LONG x, LONG y) {
    // Each coordinate is cut to signed 16 bits, so negative positions survive: x of -5 becomes the
    // low word 0xFFFB.
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

}  // namespace

// Climbs parent links of WS_CHILD windows only. It stops at a missing parent and returns the last
// window found, or null for an unknown handle.
HWND topLevelOf(Manager & m, HWND handle) {
    Window * w = find(m, handle);
    while (w && (w->style & WS_CHILD) && w->parent) {
        Window * parent = find(m, w->parent);
        if (!parent) break;
        w = parent;
    }
    return w ? w->handle : nullptr;
}

// A window counts as descending from itself. Parent links are followed whatever the WS_CHILD bit
// says.
bool descends(Manager & m, HWND ancestor, HWND handle) {
    Window * w = find(m, handle);
    while (w) {
        if (w->handle == ancestor) return true;
        w = w->parent ? find(m, w->parent) : nullptr;
    }
    return false;
}

// Internal notifications go through the ANSI entry point whatever the window's width.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}

// Everything is computed under the lock, and messages are sent after it is released. WM_SIZE goes
// out only when the client size differs from the last one reported, or always while minimised with
// SIZE_MINIMIZED. reportedClient is updated before sending, so a nested report from the handler
// does not repeat the same size. A size change also marks the window as owing a paint.
void reportPlacement(HWND handle, bool moved) {
    Manager & m = manager();
    LPARAM moveParam = 0;
    bool sizeChanged = false;
    WPARAM sizeType = SIZE_RESTORED;
    SIZE size = {};
    {
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = find(m, handle);
        if (!w) return;
        POINT p = movePosition(m, *w);
        moveParam = pointParam(p.x, p.y);
        size = clientSize(*w);
        sizeChanged = size.cx != w->reportedClient.cx || size.cy != w->reportedClient.cy;
        if (w->style & WS_MINIMIZE) {
            sizeType = SIZE_MINIMIZED;
            sizeChanged = true;
        } else if (w->style & WS_MAXIMIZE) {
            sizeType = SIZE_MAXIMIZED;
        }
        w->reportedClient = size;
        if (sizeChanged) w->needsPaint = true;
    }
    if (moved) send(handle, WM_MOVE, 0, moveParam);
    if (sizeChanged) send(handle, WM_SIZE, sizeType, MAKELPARAM(size.cx, size.cy));
}

bool isTopLevel(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    // Foreign windows such as the console are not counted as top-level.
    return w && !(w->style & WS_CHILD) && !w->foreign;
}

}  // namespace windows
}  // namespace win32
}  // namespace platform

using namespace platform::win32::windows;

// ---- The console window --------------------------------------------------------

namespace {

LRESULT CALLBACK consoleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Null while no console window is open.
HWND WINAPI GetConsoleWindow() {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.console;
}

// Programs find GetConsoleWindow at run time in the system's kernel module.
struct KernelExports {
    // Runs during static initialisation, so the export exists before main.
    KernelExports() {
        platform::win32::registerBuiltinModule(
            "kernel32.dll", "GetConsoleWindow",
            reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetConsoleWindow)));
    }
} kernelExports;

// The console window's fixed screen rectangle.
LONG const kConsoleLeft = 64;
LONG const kConsoleTop = 64;
LONG const kConsoleWidth = 660;
LONG const kConsoleHeight = 340;

}  // namespace

namespace platform {
namespace win32 {

HWND openConsoleWindow() {
    // The class is registered only on the first call.
    static ATOM atom = [] {
        WNDCLASSA c = {};
        c.lpfnWndProc = consoleWindowProc;
        c.lpszClassName = "ConsoleWindowClass";
        return RegisterClassA(&c);
    }();
    (void)atom;
    // Created without the lock, which CreateWindowExA takes itself. The lock is then taken again
    // to mark the window foreign, so plain DestroyWindow and destroyAllWindows leave it alone.
    // Thread 0 means no thread pumps it. It is made visible by setting the style directly, without
    // ShowWindow. m.console is set even if creation returned null.
    HWND handle = CreateWindowExA(0, "ConsoleWindowClass", "", WS_OVERLAPPEDWINDOW, kConsoleLeft, kConsoleTop,
                                  kConsoleWidth, kConsoleHeight, nullptr, nullptr, nullptr, nullptr);
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    if (Window * w = find(m, handle)) {
        w->foreign = true;
        w->threadId = 0;
        w->style |= WS_VISIBLE;
    }
    m.console = handle;
    return handle;
}

// m.console is cleared before destroying, so sendNcDestroyAndFree finds nothing to clear. Force is
// needed because the window is foreign.
void closeConsoleWindow() {
    HWND handle;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        handle = m.console;
        m.console = nullptr;
    }
    if (handle) destroyWindow(handle, true);
}

// ---- What the rest of the layer asks of windows ----------------------------------

bool windowTarget(HWND handle, WindowTarget * target) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return false;
    target->proc = w->proc;
    target->unicode = w->unicode;
    target->threadId = w->threadId;
    return true;
}

// Also true when the window is the ancestor itself.
bool isWindowOrDescendant(HWND ancestor, HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return descends(m, ancestor, handle);
}

// Sorting on w.order gives creation order. Foreign windows such as the console are included,
// unlike in isTopLevel.
std::vector<HWND> topLevelWindows() {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    std::vector<std::pair<uint64_t, HWND>> found;
    for (auto const & entry : m.windows)
        if (!(entry.second.style & WS_CHILD)) found.push_back({entry.second.order, entry.second.handle});
    std::sort(found.begin(), found.end());
    std::vector<HWND> result;
    for (auto const & f : found) result.push_back(f.second);
    return result;
}

bool windowPlacementRect(HWND handle, RECT * rect) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    if (!w) return false;
    // A minimised window reports its normal rect. A child's rect is moved to the screen by its
    // parent's client origin.
    RECT r = (w->style & WS_MINIMIZE) ? w->normalRect : w->rect;
    if (w->parent) {
        if (Window * parent = find(m, w->parent)) {
            POINT o = clientOrigin(m, *parent);
            r = {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
        }
    }
    *rect = r;
    return true;
}

HWND lastInsertAfter(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    return w ? w->insertAfter : nullptr;
}

// The point is measured from the window origin, and anything outside is HTNOWHERE. A minimised
// window is HTCAPTION everywhere.
LRESULT hitTest(HWND handle, POINT p) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    if (!w) return HTNOWHERE;
    POINT o = windowOrigin(m, *w);
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    LONG x = p.x - o.x, y = p.y - o.y;
    if (x < 0 || y < 0 || x >= width || y >= height) return HTNOWHERE;
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    Frame f = frameOf(*w);
    SIZE client = clientSize(*w);
    if (x >= f.left && x < f.left + client.cx && y >= f.top && y < f.top + client.cy) return HTCLIENT;
    LONG edge = f.left;
    LONG caption = (w->style & WS_CAPTION) == WS_CAPTION ? ((w->exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption) : 0;
    // The band between the top border and the client area is split: caption height first, then
    // menu.
    if (y >= edge && y < f.top && x >= edge && x < width - edge) return y < edge + caption ? HTCAPTION : HTMENU;
    // A frame that cannot be resized is all border. Otherwise corners are checked before edges: x
    // < edge and y < edge give HTTOPLEFT.
    if (!(w->style & WS_THICKFRAME)) return HTBORDER;
    bool left = x < edge, right = x >= width - edge, top = y < edge, bottom = y >= height - edge;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    return HTBORDER;
}

HCURSOR classCursor(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    return w ? w->windowClass->cursor : nullptr;
}

std::wstring windowText(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    return w ? w->text : std::wstring();
}

void setWindowText(HWND handle, std::wstring const & text) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    if (Window * w = find(m, handle)) w->text = text;
}

void validateWindow(HWND handle) { ValidateRect(handle, nullptr); }

// Destroys one non-foreign top-level window at a time and scans again under the lock each time,
// because a destruction can remove or create others. Children go with their parents. Resetting
// cascade makes default positions start over.
void destroyAllWindows() {
    Manager & m = manager();
    for (;;) {
        HWND victim = nullptr;
        {
            std::lock_guard<std::mutex> guard(m.lock);
            for (auto const & entry : m.windows)
                if (!(entry.second.style & WS_CHILD) && !entry.second.foreign && !entry.second.destroying) {
                    victim = entry.second.handle;
                    break;
                }
        }
        if (!victim) break;
        destroyWindow(victim, false);
    }
    std::lock_guard<std::mutex> guard(m.lock);
    m.cascade = 0;
}

}  // namespace win32

// ---- Test control ------------------------------------------------------------------

namespace testing {

// The console handle is read under the lock, and the other queries run without it, since
// windowPlacementRect, IsIconic and lastInsertAfter lock for themselves. A missing or vanished
// console gives the empty state.
ConsoleWindowState consoleWindowState() {
    HWND console = nullptr;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        console = m.console;
    }
    RECT r = {};
    if (!console || !platform::win32::windowPlacementRect(console, &r)) return {false, 0, 0, 0, 0, false, nullptr};
    return {true, r.left, r.top, r.right - r.left, r.bottom - r.top, IsIconic(console) != FALSE,
            platform::win32::lastInsertAfter(console)};
}

}  // namespace testing
}  // namespace platform
