// The headless window manager: window classes, windows, their rectangles,
// states, activation, focus and capture. The manager's lock is never held
// while a window procedure runs, so procedures may call back into it.
#include "windows.h"
#include "platform/testing/console.h"
#include "platform/testing/windows.h"
#include "win32/utf8.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using platform::win32::widen;
using platform::win32::narrow;

LONG const kSizingFrame = 4;
LONG const kDialogFrame = 3;
LONG const kBorder = 1;
LONG const kClientEdge = 2;
LONG const kStaticEdge = 1;
LONG const kCaption = 20;
LONG const kSmallCaption = 16;
LONG const kMenuBar = 20;
LONG const kIconicPosition = -32000;
LONG const kIconicWidth = 160;
LONG const kIconicHeight = 28;

std::wstring upper(std::wstring s) {
    for (wchar_t & c : s)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return s;
}

struct WindowClass {
    std::wstring name;  // as registered
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windowExtra = 0;
    std::vector<unsigned char> classExtra;
    bool unicode = false;
    int windows = 0;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect = {};        // relative to the parent's client area (the screen at the top level)
    RECT normalRect = {};  // where a restore puts it
    HWND parent = nullptr;
    HWND owner = nullptr;
    HMENU menu = nullptr;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    WNDPROC proc = nullptr;
    bool unicode = false;
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;
    std::wstring text;
    DWORD threadId = 0;
    bool foreign = false;  // another process's (the console's): never activated or destroyed here
    bool destroying = false;
    bool needsPaint = false;
    HWND insertAfter = nullptr;
    SIZE reportedClient = {-1, -1};
    uint64_t order = 0;
};

struct Manager {
    std::mutex lock;
    std::map<std::wstring, std::shared_ptr<WindowClass>> classes;  // by upper-case name
    ATOM nextAtom = 0xC000;
    std::map<uintptr_t, Window> windows;
    uintptr_t nextHandle = 0x10010;
    uint64_t nextOrder = 1;
    int cascade = 0;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND console = nullptr;
};

Manager & manager() {
    static Manager * instance = new Manager;  // outlives static destructors
    return *instance;
}

Window * find(Manager & m, HWND handle) {
    auto it = m.windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == m.windows.end() ? nullptr : &it->second;
}

Window * findOrFail(Manager & m, HWND handle) {
    Window * w = find(m, handle);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// A window's or class's extra bytes hold values at any byte offset; one that
// does not fit whole is an invalid index.
template <typename T>
bool extraFits(std::vector<unsigned char> const & extra, int index) {
    if (index >= 0 && static_cast<size_t>(index) + sizeof(T) <= extra.size()) return true;
    SetLastError(ERROR_INVALID_INDEX);
    return false;
}

template <typename T>
T readExtra(std::vector<unsigned char> const & extra, int index) {
    if (!extraFits<T>(extra, index)) return 0;
    T value;
    std::memcpy(&value, extra.data() + index, sizeof(value));
    return value;
}

// Stores the value and gives back the one it replaced.
template <typename T>
T swapExtra(std::vector<unsigned char> & extra, int index, T value) {
    if (!extraFits<T>(extra, index)) return 0;
    T old;
    std::memcpy(&old, extra.data() + index, sizeof(old));
    std::memcpy(extra.data() + index, &value, sizeof(value));
    return old;
}

struct Frame {
    LONG left, top, right, bottom;
};

Frame frameOf(DWORD style, DWORD exStyle, bool menu) {
    LONG border = 0;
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
    if (w.style & WS_MINIMIZE) return {0, 0};
    Frame f = frameOf(w);
    LONG width = (w.rect.right - w.rect.left) - f.left - f.right;
    LONG height = (w.rect.bottom - w.rect.top) - f.top - f.bottom;
    return {std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

// Screen position of the window's client origin.
POINT clientOrigin(Manager & m, Window const & w);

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
    if (!(w.style & WS_MINIMIZE)) {
        Frame f = frameOf(w);
        p.x += f.left;
        p.y += f.top;
    }
    return p;
}

// The client origin relative to the parent's client area, as WM_MOVE gives it.
POINT movePosition(Manager & m, Window const & w) {
    if (!w.parent) return clientOrigin(m, w);
    POINT p = {w.rect.left, w.rect.top};
    if (!(w.style & WS_MINIMIZE)) {
        Frame f = frameOf(w);
        p.x += f.left;
        p.y += f.top;
    }
    return p;
}

HWND topLevelOf(Manager & m, HWND handle) {
    Window * w = find(m, handle);
    while (w && (w->style & WS_CHILD) && w->parent) {
        Window * parent = find(m, w->parent);
        if (!parent) break;
        w = parent;
    }
    return w ? w->handle : nullptr;
}

bool descends(Manager & m, HWND ancestor, HWND handle) {
    Window * w = find(m, handle);
    while (w) {
        if (w->handle == ancestor) return true;
        w = w->parent ? find(m, w->parent) : nullptr;
    }
    return false;
}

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

LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}

LPARAM pointParam(LONG x, LONG y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Sends WM_MOVE and WM_SIZE for what changed since the last report.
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

void setFocusTo(HWND handle);

// Makes a top-level window (or none) the active and foreground one.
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
        if (old == handle) return;
        if (Window * o = find(m, old)) oldIconic = (o->style & WS_MINIMIZE) != 0;
        focusInOld = m.focus && old && descends(m, old, m.focus);
        m.active = handle;
    }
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
    if (old && IsWindow(old)) send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    if (handle && IsWindow(handle)) send(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

bool isTopLevel(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    return w && !(w->style & WS_CHILD) && !w->foreign;
}

// Shows or hides; returns whether it was visible.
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
            deactivate = m.active == handle;
            loseFocus = m.focus && descends(m, handle, m.focus);
        }
    }
    send(handle, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    if (deactivate) activate(nullptr);
    if (loseFocus) setFocusTo(nullptr);
    return was;
}

enum class State { Normal, Minimized, Maximized };

void setState(HWND handle, State state) {
    Manager & m = manager();
    bool moved = false;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = find(m, handle);
        if (!w) return;
        bool wasNormal = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
        if (wasNormal) w->normalRect = w->rect;
        RECT before = w->rect;
        w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        switch (state) {
        case State::Normal:
            w->rect = w->normalRect;
            break;
        case State::Minimized:
            w->style |= WS_MINIMIZE;
            w->rect = {kIconicPosition, kIconicPosition, kIconicPosition + kIconicWidth, kIconicPosition + kIconicHeight};
            break;
        case State::Maximized: {
            w->style |= WS_MAXIMIZE;
            if (Window * parent = w->parent ? find(m, w->parent) : nullptr) {
                SIZE s = clientSize(*parent);
                w->rect = {0, 0, s.cx, s.cy};
            } else {
                RECT area, work;
                platform::win32::primaryMonitor(&area, &work);
                w->rect = work;
            }
            break;
        }
        }
        moved = before.left != w->rect.left || before.top != w->rect.top;
    }
    reportPlacement(handle, moved);
}

bool isState(HWND handle, DWORD bit) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    return w && (w->style & bit);
}

std::shared_ptr<WindowClass> findClass(Manager & m, std::wstring const & name, ATOM atom) {
    if (atom) {
        for (auto const & entry : m.classes)
            if (entry.second->atom == atom) return entry.second;
        return nullptr;
    }
    auto it = m.classes.find(upper(name));
    return it == m.classes.end() ? nullptr : it->second;
}

ATOM registerClass(std::wstring const & name, UINT style, WNDPROC proc, int classExtra, int windowExtra,
                   HINSTANCE instance, HICON icon, HCURSOR cursor, HBRUSH background, bool unicode) {
    if (!proc || name.empty() || classExtra < 0 || windowExtra < 0 || classExtra > 40 || windowExtra > 40) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    std::wstring key = upper(name);
    if (m.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->atom = m.nextAtom++;
    c->style = style;
    c->proc = proc;
    c->instance = instance;
    c->icon = icon;
    c->cursor = cursor;
    c->background = background;
    c->windowExtra = windowExtra;
    c->classExtra.assign(static_cast<size_t>(classExtra), 0);
    c->unicode = unicode;
    m.classes[key] = c;
    return c->atom;
}

BOOL unregisterClass(std::wstring const & name, ATOM atom) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    std::shared_ptr<WindowClass> c = findClass(m, name, atom);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    m.classes.erase(upper(c->name));
    return TRUE;
}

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

HWND createWindow(CreateArguments const & a) {
    Manager & m = manager();
    HWND handle;
    DWORD requested = a.style;
    RECT rect;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        std::shared_ptr<WindowClass> c = findClass(m, a.className, a.atom);
        if (!c) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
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
        w.handle = handle = reinterpret_cast<HWND>(m.nextHandle);
        m.nextHandle += 4;
        w.windowClass = c;
        w.style = a.style & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        // Overlapped windows always have a caption.
        if (!child && !(a.style & WS_POPUP)) w.style |= WS_CAPTION | WS_CLIPSIBLINGS;
        w.exStyle = a.exStyle;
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
        if (x == CW_USEDEFAULT) {
            if (overlapped) {
                LONG step = 26 * (m.cascade++ % 8);
                x = work.left + 26 + step;
                y = work.top + 26 + step;
            } else {
                x = y = 0;
            }
        }
        if (width == CW_USEDEFAULT) {
            if (overlapped) {
                width = (work.right - work.left) * 3 / 4;
                height = (work.bottom - work.top) * 3 / 4;
            } else {
                width = height = 0;
            }
        }
        w.rect = rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w.normalRect = w.rect;
        w.instance = a.instance;
        w.proc = c->proc;
        w.unicode = c->unicode;
        w.extra.assign(static_cast<size_t>(c->windowExtra), 0);
        w.threadId = GetCurrentThreadId();
        w.order = m.nextOrder++;
        ++c->windows;
        m.windows[reinterpret_cast<uintptr_t>(handle)] = w;
    }

    CREATESTRUCTA csA = {a.param, a.instance, a.menu, a.parent, static_cast<int>(rect.bottom - rect.top),
                         static_cast<int>(rect.right - rect.left), static_cast<int>(rect.top),
                         static_cast<int>(rect.left), static_cast<LONG>(requested), a.nameA, a.classA, a.exStyle};
    CREATESTRUCTW csW = {a.param, a.instance, a.menu, a.parent, csA.cy, csA.cx, csA.y, csA.x,
                         static_cast<LONG>(requested), a.nameW, a.classW, a.exStyle};
    LPARAM cs = a.unicode ? reinterpret_cast<LPARAM>(&csW) : reinterpret_cast<LPARAM>(&csA);
    if (!send(handle, WM_NCCREATE, 0, cs)) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (IsWindow(handle) && send(handle, WM_CREATE, 0, cs) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;
    reportPlacement(handle, true);
    if (requested & WS_MAXIMIZE)
        ShowWindow(handle, (requested & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
    else if (requested & WS_MINIMIZE)
        ShowWindow(handle, SW_SHOWMINNOACTIVE);
    else if (requested & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return IsWindow(handle) ? handle : nullptr;
}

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

void sendNcDestroyAndFree(HWND handle) {
    Manager & m = manager();
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        children = childrenOf(m, handle, false);
    }
    for (HWND child : children) sendNcDestroyAndFree(child);
    send(handle, WM_NCDESTROY, 0, 0);
    HMENU menu = nullptr;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = find(m, handle);
        if (!w) return;
        if (!(w->style & WS_CHILD)) menu = w->menu;
        --w->windowClass->windows;
        m.windows.erase(reinterpret_cast<uintptr_t>(handle));
        if (m.active == handle) m.active = nullptr;
        if (m.focus == handle) m.focus = nullptr;
        if (m.capture == handle) m.capture = nullptr;
        if (m.console == handle) m.console = nullptr;
    }
    platform::win32::dropQueuedMessages(handle);
    if (menu && platform::win32::isMenu(menu)) DestroyMenu(menu);
}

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

void place(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool * moved) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = find(m, handle);
    if (!w) return;
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        LONG width = r.right - r.left, height = r.bottom - r.top;
        r = {x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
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
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = r;
}

}  // namespace

// ---- Classes -----------------------------------------------------------

ATOM RegisterClassA(WNDCLASSA const * c) {
    if (!c || !c->lpszClassName || IS_INTRESOURCE(c->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(widen(c->lpszClassName), c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra,
                         c->hInstance, c->hIcon, c->hCursor, c->hbrBackground, false);
}

ATOM RegisterClassW(WNDCLASSW const * c) {
    if (!c || !c->lpszClassName || IS_INTRESOURCE(c->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(c->lpszClassName, c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance,
                         c->hIcon, c->hCursor, c->hbrBackground, true);
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (IS_INTRESOURCE(name)) return unregisterClass(L"", static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)));
    return unregisterClass(widen(name), 0);
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (IS_INTRESOURCE(name)) return unregisterClass(L"", static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)));
    return unregisterClass(name, 0);
}

ULONG_PTR GetClassLongPtrA(HWND handle, int index) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return 0;
    WindowClass const & c = *w->windowClass;
    switch (index) {
    case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCL_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.windowExtra);
    case GCL_CBCLSEXTRA: return c.classExtra.size();
    case GCL_STYLE: return c.style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    default: return readExtra<ULONG_PTR>(c.classExtra, index);
    }
}

DWORD GetClassLongA(HWND handle, int index) {
    if (index >= 0) {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = findOrFail(m, handle);
        if (!w) return 0;
        return readExtra<DWORD>(w->windowClass->classExtra, index);
    }
    return static_cast<DWORD>(GetClassLongPtrA(handle, index));
}

ULONG_PTR SetClassLongPtrA(HWND handle, int index, LONG_PTR value) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return 0;
    WindowClass & c = *w->windowClass;
    ULONG_PTR old = 0;
    switch (index) {
    case GCL_HBRBACKGROUND:
        old = reinterpret_cast<ULONG_PTR>(c.background);
        c.background = reinterpret_cast<HBRUSH>(value);
        return old;
    case GCL_HCURSOR:
        old = reinterpret_cast<ULONG_PTR>(c.cursor);
        c.cursor = reinterpret_cast<HCURSOR>(value);
        return old;
    case GCL_HICON:
        old = reinterpret_cast<ULONG_PTR>(c.icon);
        c.icon = reinterpret_cast<HICON>(value);
        return old;
    case GCL_STYLE:
        old = c.style;
        c.style = static_cast<UINT>(value);
        return old;
    case GCLP_WNDPROC:
        old = reinterpret_cast<ULONG_PTR>(c.proc);
        c.proc = reinterpret_cast<WNDPROC>(value);
        return old;
    default: return static_cast<ULONG_PTR>(swapExtra<LONG_PTR>(c.classExtra, index, value));
    }
}

// ---- Creation and destruction --------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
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

BOOL IsChild(HWND parent, HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return parent != handle && find(m, parent) && descends(m, parent, handle) ? TRUE : FALSE;
}

HWND GetParent(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return 0;
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
}

// ---- Long values -----------------------------------------------------------

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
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
    return static_cast<LONG>(SetWindowLongPtrA(handle, index, wide));
}

// ---- Text ----------------------------------------------------------------

BOOL SetWindowTextA(HWND handle, LPCSTR text) {
    platform::win32::WindowTarget t;
    if (!platform::win32::windowTarget(handle, &t)) return FALSE;
    if (t.unicode) {
        std::wstring wide = widen(text ? text : "");
        return static_cast<BOOL>(SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    }
    return static_cast<BOOL>(SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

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

int GetWindowTextA(HWND handle, LPSTR text, int size) {
    std::wstring wide;
    if (!text || size <= 0 || !queryText(handle, &wide)) return 0;
    std::string n = narrow(wide);
    size_t count = std::min(n.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, n.data(), count);
    text[count] = 0;
    return static_cast<int>(count);
}

int GetWindowTextW(HWND handle, LPWSTR text, int size) {
    std::wstring wide;
    if (!text || size <= 0 || !queryText(handle, &wide)) return 0;
    size_t count = std::min(wide.size(), static_cast<size_t>(size - 1));
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(count), text);
    text[count] = 0;
    return static_cast<int>(count);
}

int GetWindowTextLengthA(HWND handle) {
    std::wstring wide;
    if (!queryText(handle, &wide)) return 0;
    return static_cast<int>(narrow(wide).size());
}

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
    SIZE s = clientSize(*w);
    *rect = {0, 0, s.cx, s.cy};
    return TRUE;
}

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
    if (!point) return FALSE;
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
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
    place(handle, insertAfter, x, y, cx, cy, flags, &moved);
    if (flags & SWP_HIDEWINDOW) setVisible(handle, false);
    reportPlacement(handle, moved);
    if (flags & SWP_SHOWWINDOW) setVisible(handle, true);
    if (!(flags & SWP_NOACTIVATE) && isTopLevel(handle) && IsWindowVisible(handle)) activate(handle);
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ShowWindow(HWND handle, int command) {
    if (!IsWindow(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool topLevel = isTopLevel(handle);
    bool iconic = IsIconic(handle) != FALSE;
    bool zoomed = IsZoomed(handle) != FALSE;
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
        if (command == SW_SHOWMINIMIZED && topLevel)
            activate(handle);
        else if (GetActiveWindow() == handle)
            activate(nullptr);
        break;
    case SW_SHOWMAXIMIZED:
        if (!zoomed) setState(handle, State::Maximized);
        setVisible(handle, true);
        if (topLevel) activate(handle);
        break;
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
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
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return was ? TRUE : FALSE;
}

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
        paint = w->needsPaint && (w->style & WS_VISIBLE);
    }
    if (paint) send(handle, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL InvalidateRect(HWND handle, RECT const *, BOOL) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
    w->needsPaint = true;
    return TRUE;
}

BOOL ValidateRect(HWND handle, RECT const *) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w) return FALSE;
    w->needsPaint = false;
    return TRUE;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    bool wasDisabled;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        Window * w = findOrFail(m, handle);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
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
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- Menus on windows --------------------------------------------------------

HMENU GetMenu(HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    Window * w = findOrFail(m, handle);
    if (!w || (w->style & WS_CHILD)) return nullptr;
    return w->menu;
}

BOOL SetMenu(HWND handle, HMENU menu) {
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
    reportPlacement(handle, false);
    return TRUE;
}

BOOL DrawMenuBar(HWND handle) { return IsWindow(handle); }

// ---- Activation, focus, capture ----------------------------------------------

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND handle) {
    HWND top;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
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
            if (!w || w->foreign) return nullptr;
            top = topLevelOf(m, handle);
        }
    }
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
    return TRUE;
}

HWND GetCapture() {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.capture;
}

// ---- Metrics -------------------------------------------------------------------

int GetSystemMetrics(int index) {
    RECT area, work;
    platform::win32::primaryMonitor(&area, &work);
    RECT screen = platform::win32::virtualScreen();
    switch (index) {
    case SM_CXSCREEN: return area.right - area.left;
    case SM_CYSCREEN: return area.bottom - area.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return kMenuBar;
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top - kCaption;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return kCaption + 2 * kSizingFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return kCaption + 2 * kSizingFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return kClientEdge;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return kSmallCaption;
    case SM_CXMAXIMIZED: return work.right - work.left;
    case SM_CYMAXIMIZED: return work.bottom - work.top;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN: return screen.left;
    case SM_YVIRTUALSCREEN: return screen.top;
    case SM_CXVIRTUALSCREEN: return screen.right - screen.left;
    case SM_CYVIRTUALSCREEN: return screen.bottom - screen.top;
    case SM_CMONITORS: return platform::win32::monitorCount();
    default: return 0;
    }
}

// ---- The console window --------------------------------------------------------

namespace {

LRESULT CALLBACK consoleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND WINAPI GetConsoleWindow() {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.console;
}

// Programs find GetConsoleWindow at run time in the system's kernel module.
struct KernelExports {
    KernelExports() {
        platform::win32::registerBuiltinModule(
            "kernel32.dll", "GetConsoleWindow",
            reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetConsoleWindow)));
    }
} kernelExports;

LONG const kConsoleLeft = 64;
LONG const kConsoleTop = 64;
LONG const kConsoleWidth = 660;
LONG const kConsoleHeight = 340;

}  // namespace

namespace platform {
namespace win32 {

HWND openConsoleWindow() {
    static ATOM atom = [] {
        WNDCLASSA c = {};
        c.lpfnWndProc = consoleWindowProc;
        c.lpszClassName = "ConsoleWindowClass";
        return RegisterClassA(&c);
    }();
    (void)atom;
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

bool isWindowOrDescendant(HWND ancestor, HWND handle) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return descends(m, ancestor, handle);
}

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
    if (y >= edge && y < f.top && x >= edge && x < width - edge) return y < edge + caption ? HTCAPTION : HTMENU;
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

std::wstring widen(char const * text) {
    // UTF-8; a byte that is no part of a valid sequence stands for itself.
    std::wstring out;
    if (!text) return out;
    auto const * s = reinterpret_cast<unsigned char const *>(text);
    size_t length = std::strlen(text);
    for (size_t i = 0; i < length;) {
        uint32_t code;
        i += decodeUtf8(s + i, length - i, &code);
        out.push_back(static_cast<wchar_t>(code));
    }
    return out;
}

std::string narrow(std::wstring const & text) {
    std::string out;
    for (wchar_t wc : text) appendUtf8(out, static_cast<uint32_t>(wc));
    return out;
}

}  // namespace win32

// ---- Test control ------------------------------------------------------------------

namespace testing {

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

void dragWindowFrame(HWND handle, RECT const & rect) {
    if (!IsWindow(handle)) return;
    send(handle, WM_ENTERSIZEMOVE, 0, 0);
    MINMAXINFO info = {};
    RECT area, work;
    platform::win32::primaryMonitor(&area, &work);
    info.ptMaxSize = {work.right - work.left, work.bottom - work.top};
    info.ptMaxPosition = {work.left, work.top};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    send(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    LONG width = std::max<LONG>(rect.right - rect.left, info.ptMinTrackSize.x);
    LONG height = std::max<LONG>(rect.bottom - rect.top, info.ptMinTrackSize.y);
    width = std::min<LONG>(width, info.ptMaxTrackSize.x);
    height = std::min<LONG>(height, info.ptMaxTrackSize.y);
    SetWindowPos(handle, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    send(handle, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace testing
}  // namespace platform
