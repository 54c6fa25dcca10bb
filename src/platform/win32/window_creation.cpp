// Creating and destroying windows, and what a window is: its parent, owner,
// thread and visibility.
#include "windows.h"
#include "win32/window_manager.h"
#include "win32/desktop_windows.h"
#include "win32/menu_internals.h"
#include "win32/message_internals.h"
#include "win32/monitor_internals.h"
#include "win32/utf8.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using namespace platform::win32::windows;
using platform::win32::widen;

namespace {

// Takes each window whose owner (owned true) or parent (owned false) is the given handle. Sorting
// on w.order returns them in creation order, whatever order m.windows iterates in. The caller must
// hold m.lock.
std::vector<HWND> childrenOf(Manager & m, HWND parent, bool owned) {
    std::vector<std::pair<uint64_t, HWND>> found;
    for (auto const & entry : m.windows) {
        Window const & w = entry.second;
        if ((owned ? w.owner : w.parent) == parent) found.push_back({w.order, w.handle});
    }
    std::sort(found.begin(), found.end());
    std::vector<HWND> result;
    for (auto const & f : found) result.push_back(f.second);
    return result;
}

// Holds both character widths. When atom is nonzero, className is empty and the class is found by
// atom. Only the A entry point fills nameA and classA, and only the W entry point fills nameW and
// classW, so the other width's CREATESTRUCT carries nulls.
struct CreateArguments {
    DWORD exStyle;
    std::wstring className;
    ATOM atom;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
    bool unicode;
    LPCSTR nameA;
    LPCWSTR nameW;
    LPCSTR classA;
    LPCWSTR classW;
};

// Under the lock it finds the class and parent and inserts the Window. WM_NCCREATE and WM_CREATE
// are then sent without the lock, so the procedure may call back in. Placement is reported and the
// requested show state applied last. A procedure can destroy the window at any of these steps,
// which is why IsWindow is checked repeatedly.
HWND createWindow(CreateArguments const & a) {
    Manager & m = manager();
    HWND handle;
    DWORD requested = a.style;
    RECT rect;
    // Other threads may post to the window before this one first reads its queue.
    platform::win32::makeThreadQueue();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        std::shared_ptr<WindowClass> c = findClass(m, a.className, a.atom);
        if (!c) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // WS_CHILD with no parent fails with ERROR_TLW_WITH_WSCHILD. A parent handle that names no
        // window fails with ERROR_INVALID_WINDOW_HANDLE, for children and top-level windows alike.
        bool child = (a.style & WS_CHILD) != 0;
        Window * parent = nullptr;
        if (a.parent) {
            parent = find(m, a.parent);
            if (!parent) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        } else if (child) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        Window w;
        // Handles are successive values of m.nextHandle, stepped by 4.
        w.handle = handle = reinterpret_cast<HWND>(m.nextHandle);
        m.nextHandle += 4;
        w.windowClass = c;
        // Visible, minimised and maximised are removed from the stored style but kept in
        // requested. The ShowWindow calls after creation set them, so the window is hidden while
        // WM_NCCREATE and WM_CREATE run.
        w.style = a.style & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        // Overlapped windows always have a caption.
        if (!child && !(a.style & WS_POPUP)) w.style |= WS_CAPTION | WS_CLIPSIBLINGS;
        w.exStyle = a.exStyle;
        // For a child the menu argument is its id. For a top-level window it is the menu, and a
        // given parent becomes the owner, raised to that parent's top-level ancestor.
        if (child) {
            w.parent = a.parent;
            w.id = reinterpret_cast<LONG_PTR>(a.menu);
        } else {
            w.owner = parent ? topLevelOf(m, a.parent) : nullptr;
            w.menu = a.menu;
        }
        int x = a.x, y = a.y, width = a.width, height = a.height;
        bool overlapped = !child && !(a.style & WS_POPUP);
        RECT area, work;
        platform::win32::primaryMonitor(&area, &work);
        // Overlapped windows cascade in steps of 26 through eight places. With work.left 0 and
        // m.cascade at 2, x is 26 + 52 = 78. Popups and children go to 0,0. Note that y is
        // replaced only when x is CW_USEDEFAULT.
        if (x == CW_USEDEFAULT) {
            if (overlapped) {
                LONG step = 26 * (m.cascade++ % 8);
                x = work.left + 26 + step;
                y = work.top + 26 + step;
            } else {
                x = y = 0;
            }
        }
        // Only width is tested, and height is defaulted with it. Overlapped windows get three
        // quarters of the work area, so 1920 by 1040 gives 1440 by 780; other windows get zero.
        if (width == CW_USEDEFAULT) {
            if (overlapped) {
                width = (work.right - work.left) * 3 / 4;
                height = (work.bottom - work.top) * 3 / 4;
            } else {
                width = height = 0;
            }
        }
        // Negative sizes are clamped to zero. The normal rectangle starts out equal to the placed
        // one.
        w.rect = rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w.normalRect = w.rect;
        w.instance = a.instance;
        w.proc = c->proc;
        w.unicode = c->unicode;
        w.extra.assign(static_cast<size_t>(c->windowExtra), 0);
        w.threadId = GetCurrentThreadId();
        w.order = m.nextOrder++;
        // Counts the window against its class, so unregisterClass refuses while it exists.
        ++c->windows;
        m.windows[reinterpret_cast<uintptr_t>(handle)] = w;
    }

    // The style passed is the one requested, including the bits removed from w.style, and the
    // rectangle is the one after defaults. Both structures are built, but only the one matching
    // a.unicode is sent.
    CREATESTRUCTA csA = {a.param, a.instance, a.menu, a.parent, static_cast<int>(rect.bottom - rect.top),
                         static_cast<int>(rect.right - rect.left), static_cast<int>(rect.top),
                         static_cast<int>(rect.left), static_cast<LONG>(requested), a.nameA, a.classA, a.exStyle};
    CREATESTRUCTW csW = {a.param, a.instance, a.menu, a.parent, csA.cy, csA.cx, csA.y, csA.x,
                         static_cast<LONG>(requested), a.nameW, a.classW, a.exStyle};
    LPARAM cs = a.unicode ? reinterpret_cast<LPARAM>(&csW) : reinterpret_cast<LPARAM>(&csA);
    // A zero from WM_NCCREATE or -1 from WM_CREATE destroys the window and fails creation.
    // WM_CREATE is skipped if WM_NCCREATE's handler already destroyed the window.
    if (!send(handle, WM_NCCREATE, 0, cs)) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (IsWindow(handle) && send(handle, WM_CREATE, 0, cs) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;
    // Only non-child windows are reported to the desktop. Placement is reported with moved true,
    // so WM_MOVE is always sent.
    if (!(a.style & WS_CHILD)) platform::win32::desktop::windowCreated(handle);
    reportPlacement(handle, true);
    // Maximise takes precedence over minimise. WS_MAXIMIZE with WS_VISIBLE shows maximised, while
    // WS_MINIMIZE shows minimised without activation whether or not WS_VISIBLE is set.
    if (requested & WS_MAXIMIZE)
        ShowWindow(handle, (requested & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
    else if (requested & WS_MINIMIZE)
        ShowWindow(handle, SW_SHOWMINNOACTIVE);
    else if (requested & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    // Null if a handler destroyed the window during the ShowWindow calls.
    return IsWindow(handle) ? handle : nullptr;
}

// WM_DESTROY reaches a parent before its children, depth first in creation order. The child list
// is a snapshot. Each child is checked again and marked destroying under the lock before the
// recursion, so children already gone or already being destroyed are skipped. The lock is never
// held across a send.
void sendDestroy(HWND handle) {
    send(handle, WM_DESTROY, 0, 0);
    Manager & m = manager();
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        children = childrenOf(m, handle, false);
    }
    for (HWND child : children) {
        {
            std::lock_guard<std::mutex> guard(m.lock);
            Window * w = find(m, child);
            if (!w || w->destroying) continue;
            w->destroying = true;
        }
        sendDestroy(child);
    }
}

// Works in reverse order: children are freed first, then WM_NCDESTROY goes to this window, then it
// leaves the table. If it is no longer in the table after WM_NCDESTROY, the rest is skipped,
// including dropping queued messages and destroying the menu.
void sendNcDestroyAndFree(HWND handle) {
    Manager & m = manager();
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        children = childrenOf(m, handle, false);
    }
    for (HWND child : children) sendNcDestroyAndFree(child);
    send(handle, WM_NCDESTROY, 0, 0);
    platform::win32::desktop::windowDestroyed(handle);
    HMENU menu = nullptr;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = find(m, handle);
        if (!w) return;
        // Only a top-level window's menu is destroyed with it, and only if it is still a menu; a
        // child's slot holds no menu.
        if (!(w->style & WS_CHILD)) menu = w->menu;
        --w->windowClass->windows;
        m.windows.erase(reinterpret_cast<uintptr_t>(handle));
        // Manager fields that named this window are cleared so they never point at a freed handle.
        if (m.active == handle) m.active = nullptr;
        if (m.focus == handle) m.focus = nullptr;
        if (m.capture == handle) m.capture = nullptr;
        if (m.console == handle) m.console = nullptr;
    }
    platform::win32::dropQueuedMessages(handle);
    if (menu && platform::win32::isMenu(menu)) DestroyMenu(menu);
}

}  // namespace

namespace platform {
namespace win32 {
namespace windows {

// Marks the window destroying, so a nested call returns TRUE at once. It then destroys owned
// windows, releases capture held by the window or a descendant, hides it, deactivates it and drops
// focus if it was inside. Last comes WM_DESTROY top-down and WM_NCDESTROY bottom-up. A foreign
// window needs force; otherwise ERROR_ACCESS_DENIED.
BOOL destroyWindow(HWND handle, bool force) {
    Manager & m = manager();
    std::vector<HWND> owned;
    bool wasActive = false;
    bool hadFocus = false;
    bool hadCapture = false;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = findOrFail(m, handle);
        if (!w) return FALSE;
        if (w->foreign && !force) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return TRUE;
        w->destroying = true;
        owned = childrenOf(m, handle, true);
        wasActive = m.active == handle;
        hadFocus = m.focus && descends(m, handle, m.focus);
        hadCapture = m.capture && descends(m, handle, m.capture);
    }
    for (HWND o : owned) destroyWindow(o, force);
    if (hadCapture) ReleaseCapture();
    setVisible(handle, false);
    if (wasActive) activate(nullptr);
    if (hadFocus) setFocusTo(nullptr);
    sendDestroy(handle);
    sendNcDestroyAndFree(handle);
    return TRUE;
}

}  // namespace windows
}  // namespace win32
}  // namespace platform

// ---- Creation and destruction --------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // A null class name fails with ERROR_CANNOT_FIND_WND_CLASS. An integer-resource value is used
    // as an atom; anything else is widened. Unicode is false, so the procedure gets CREATESTRUCTA.
    if (!className) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    bool atom = IS_INTRESOURCE(className);
    CreateArguments a = {exStyle, atom ? std::wstring() : widen(className),
                         static_cast<ATOM>(atom ? reinterpret_cast<ULONG_PTR>(className) : 0), style, x, y, width,
                         height, parent, menu, instance, param, false, windowName, nullptr, className, nullptr};
    HWND handle = createWindow(a);
    return handle;
}

// The wide form matches the ANSI one, with Unicode true, so the procedure gets CREATESTRUCTW.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    bool atom = IS_INTRESOURCE(className);
    CreateArguments a = {exStyle, atom ? std::wstring() : std::wstring(className),
                         static_cast<ATOM>(atom ? reinterpret_cast<ULONG_PTR>(className) : 0), style, x, y, width,
                         height, parent, menu, instance, param, true, nullptr, windowName, nullptr, className};
    return createWindow(a);
}

BOOL DestroyWindow(HWND handle) { return destroyWindow(handle, false); }

BOOL IsWindow(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return find(m, handle) != nullptr;
}

// Visible only if the window and each parent up the chain have WS_VISIBLE. The walk follows
// parents of WS_CHILD windows only, so an owner's visibility never counts.
BOOL IsWindowVisible(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    if (!w) return FALSE;
    while (w) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        w = (w->style & WS_CHILD) && w->parent ? find(m, w->parent) : nullptr;
    }
    return TRUE;
}

BOOL IsIconic(HWND handle) { return isState(handle, WS_MINIMIZE) ? TRUE : FALSE; }
BOOL IsZoomed(HWND handle) { return isState(handle, WS_MAXIMIZE) ? TRUE : FALSE; }

// Only true descendants count. A window is not its own child, and the parent must exist.
BOOL IsChild(HWND parent, HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return parent != handle && find(m, parent) && descends(m, parent, handle) ? TRUE : FALSE;
}

// A child gives its parent, a top-level window its owner.
HWND GetParent(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// Every window belongs to this process. The console window reports thread 0.
DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return 0;
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
}
