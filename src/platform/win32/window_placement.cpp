// Window rectangles, placement and state: showing, hiding, minimising,
// maximising, painting and enabling.
#include "windows.h"
#include "platform/testing/windows.h"
#include "win32/window_manager.h"
#include "win32/monitor_internals.h"

#include <algorithm>
#include <mutex>

using namespace platform::win32::windows;

namespace platform {
namespace win32 {
namespace windows {

// Visibility changes under the lock, but WM_SHOWWINDOW and any later deactivation or focus change
// happen only after the lock is released, because they run window procedures that may call back
// into the manager. An unknown handle gives false. An unchanged state returns early and sends no
// message.
bool setVisible(HWND handle, bool visible) {
    Manager & m = manager();
    bool was;
    bool deactivate = false;
    bool loseFocus = false;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = find(m, handle);
        if (!w) return false;
        was = (w->style & WS_VISIBLE) != 0;
        if (was == visible) return was;
        if (visible) {
            w->style |= WS_VISIBLE;
            w->needsPaint = true;
        } else {
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
            // When hiding, this records whether the window was active and whether the focus sits
            // in it or a descendant, so both can be cleared once the lock is gone.
            deactivate = m.active == handle;
            loseFocus = m.focus && descends(m, handle, m.focus);
        }
    }
    send(handle, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    if (deactivate) activate(nullptr);
    if (loseFocus) setFocusTo(nullptr);
    return was;
}

// normalRect is saved only from a normal window, so a later restore goes back to the last normal
// placement rather than to an iconic or earlier maximised rectangle.
void maximizeTo(HWND handle, RECT const & rect) {
    Manager & m = manager();
    bool moved;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = find(m, handle);
        if (!w) return;
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = w->rect;
        w->style = (w->style & ~static_cast<DWORD>(WS_MINIMIZE)) | WS_MAXIMIZE;
        moved = rect.left != w->rect.left || rect.top != w->rect.top;
        w->rect = rect;
        w->maximizedRect = rect;
        w->restoreToMaximized = false;
        // A client size of -1 by -1 can match no real size, so the next report always carries
        // WM_SIZE with the maximised state.
        w->reportedClient = {-1, -1};
    }
    reportPlacement(handle, moved);
}

// True only when the window exists and has at least one of the given bits.
bool isState(HWND handle, DWORD bit) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    return w && (w->style & bit);
}

}  // namespace windows
}  // namespace win32
}  // namespace platform

namespace {

enum class State { Normal, Minimized, Maximized };

// Switches between normal, minimised and maximised under the lock, then reports the placement with
// the lock released.
void setState(HWND handle, State state) {
    Manager & m = manager();
    bool moved = false;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = find(m, handle);
        if (!w) return;
        // Only a normal window's rectangle becomes the restore placement. Minimising a maximised
        // window keeps the normalRect saved before it was maximised.
        bool wasNormal = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
        if (wasNormal) w->normalRect = w->rect;
        bool const wasMaximized = (w->style & WS_MAXIMIZE) != 0;
        // For example, minimising a maximised window sets restoreToMaximized below. A later Normal
        // request on that minimised window then becomes Maximized here.
        if (state == State::Normal && (w->style & WS_MINIMIZE) && w->restoreToMaximized) state = State::Maximized;
        RECT before = w->rect;
        w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        switch (state) {
        case State::Normal:
            w->rect = w->normalRect;
            w->restoreToMaximized = false;
            break;
        case State::Minimized:
            w->style |= WS_MINIMIZE;
            w->restoreToMaximized = wasMaximized;
            // The parked rectangle is -32000,-32000 to -31840,-31972: 160 wide and 28 high, far
            // off screen.
            w->rect = {kIconicPosition, kIconicPosition, kIconicPosition + kIconicWidth, kIconicPosition + kIconicHeight};
            break;
        case State::Maximized: {
            w->style |= WS_MAXIMIZE;
            w->restoreToMaximized = false;
            // A child's rect is relative to its parent's client area, so a maximised child fills
            // that area from 0,0.
            if (Window * parent = w->parent ? find(m, w->parent) : nullptr) {
                SIZE s = clientSize(*parent);
                w->rect = {0, 0, s.cx, s.cy};
            } else if (w->maximizedRect.right > w->maximizedRect.left) {
                w->rect = w->maximizedRect;  // where the desktop showed it maximised
            } else {
                RECT area, work;
                platform::win32::primaryMonitor(&area, &work);
                w->rect = work;
            }
            break;
        }
        }
        // Only the top-left corner counts as a move. A pure resize leaves moved false.
        moved = before.left != w->rect.left || before.top != w->rect.top;
    }
    reportPlacement(handle, moved);
}

// Applies SetWindowPos's move, size and z-order parts under the lock, sending nothing. The caller
// reports and shows afterwards.
void place(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool * moved) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    if (!w) return;
    RECT r = w->rect;
    // A move keeps the current width and height, so a size given in the same call is measured from
    // the new corner.
    if (!(flags & SWP_NOMOVE)) {
        LONG width = r.right - r.left, height = r.bottom - r.top;
        r = {x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        // Negative sizes clamp to zero: cx -5 gives a width of 0.
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
    }
    if (!(flags & SWP_NOZORDER)) {
        w->insertAfter = insertAfter;
        if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    *moved = r.left != w->rect.left || r.top != w->rect.top;
    w->rect = r;
    // Moving a minimised or maximised window leaves its restore placement alone.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = r;
}

}  // namespace

// ---- Rectangles ------------------------------------------------------------

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
    // The stored rect is relative to the parent's client area, so only the corner is translated to
    // the screen; the size is kept.
    POINT o = windowOrigin(m, *w);
    *rect = {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
    // The client rectangle's origin is always 0,0.
    SIZE s = clientSize(*w);
    *rect = {0, 0, s.cx, s.cy};
    return TRUE;
}

// Grows a client rectangle by the frame on each side. With a frame of 4 on every side, 0,0,100,100
// becomes -4,-4,104,104.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Frame f = frameOf(style, exStyle, menu != FALSE);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND handle, LPPOINT point) {
    // A null point fails without setting the last error, unlike the rectangle functions.
    if (!point) return FALSE;
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
    // ScreenToClient subtracts the same origin, so a round trip returns the original point.
    POINT o = clientOrigin(m, *w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point) {
    if (!point) return FALSE;
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
    POINT o = clientOrigin(m, *w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// ---- Placement and state ----------------------------------------------------

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!IsWindow(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool moved = false;
    // Hiding comes before the report and showing after it, so a newly shown window has already
    // received its WM_MOVE and WM_SIZE. Activation needs a visible top-level window and no
    // SWP_NOACTIVATE. An existing window always gives TRUE.
    place(handle, insertAfter, x, y, cx, cy, flags, &moved);
    if (flags & SWP_HIDEWINDOW) setVisible(handle, false);
    reportPlacement(handle, moved);
    if (flags & SWP_SHOWWINDOW) setVisible(handle, true);
    if (!(flags & SWP_NOACTIVATE) && isTopLevel(handle) && IsWindowVisible(handle)) activate(handle);
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
    // The repaint flag is ignored; the z-order and activation never change.
    return SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ShowWindow(HWND handle, int command) {
    if (!IsWindow(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The state is read once, before anything changes. The result is the earlier visibility, not
    // success.
    bool topLevel = isTopLevel(handle);
    bool iconic = IsIconic(handle) != FALSE;
    bool zoomed = IsZoomed(handle) != FALSE;
    // The visibility bit is read from the style rather than from IsWindowVisible.
    bool was = (GetWindowLongA(handle, GWL_STYLE) & WS_VISIBLE) != 0;
    switch (command) {
    case SW_HIDE:
        setVisible(handle, false);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        if (!iconic) setState(handle, State::Minimized);
        setVisible(handle, true);
        // Only SW_SHOWMINIMIZED on a top-level window activates it. The other minimise commands
        // take activation away if the window held it.
        if (command == SW_SHOWMINIMIZED && topLevel)
            activate(handle);
        else if (GetActiveWindow() == handle)
            activate(nullptr);
        break;
    case SW_SHOWMAXIMIZED:
        // An already maximised window is neither recomputed nor reported again.
        if (!zoomed) setState(handle, State::Maximized);
        setVisible(handle, true);
        if (topLevel) activate(handle);
        break;
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        // A normal window is not moved back to normalRect; only a minimised or maximised one is
        // restored.
        if (iconic || zoomed) setState(handle, State::Normal);
        setVisible(handle, true);
        if (topLevel && command != SW_SHOWNOACTIVATE) activate(handle);
        break;
    case SW_SHOW:
        setVisible(handle, true);
        if (topLevel) activate(handle);
        break;
    case SW_SHOWNA:
        setVisible(handle, true);
        break;
    default:
        // An unknown command fails before anything has changed.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return was ? TRUE : FALSE;
}

// Minimises rather than destroys, and leaves visibility as it was.
BOOL CloseWindow(HWND handle) {
    if (!IsWindow(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!IsIconic(handle)) setState(handle, State::Minimized);
    if (GetActiveWindow() == handle) activate(nullptr);
    return TRUE;
}

BOOL UpdateWindow(HWND handle) {
    bool paint;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = findOrFail(m, handle);
        if (!w) return FALSE;
        // A pending paint is delivered only to a visible window, and it is sent after the lock is
        // released.
        paint = w->needsPaint && (w->style & WS_VISIBLE);
    }
    if (paint) send(handle, WM_PAINT, 0, 0);
    return TRUE;
}

// The rectangle and the erase flag are ignored; the whole window becomes due for painting.
BOOL InvalidateRect(HWND handle, RECT const *, BOOL) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
    w->needsPaint = true;
    return TRUE;
}

// This clears the flag that UpdateWindow checks, so a later UpdateWindow sends nothing.
BOOL ValidateRect(HWND handle, RECT const *) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
    w->needsPaint = false;
    return TRUE;
}

// Returns whether the window was disabled before the call. WM_ENABLE is sent only when the state
// actually changes.
BOOL EnableWindow(HWND handle, BOOL enable) {
    bool wasDisabled;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = findOrFail(m, handle);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // For example, disabling an already disabled window compares true with true and returns
        // TRUE with no message.
        if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
        if (enable)
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
    }
    send(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    // An unknown handle reads as not enabled.
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace platform {
namespace win32 {

// Starts from the primary monitor's work area for the maximised size and position, the system
// minimum tracking size and the virtual screen as the maximum. The window procedure may then
// change any of them through WM_GETMINMAXINFO.
MINMAXINFO trackingLimits(HWND handle) {
    MINMAXINFO info = {};
    RECT area, work;
    primaryMonitor(&area, &work);
    info.ptMaxSize = {work.right - work.left, work.bottom - work.top};
    info.ptMaxPosition = {work.left, work.top};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    send(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

}  // namespace win32
}  // namespace platform

// ---- Test control ------------------------------------------------------------------

namespace platform {
namespace testing {

// Acts like a user drag of the frame: the move is bracketed by WM_ENTERSIZEMOVE and
// WM_EXITSIZEMOVE, and the size is clamped to the tracking limits.
void dragWindowFrame(HWND handle, RECT const & rect) {
    if (!IsWindow(handle)) return;
    send(handle, WM_ENTERSIZEMOVE, 0, 0);
    MINMAXINFO const info = platform::win32::trackingLimits(handle);
    // With a minimum track width of 120, a requested width of 50 becomes 120. The corner stays at
    // rect.left and rect.top whatever the clamp does.
    LONG width = std::max<LONG>(rect.right - rect.left, info.ptMinTrackSize.x);
    LONG height = std::max<LONG>(rect.bottom - rect.top, info.ptMinTrackSize.y);
    width = std::min<LONG>(width, info.ptMaxTrackSize.x);
    height = std::min<LONG>(height, info.ptMaxTrackSize.y);
    SetWindowPos(handle, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    send(handle, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace testing
}  // namespace platform
