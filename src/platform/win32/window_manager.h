#pragma once
// The window manager's state and the helpers its sources share; not for the
// engine. The manager's lock is never held while a window procedure runs, so
// procedures may call back into it.
#include "windows.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace win32 {
namespace windows {

constexpr LONG kSizingFrame = 4;
constexpr LONG kDialogFrame = 3;
constexpr LONG kBorder = 1;
constexpr LONG kClientEdge = 2;
constexpr LONG kStaticEdge = 1;
constexpr LONG kCaption = 20;
constexpr LONG kSmallCaption = 16;
constexpr LONG kMenuBar = 20;
constexpr LONG kIconicPosition = -32000;
constexpr LONG kIconicWidth = 160;
constexpr LONG kIconicHeight = 28;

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
    // A minimised window that was maximised is maximised again by a restore;
    // a top-level window the desktop showed maximised goes back there.
    bool restoreToMaximized = false;
    RECT maximizedRect = {};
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
    HICON icons[2] = {};  // WM_SETICON's, by ICON_SMALL and ICON_BIG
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

Manager & manager();

Window * find(Manager & m, HWND handle);
// As find; sets ERROR_INVALID_WINDOW_HANDLE when there is no such window.
Window * findOrFail(Manager & m, HWND handle);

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

Frame frameOf(DWORD style, DWORD exStyle, bool menu);
Frame frameOf(Window const & w);
SIZE clientSize(Window const & w);
// Screen positions of the window's top-left corner and of its client origin.
POINT windowOrigin(Manager & m, Window const & w);
POINT clientOrigin(Manager & m, Window const & w);
HWND topLevelOf(Manager & m, HWND handle);
bool descends(Manager & m, HWND ancestor, HWND handle);
bool isTopLevel(HWND handle);
bool isState(HWND handle, DWORD bit);

LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_MOVE and WM_SIZE for what changed since the last report.
void reportPlacement(HWND handle, bool moved);
// The desktop's window manager maximised the window to the rectangle (screen
// coordinates): the state and the size it got come in one report, WM_SIZE
// with SIZE_MAXIMIZED, whatever was reported before.
void maximizeTo(HWND handle, RECT const & rect);
// Makes a top-level window (or none) the active and foreground one.
void activate(HWND handle);
void setFocusTo(HWND handle);
// Shows or hides; returns whether it was visible.
bool setVisible(HWND handle, bool visible);

std::shared_ptr<WindowClass> findClass(Manager & m, std::wstring const & name, ATOM atom);
// force: also the console window, which belongs to another process.
BOOL destroyWindow(HWND handle, bool force);

}  // namespace windows
}  // namespace win32
}  // namespace platform
