// Activation, focus and capture.
#include "windows.h"
#include "win32/window_manager.h"

#include <mutex>

using namespace platform::win32::windows;

namespace platform {
namespace win32 {
namespace windows {

// Rejects unknown, foreign and child handles; a null handle deactivates whatever is active.
void activate(HWND handle) {
    Manager & m = manager();
    HWND old;
    bool oldIconic = false, newIconic = false;
    bool focusInOld = false;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (handle) {
            Window * w = find(m, handle);
            if (!w || w->foreign || (w->style & WS_CHILD)) return;
            newIconic = (w->style & WS_MINIMIZE) != 0;
        }
        old = m.active;
        // Activating the window that is already active sends nothing.
        if (old == handle) return;
        if (Window * o = find(m, old)) oldIconic = (o->style & WS_MINIMIZE) != 0;
        // Decided under the lock before focus can change, so focus is dropped only if it lay
        // inside the window losing activation.
        focusInOld = m.focus && old && descends(m, old, m.focus);
        m.active = handle;
    }
    // Messages go out after the lock is released, since window procedures may call back into the
    // manager, and IsWindow skips a window destroyed meanwhile. The order is WA_INACTIVE to the
    // old window, then focus cleared, then WA_ACTIVE to the new one, each naming the other in
    // lParam; the high word of wParam is 1 for a minimized window.
    if (old && IsWindow(old)) send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldIconic ? 1 : 0), reinterpret_cast<LPARAM>(handle));
    if (focusInOld) setFocusTo(nullptr);
    if (handle && IsWindow(handle))
        send(handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, newIconic ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

void setFocusTo(HWND handle) {
    Manager & m = manager();
    HWND old;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        old = m.focus;
        if (old == handle) return;
        m.focus = handle;
    }
    // The old window hears of the new focus first, through WM_KILLFOCUS with the new handle, and
    // then the new one gets WM_SETFOCUS with the old handle.
    if (old && IsWindow(old)) send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    if (handle && IsWindow(handle)) send(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

}  // namespace windows
}  // namespace win32
}  // namespace platform

// ---- Activation, focus, capture ----------------------------------------------

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND handle) {
    HWND top;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        // A child resolves to its top-level window, so asking for a child brings its top-level
        // window forward.
        top = topLevelOf(m, handle);
    }
    if (!top || !isTopLevel(top)) return FALSE;
    activate(top);
    return TRUE;
}

HWND GetActiveWindow() {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.active;
}

HWND SetActiveWindow(HWND handle) {
    HWND old = GetActiveWindow();
    if (handle && !isTopLevel(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Returns the window active before the call, even if activate declines the handle, as it does
    // for a foreign window.
    activate(handle);
    return old;
}

HWND SetFocus(HWND handle) {
    Manager & m = manager();
    HWND old;
    HWND top = nullptr;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        old = m.focus;
        if (handle) {
            Window * w = findOrFail(m, handle);
            // Unknown and foreign windows fail with null; a null handle passes and just clears
            // focus.
            if (!w || w->foreign) return nullptr;
            top = topLevelOf(m, handle);
        }
    }
    // Activating the top-level window first makes WM_ACTIVATE reach it before WM_SETFOCUS reaches
    // the new focus.
    if (top && GetActiveWindow() != top) activate(top);
    setFocusTo(handle);
    return old;
}

HWND GetFocus() {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.focus;
}

HWND SetCapture(HWND handle) {
    Manager & m = manager();
    HWND old;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (!findOrFail(m, handle)) return nullptr;
        old = m.capture;
        m.capture = handle;
    }
    // Only a different earlier holder is told it lost capture; lParam names the new holder.
    if (old && old != handle) send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return old;
}

BOOL ReleaseCapture() {
    Manager & m = manager();
    HWND old;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        old = m.capture;
        m.capture = nullptr;
    }
    if (old) send(old, WM_CAPTURECHANGED, 0, 0);
    // Succeeds even when nothing held capture.
    return TRUE;
}

HWND GetCapture() {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.capture;
}
