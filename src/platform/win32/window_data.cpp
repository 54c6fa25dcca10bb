// A window's own values: its long values, its text and its menu.
#include "windows.h"
#include "win32/window_manager.h"
#include "win32/menu_internals.h"
#include "win32/utf8.h"
#include "win32/window_internals.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace platform::win32::windows;
using platform::win32::widen;
using platform::win32::narrow;

// ---- Long values -----------------------------------------------------------

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
    // Negative GWL_ indexes read window fields; other indexes go to readExtra on the window's own
    // extra buffer, sized from the class.
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // A child gives its parent, a top-level window its owner, as GetParent does.
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    // Styles pass through LONG, so a style with the top bit set, such as WS_POPUP, reads as
    // negative.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    default: return readExtra<LONG_PTR>(w->extra, index);
    }
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return 0;
    LONG_PTR old = 0;
    // Each case swaps a field and returns the old value. GWL_WNDPROC changes only this window's
    // procedure, not the class's. Nothing here sends messages or reports placement after a style
    // change.
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWL_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        // Only a top-level window's owner is replaced.
        if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(value);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        return old;
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWL_ID:
        old = w->id;
        w->id = value;
        return old;
    default: return swapExtra<LONG_PTR>(w->extra, index, value);
    }
}

LONG GetWindowLongA(HWND handle, int index) {
    // A non-negative index reads a LONG-sized value from the extra bytes. A negative one uses the
    // pointer-sized path and cuts the result to 32 bits. Only one path locks, because std::mutex
    // cannot be locked twice.
    if (index >= 0) {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = findOrFail(m, handle);
        if (!w) return 0;
        return readExtra<LONG>(w->extra, index);
    }
    return static_cast<LONG>(GetWindowLongPtrA(handle, index));
}

LONG SetWindowLongA(HWND handle, int index, LONG value) {
    // A non-negative index swaps a LONG-sized value in the extra bytes directly under the lock.
    if (index >= 0) {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = findOrFail(m, handle);
        if (!w) return 0;
        return swapExtra<LONG>(w->extra, index, value);
    }
    // Styles are 32-bit values with the top bit set; keep them unsigned.
    LONG_PTR wide = (index == GWL_STYLE || index == GWL_EXSTYLE)
                        ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                        : static_cast<LONG_PTR>(value);
    // The old value is cut back to 32 bits for the caller.
    return static_cast<LONG>(SetWindowLongPtrA(handle, index, wide));
}

// ---- Text ----------------------------------------------------------------

BOOL SetWindowTextA(HWND handle, LPCSTR text) {
    // The text is converted to the width the window's class was registered with before WM_SETTEXT
    // is sent, so the procedure gets its own encoding. Null text becomes empty. An unknown handle
    // returns FALSE without sending.
    platform::win32::WindowTarget t;
    if (!platform::win32::windowTarget(handle, &t)) return FALSE;
    if (t.unicode) {
        std::wstring wide = widen(text ? text : "");
        return static_cast<BOOL>(SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    }
    return static_cast<BOOL>(SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

// Mirrors SetWindowTextA, narrowing for an ANSI window and passing wide text through otherwise.
BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
    platform::win32::WindowTarget t;
    if (!platform::win32::windowTarget(handle, &t)) return FALSE;
    if (!t.unicode) {
        std::string n = narrow(text ? text : L"");
        return static_cast<BOOL>(SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(n.c_str())));
    }
    return static_cast<BOOL>(SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}

namespace {
// The text as the window's procedure gives it, whatever its character size.
bool queryText(HWND handle, std::wstring * text) {
    platform::win32::WindowTarget t;
    if (!platform::win32::windowTarget(handle, &t)) return false;
    // The length is asked for with the ANSI message for both widths. A negative answer counts as
    // zero.
    LRESULT length = SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0);
    if (length < 0) length = 0;
    if (t.unicode) {
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, 0);
        LRESULT n = SendMessageW(handle, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        *text = std::wstring(buffer.data(), static_cast<size_t>(std::max<LRESULT>(0, std::min<LRESULT>(n, length))));
    } else {
        std::vector<char> buffer(static_cast<size_t>(length) + 1, 0);
        LRESULT n = SendMessageA(handle, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        *text = widen(std::string(buffer.data(), static_cast<size_t>(std::max<LRESULT>(0, std::min<LRESULT>(n, length))))
                          .c_str());
    }
    return true;
}
}  // namespace

// Zero for a null buffer, a size of zero or less, or an unknown window. The narrowed text is cut
// to size-1 bytes and always terminated. The count returned leaves out the terminator: size 4 and
// text "hello" copy "hel" and return 3.
int GetWindowTextA(HWND handle, LPSTR text, int size) {
    std::wstring wide;
    if (!text || size <= 0 || !queryText(handle, &wide)) return 0;
    std::string n = narrow(wide);
    size_t count = std::min(n.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, n.data(), count);
    text[count] = 0;
    return static_cast<int>(count);
}

// Same as GetWindowTextA, counted in wide characters.
int GetWindowTextW(HWND handle, LPWSTR text, int size) {
    std::wstring wide;
    if (!text || size <= 0 || !queryText(handle, &wide)) return 0;
    size_t count = std::min(wide.size(), static_cast<size_t>(size - 1));
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(count), text);
    text[count] = 0;
    return static_cast<int>(count);
}

// Measured after narrowing, so it equals what GetWindowTextA copies when the buffer is large
// enough.
int GetWindowTextLengthA(HWND handle) {
    std::wstring wide;
    if (!queryText(handle, &wide)) return 0;
    return static_cast<int>(narrow(wide).size());
}

// ---- Menus on windows --------------------------------------------------------

HMENU GetMenu(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    // A child has no menu, because createWindow stores its menu argument as the id.
    if (!w || (w->style & WS_CHILD)) return nullptr;
    return w->menu;
}

BOOL SetMenu(HWND handle, HMENU menu) {
    // A null menu is allowed and removes the bar; anything else must be a menu.
    if (menu && !platform::win32::isMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = findOrFail(m, handle);
        if (!w) return FALSE;
        if (w->style & WS_CHILD) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        w->menu = menu;
    }
    // A menu bar changes frameOf's top for a top-level window and so the client height. Placement
    // is reported with moved false: WM_SIZE may be sent, WM_MOVE is not.
    reportPlacement(handle, false);
    return TRUE;
}

// Only reports whether the handle is a window.
BOOL DrawMenuBar(HWND handle) { return IsWindow(handle); }
