#pragma once
// A top-level window on a desktop (a virtual X display the test's script
// starts), the X connection that looks at it and plays the person (XTest),
// and the messages its window procedure was sent.
#include <gtest/gtest.h>

#include <windows.h>
#include <d3d9.h>
#include "platform/resources.h"
#include "platform/testing.h"

#include "support/app_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace desktoptest {

namespace t = platform::testing;
namespace r = platform::resources;

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Message> gMessages;
// The least window size the procedure answers WM_GETMINMAXINFO with; none when 0.
inline POINT gMinTrackSize = {};

inline LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gMessages.push_back({message, wParam, lParam});
    if (message == WM_GETMINMAXINFO && gMinTrackSize.x > 0) {
        reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize = gMinTrackSize;
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

inline int xOf(LPARAM lParam) { return static_cast<SHORT>(LOWORD(lParam)); }
inline int yOf(LPARAM lParam) { return static_cast<SHORT>(HIWORD(lParam)); }

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t::desktop::available()) << "the toolkit could not open the display " << std::getenv("DISPLAY");
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor));
        t::desktop::showWindows(true);
        gMessages.clear();
        gMinTrackSize = {};
    }

    void TearDown() override {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        t::desktop::showWindows(false);
        t::resetWindows();
        t::resetInput();
        if (display_) XCloseDisplay(display_);
    }

    // A window of the client size with a menu, shown and on the screen.
    void open(int width, int height) {
        WNDCLASSA c{};
        c.lpfnWndProc = recordingProc;
        c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        c.lpszClassName = "Desktop Test Window";
        RegisterClassA(&c);
        HMENU menu = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 40003, "&Change device...\tF2");
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        DWORD const style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        RECT rect = {0, 0, width, height};
        AdjustWindowRect(&rect, style, TRUE);
        window_ = CreateWindowA("Desktop Test Window", "Desktop test", style, 40, 30, rect.right - rect.left,
                                rect.bottom - rect.top, nullptr, menu, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        client_ = t::desktop::nativeWindowOf(window_);
        ASSERT_NE(client_, 0ul);
        XWindowAttributes a{};
        ASSERT_TRUE(pumpUntil([&] {
            return XGetWindowAttributes(display_, client_, &a) && a.map_state == IsViewable && a.width == width &&
                   a.height == height;
        })) << "the window did not show with its client size: " << a.width << "x" << a.height << " state "
            << a.map_state;
        // Without a window manager the keyboard follows the pointer: put it there.
        moveTo(width / 2, height / 2);
        pumpUntil([&] { return received(WM_MOUSEMOVE); });
        pumpUntil([&] { return focused(); });
        gMessages.clear();
    }

    // Creates the game's window and device; its window and client area are
    // the ones the test looks at.
    template <class App>
    void start(App & app) {
        ASSERT_EQ(app.Create(nullptr), S_OK);
        window_ = app.hWnd;
        client_ = t::desktop::nativeWindowOf(app.hWnd);
        ASSERT_NE(client_, 0ul);
    }

    // Runs the program's message loop until the condition holds (false when it
    // never does within a few seconds).
    bool pumpUntil(std::function<bool()> const & done,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        auto const end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            XSync(display_, False);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    bool received(UINT message) const {
        for (Message const & m : gMessages)
            if (m.message == message) return true;
        return false;
    }

    std::vector<Message> all(UINT message) const {
        std::vector<Message> found;
        for (Message const & m : gMessages)
            if (m.message == message) found.push_back(m);
        return found;
    }

    // The client point on the root window.
    POINT onScreen(int x, int y) {
        int rx = 0, ry = 0;
        ::Window child;
        XTranslateCoordinates(display_, client_, DefaultRootWindow(display_), x, y, &rx, &ry, &child);
        return {rx, ry};
    }

    void moveTo(int x, int y) {
        POINT p = onScreen(x, y);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), p.x, p.y, CurrentTime);
        XFlush(display_);
    }

    void key(KeySym symbol, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down ? True : False, CurrentTime);
        XFlush(display_);
    }

    // Whether keys typed now reach the window. A window manager focuses a
    // window it shows a moment after the window shows, and on a loaded
    // machine keys pressed before that reach another window. Without one the
    // focus follows the pointer, or the toolkit took it.
    bool focused() {
        ::Window const root = DefaultRootWindow(display_);
        ::Window const top = topLevel();
        ::Window focus = None;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == PointerRoot) return true;
        for (::Window w = focus; w != None && w != root;) {
            if (w == top) return true;
            ::Window parent = None, treeRoot = None, * children = nullptr;
            unsigned int many = 0;
            if (!XQueryTree(display_, w, &treeRoot, &parent, &children, &many)) break;
            if (children) XFree(children);
            w = parent;
        }
        return false;
    }

    // From a game's frame, where the loop cannot be pumped: the window
    // manager gives the focus by itself.
    void waitForFocus() {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!focused() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void altEnter() {
        waitForFocus();
        key(XK_Alt_L, true);
        key(XK_Return, true);
        key(XK_Return, false);
        key(XK_Alt_L, false);
    }

    void button(unsigned int number, bool down) {
        XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
        XFlush(display_);
    }

    // The top-level X window that holds the client area (under a window
    // manager, the one inside its frame).
    ::Window topLevel() {
        ::Window w = client_, root, parent;
        for (;;) {
            Atom * protocols = nullptr;
            int count = 0;
            if (XGetWMProtocols(display_, w, &protocols, &count)) {
                XFree(protocols);
                return w;
            }
            ::Window * children = nullptr;
            unsigned int many = 0;
            XQueryTree(display_, w, &root, &parent, &children, &many);
            if (children) XFree(children);
            if (parent == root) return w;
            w = parent;
        }
    }

    bool windowManagerRunning() {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char * data = nullptr;
        Atom const check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data);
        if (data) XFree(data);
        return count == 1;
    }

    // Maximises the window, or restores it, from outside the program: the
    // window manager is asked to, as its title bar's button does; without one
    // the test does what one may (the state property, and the screen's size
    // or, once the program has heard of the restore, the size and place the
    // window had).
    void maximiseFromOutside(bool maximise, XWindowAttributes const & restored = {}, POINT restoredAt = {}) {
        Atom const state = XInternAtom(display_, "_NET_WM_STATE", False);
        Atom const both[2] = {XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                              XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
        if (windowManagerRunning()) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = topLevel();
            event.xclient.message_type = state;
            event.xclient.format = 32;
            event.xclient.data.l[0] = maximise ? 1 : 0;  // add or remove
            event.xclient.data.l[1] = static_cast<long>(both[0]);
            event.xclient.data.l[2] = static_cast<long>(both[1]);
            event.xclient.data.l[3] = 2;  // asked for by the person
            XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &event);
        } else if (maximise) {
            XChangeProperty(display_, topLevel(), state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char const *>(both), 2);
            XMoveResizeWindow(display_, topLevel(), 0, 0, static_cast<unsigned>(DisplayWidth(display_, 0)),
                              static_cast<unsigned>(DisplayHeight(display_, 0)));
        } else {
            XChangeProperty(display_, topLevel(), state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
            EXPECT_TRUE(pumpUntil([&] { return !IsZoomed(window_); }));
            XMoveResizeWindow(display_, topLevel(), restoredAt.x, restoredAt.y, static_cast<unsigned>(restored.width),
                              static_cast<unsigned>(restored.height));
        }
        XFlush(display_);
    }

    // Whether the window manager keeps the top-level window in the state
    // (_NET_WM_STATE_MAXIMIZED_VERT, say).
    bool inWindowManagerState(char const * name) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char * data = nullptr;
        XGetWindowProperty(display_, topLevel(), XInternAtom(display_, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data);
        Atom const wanted = XInternAtom(display_, name, False);
        bool found = false;
        for (unsigned long i = 0; data && format == 32 && i < count; ++i)
            found = found || reinterpret_cast<Atom const *>(data)[i] == wanted;
        if (data) XFree(data);
        return found;
    }

    // A window's top-left corner on the root window.
    POINT rootPosition(::Window w) {
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y};
    }

    Display * display_ = nullptr;
    HWND window_ = nullptr;
    unsigned long client_ = 0;
};

}  // namespace desktoptest
