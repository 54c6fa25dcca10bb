// What DefWindowProc does with the messages a window procedure passes on.
#include "windows.h"
#include "win32/desktop_windows.h"
#include "win32/input_internals.h"
#include "win32/utf8.h"
#include "win32/window_internals.h"
#include "win32/window_manager.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

using platform::win32::narrow;
using platform::win32::widen;
using platform::win32::windows::find;
using platform::win32::windows::manager;
using platform::win32::windows::Manager;
using platform::win32::windows::Window;

// The size counts characters including the terminator. At most size-1 are copied, and the count
// copied is returned. For example, "Hello" with size 4 gives "Hel" and returns 3.
LRESULT getText(HWND window, WPARAM size, LPARAM buffer, bool unicode) {
    if (!buffer || size == 0) return 0;
    std::wstring text = platform::win32::windowText(window);
    if (unicode) {
        auto * out = reinterpret_cast<wchar_t *>(buffer);
        size_t count = std::min<size_t>(text.size(), size - 1);
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), out);
        out[count] = 0;
        return static_cast<LRESULT>(count);
    }
    std::string n = narrow(text);
    auto * out = reinterpret_cast<char *>(buffer);
    size_t count = std::min<size_t>(n.size(), size - 1);
    std::memcpy(out, n.data(), count);
    out[count] = 0;
    return static_cast<LRESULT>(count);
}

void setText(HWND window, LPARAM text, bool unicode) {
    // A null text clears the title.
    if (!text) {
        platform::win32::setWindowText(window, std::wstring());
    } else if (unicode) {
        platform::win32::setWindowText(window, reinterpret_cast<wchar_t const *>(text));
    } else {
        platform::win32::setWindowText(window, widen(reinterpret_cast<char const *>(text)));
    }
}

LRESULT systemCommand(HWND window, WPARAM command) {
    // The low four bits of a system command are masked off before matching.
    switch (command & 0xFFF0) {
    case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
    case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
    case SC_KEYMENU:
        // The menu loop ends at once: there is nobody to pick an item.
        if (GetMenu(window)) {
            SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
            SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
        }
        break;
    default:
        // Moving and sizing by the user are driven by the tests (dragWindowFrame).
        break;
    }
    return 0;
}

// WM_SETICON keeps the window's icon of a size and answers the one before;
// WM_GETICON answers it.
LRESULT windowIcon(HWND window, bool set, WPARAM size, HICON icon) {
    // Any size above ICON_BIG, including ICON_SMALL2, answers 0 and leaves the window untouched.
    if (size > ICON_BIG) return 0;
    HICON before;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = find(m, window);
        if (!w) return 0;
        before = w->icons[size];
        if (set) w->icons[size] = icon;
    }
    // The desktop is told after the lock is released, even when the same icon is set again.
    if (set) platform::win32::desktop::iconChanged(window);
    return reinterpret_cast<LRESULT>(before);
}

}  // namespace

namespace platform {
namespace win32 {

LRESULT defaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    switch (message) {
    case WM_NCCREATE: {
        // The title is taken from the creation data, skipping integer-resource names. TRUE lets
        // creation go on.
        if (lParam) {
            if (unicode) {
                auto const * cs = reinterpret_cast<CREATESTRUCTW const *>(lParam);
                if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) setWindowText(window, cs->lpszName);
            } else {
                auto const * cs = reinterpret_cast<CREATESTRUCTA const *>(lParam);
                if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) setWindowText(window, widen(cs->lpszName));
            }
        }
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        return systemCommand(window, wParam);
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window.
        if (wParam == VK_F4 && (lParam & (1 << 29))) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_NCHITTEST: {
        // The coordinates are read as signed 16-bit values, so positions left of or above the
        // origin stay negative. For example, 0xFFF6 gives -10.
        POINT p = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        return hitTest(window, p);
    }
    case WM_SETICON:
    case WM_GETICON: return windowIcon(window, message == WM_SETICON, wParam, reinterpret_cast<HICON>(lParam));
    case WM_SETTEXT:
        setText(window, lParam, unicode);
        return TRUE;
    case WM_GETTEXT:
        return getText(window, wParam, lParam, unicode);
    case WM_GETTEXTLENGTH: {
        std::wstring text = windowText(window);
        // The length is given in the caller's encoding: wide characters, or bytes of the narrow
        // text.
        return static_cast<LRESULT>(unicode ? text.size() : narrow(text).size());
    }
    case WM_PAINT:
        // Validating clears the update region, so the same paint is not asked for again.
        validateWindow(window);
        return 0;
    case WM_ERASEBKGND:
        // This answers 1 when the class has a background brush, without painting anything here.
        return GetClassLongPtrA(window, GCL_HBRBACKGROUND) ? 1 : 0;
    case WM_ACTIVATE:
        // Focus moves only on activation while the window is not minimised, which the high word
        // reports.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(window);
        return 0;
    case WM_SETCURSOR:
        // The client area takes the class cursor, any other hit part takes the arrow, and
        // HTNOWHERE leaves the shape as it is.
        if (LOWORD(lParam) == HTCLIENT) {
            if (HCURSOR cursor = classCursor(window)) {
                SetCursor(cursor);
                return TRUE;
            }
        } else if (LOWORD(lParam) != HTNOWHERE) {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        }
        return FALSE;
    case WM_INPUTLANGCHANGEREQUEST:
        // Accepting the request switches the layout, which tells the window.
        activateKeyboardLayoutFor(window, reinterpret_cast<HKL>(lParam));
        return 0;
    case WM_INPUTLANGCHANGE:
        return TRUE;
    default:
        // Any other message answers 0.
        return 0;
    }
}

}  // namespace win32
}  // namespace platform
