// Window classes: registration and the class's long values.
#include "windows.h"
#include "win32/window_manager.h"
#include "win32/utf8.h"

#include <memory>
#include <mutex>
#include <string>

using namespace platform::win32::windows;
using platform::win32::widen;

namespace {

// Only ASCII a to z are raised to capitals and every other character is left as it is, so
// "MyClass" and "MYCLASS" share the key "MYCLASS". The string arrives by value and the changed
// copy is returned.
std::wstring upper(std::wstring s) {
    for (wchar_t & c : s)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return s;
}

}  // namespace

namespace platform {
namespace win32 {
namespace windows {

// A nonzero atom wins: every class is scanned for it, because the table is keyed by upper-cased
// name. An unmatched atom returns null without falling back to the name. With a zero atom the name
// is looked up under its upper-cased key. The callers here hold m.lock, since the table is read
// unguarded.
std::shared_ptr<WindowClass> findClass(Manager & m, std::wstring const & name, ATOM atom) {
    if (atom) {
        for (auto const & entry : m.classes)
            if (entry.second->atom == atom) return entry.second;
        return nullptr;
    }
    auto it = m.classes.find(upper(name));
    return it == m.classes.end() ? nullptr : it->second;
}

}  // namespace windows
}  // namespace win32
}  // namespace platform

namespace {

// Checks the arguments before taking the lock. A null procedure, an empty name or either extra
// count outside 0 to 40 fails with ERROR_INVALID_PARAMETER and returns 0. The duplicate check and
// the insertion share one locked section, so two threads cannot both register one name.
ATOM registerClass(std::wstring const & name, UINT style, WNDPROC proc, int classExtra, int windowExtra,
                   HINSTANCE instance, HICON icon, HCURSOR cursor, HBRUSH background, bool unicode) {
    if (!proc || name.empty() || classExtra < 0 || windowExtra < 0 || classExtra > 40 || windowExtra > 40) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    // The table key is upper-cased, but c->name keeps the caller's spelling; unregisterClass
    // derives the key again from that stored name.
    std::wstring key = upper(name);
    if (m.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    // Atoms are taken from m.nextAtom and stepped by one for each registration.
    c->atom = m.nextAtom++;
    c->style = style;
    c->proc = proc;
    c->instance = instance;
    c->icon = icon;
    c->cursor = cursor;
    c->background = background;
    // Only the count of window extra bytes is kept here; createWindow gives each window its own
    // zero-filled buffer of that size. The class extra buffer is allocated once and shared by all
    // windows of the class.
    c->windowExtra = windowExtra;
    c->classExtra.assign(static_cast<size_t>(classExtra), 0);
    c->unicode = unicode;
    m.classes[key] = c;
    return c->atom;
}

// Fails with ERROR_CLASS_DOES_NOT_EXIST when no class matches. Fails with ERROR_CLASS_HAS_WINDOWS
// while c->windows is above zero; createWindow raises that count and sendNcDestroyAndFree lowers
// it.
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
    // The key is rebuilt from the stored name because a lookup by atom arrives with an empty name.
    m.classes.erase(upper(c->name));
    return TRUE;
}

}  // namespace

// ---- Classes -----------------------------------------------------------

ATOM RegisterClassA(WNDCLASSA const * c) {
    // A name given as an integer resource is refused here. The name is widened and the class is
    // marked non-Unicode, and createWindow copies that flag into each of its windows.
    if (!c || !c->lpszClassName || IS_INTRESOURCE(c->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(widen(c->lpszClassName), c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra,
                         c->hInstance, c->hIcon, c->hCursor, c->hbrBackground, false);
}

// Same checks as the ANSI form; the class is marked Unicode, so text and creation messages reach
// its procedure in wide form.
ATOM RegisterClassW(WNDCLASSW const * c) {
    if (!c || !c->lpszClassName || IS_INTRESOURCE(c->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(c->lpszClassName, c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance,
                         c->hIcon, c->hCursor, c->hbrBackground, true);
}

// The instance argument is ignored, because classes are keyed by name alone. An integer-resource
// name is taken as an atom and passed with an empty name, so findClass searches by atom.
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

// Negative GCL_ and GCLP_ indexes return class fields; any other index goes to readExtra on the
// class extra bytes. An unknown handle returns 0, and findOrFail sets ERROR_INVALID_WINDOW_HANDLE.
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

// A non-negative index reads a DWORD-sized value straight from the extra bytes rather than a
// ULONG_PTR. A negative index is passed on, and the result is cut to 32 bits. Only the
// non-negative branch takes the lock, because GetClassLongPtrA locks for itself.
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

// Each named case swaps one field of the class shared by every window of that class and returns
// the old value. Windows keep the w->proc copied when they were created, so a new GCLP_WNDPROC
// reaches only windows created afterwards.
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
