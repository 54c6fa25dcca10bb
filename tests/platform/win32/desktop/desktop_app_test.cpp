// The application framework in a window on a desktop: what the person or the
// window manager does to the window reaches the game's device, and the
// dialogs it opens are modal to it.
#include "desktop_fixture.h"

namespace desktoptest {
namespace {

WORD const kToggleFullscreen = 40002;

// A game whose window is made with a client area of 200x150.
class DesktopApp : public TestApp {
public:
    DesktopApp() {
        creationWidth = 200;
        creationHeight = 150;
    }
    std::function<void(DesktopApp &)> onFrame;
    std::vector<UINT> seen;
    std::vector<SIZE> restoredAt;  // the back buffer's size at each restore

protected:
    HRESULT RestoreDeviceObjects() override {
        restoredAt.push_back({static_cast<LONG>(backBufferDesc.Width), static_cast<LONG>(backBufferDesc.Height)});
        return TestApp::RestoreDeviceObjects();
    }
    HRESULT Render() override {
        ++renderedFrames;
        if (onFrame) onFrame(*this);
        return S_OK;
    }

public:
    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        if (message == WM_COMMAND && LOWORD(wParam) == kToggleFullscreen) {
            ToggleFullscreen();
            return 0;
        }
        return CD3DApplication::MsgProc(window, message, wParam, lParam);
    }
};

TEST_F(DesktopWindow, GameResizedByThePersonGetsANewBackBufferAndClosesCleanly) {
    t::clearResources();
    DesktopApp app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    Atom const protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    Atom const deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    int step = 0;
    int resizedAt = 0;
    UINT resizedWidth = 0;
    app.onFrame = [&](DesktopApp & a) {
        XWindowAttributes shown;
        if (step == 0 && XGetWindowAttributes(display_, client_, &shown) && shown.map_state == IsViewable &&
            shown.width == 200) {
            XWindowAttributes top;
            XGetWindowAttributes(display_, topLevel(), &top);
            XResizeWindow(display_, topLevel(), 320, static_cast<unsigned>(top.height - shown.height + 240));
            XFlush(display_);
            step = 1;
            resizedAt = a.renderedFrames;
        } else if (step == 1 && a.backBufferDesc.Width == 320) {
            resizedWidth = a.backBufferDesc.Width;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = topLevel();
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            XSendEvent(display_, topLevel(), False, NoEventMask, &event);
            XFlush(display_);
            step = 2;
        } else if (a.renderedFrames > 5000) {
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);  // never came: give up
        }
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(step, 2);
    EXPECT_GT(resizedAt, 0);
    EXPECT_EQ(resizedWidth, 320u);
    EXPECT_EQ(app.backBufferDesc.Height, 240u);
    EXPECT_EQ(app.hWnd, nullptr);
    auto has = [&](UINT m) { return std::find(app.seen.begin(), app.seen.end(), m) != app.seen.end(); };
    EXPECT_TRUE(has(WM_ENTERSIZEMOVE));
    EXPECT_TRUE(has(WM_EXITSIZEMOVE));
    EXPECT_TRUE(has(WM_CLOSE));
}

// A maximise by the window manager (its state property and the new size, as
// one would set them) resets the device once, at the size the window got.
TEST_F(DesktopWindow, MaximisedByTheWindowManagerResetsOnceAtTheNewSize) {
    t::clearResources();
    DesktopApp app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    int step = 0, waited = 0;
    int menuBar = 0;
    app.onFrame = [&](DesktopApp & a) {
        XWindowAttributes shown;
        if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
        if (step == 0 && shown.width == 200) {
            XWindowAttributes top;
            XGetWindowAttributes(display_, topLevel(), &top);
            menuBar = top.height - shown.height;
            Atom const state = XInternAtom(display_, "_NET_WM_STATE", False);
            Atom const both[2] = {XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                                  XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
            XChangeProperty(display_, topLevel(), state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char const *>(both), 2);
            XMoveResizeWindow(display_, topLevel(), 0, 0, 900, static_cast<unsigned>(700));
            XFlush(display_);
            step = 1;
        } else if (step == 1 && shown.width == 900 && IsZoomed(a.hWnd)) {
            step = 2;
        } else if (step == 2 && ++waited > 50) {
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);  // long enough for a second reset to come
            step = 3;
        } else if (a.renderedFrames > 20000) {
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);  // never came: give up
        }
    };
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(step, 3);
    // The first restore is the device's creation.
    ASSERT_EQ(app.restoredAt.size(), 2u) << "a reset at " << app.restoredAt[1].cx << "x" << app.restoredAt[1].cy;
    EXPECT_EQ(app.restoredAt[1].cx, 900);
    EXPECT_EQ(app.restoredAt[1].cy, 700 - menuBar);
}

// Alt+Enter, through the game's accelerator, puts the window at the screen's
// corner with the full-screen mode's size and no frame, and back.
TEST_F(DesktopWindow, AltEnterTogglesAFullScreenWindowOfTheModesSize) {
    t::clearResources();
    r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kToggleFullscreen}});
    DesktopApp app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    int step = 0;
    XWindowAttributes full{}, back{};
    POINT fullCorner = {-1, -1};
    UINT modeWidth = 0, modeHeight = 0;
    int windowedHeight = 0;
    app.onFrame = [&](DesktopApp & a) {
        XWindowAttributes shown;
        if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
        if (step == 0 && shown.width == 200) {
            windowedHeight = shown.height;
            moveTo(100, 75);  // the keyboard follows the pointer
            altEnter();
            step = 1;
        } else if (step == 1 && !a.windowed && shown.width == static_cast<int>(a.backBufferDesc.Width) &&
                   shown.height == static_cast<int>(a.backBufferDesc.Height)) {
            full = shown;
            fullCorner = onScreen(0, 0);
            modeWidth = a.backBufferDesc.Width;
            modeHeight = a.backBufferDesc.Height;
            moveTo(50, 50);
            altEnter();
            step = 2;
        } else if (step == 2 && a.windowed && shown.width == 200 && shown.height == windowedHeight) {
            back = shown;
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);
            step = 3;
        } else if (a.renderedFrames > 20000) {
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);  // never came: give up
        }
    };
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(step, 3);
    EXPECT_EQ(full.width, static_cast<int>(modeWidth));
    EXPECT_EQ(full.height, static_cast<int>(modeHeight));
    EXPECT_EQ(fullCorner.x, 0);
    EXPECT_EQ(fullCorner.y, 0);
    EXPECT_EQ(back.width, 200);
}

// A window the person moved (here as another program would ask for it)
// comes back to that place after full screen and back: on the screen, and for
// the program's GetWindowRect.
TEST_F(DesktopWindow, MovedWindowComesBackToItsPlaceAfterFullScreen) {
    t::clearResources();
    r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kToggleFullscreen}});
    DesktopApp app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    int step = 0, waited = 0;
    POINT start{}, moved{}, back{}, movedTop{}, backTop{};
    RECT movedRect{}, backRect{};
    // Where the program has its client area, when that is where the screen shows it.
    auto agreed = [&](HWND window, POINT * shown) {
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        *shown = onScreen(0, 0);
        return origin.x == shown->x && origin.y == shown->y;
    };
    app.onFrame = [&](DesktopApp & a) {
        XWindowAttributes shown;
        if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
        POINT now;
        if (step == 0 && shown.width == 200 && agreed(a.hWnd, &start)) {
            XMoveWindow(display_, topLevel(), 201, 170);
            XFlush(display_);
            step = 1;
        } else if (step == 1 && agreed(a.hWnd, &now) && (now.x != start.x || now.y != start.y)) {
            moved = now;
            movedTop = rootPosition(topLevel());
            GetWindowRect(a.hWnd, &movedRect);
            moveTo(100, 75);  // the keyboard follows the pointer
            altEnter();
            step = 2;
        } else if (step == 2 && !a.windowed && shown.width == static_cast<int>(a.backBufferDesc.Width)) {
            moveTo(50, 50);
            altEnter();
            step = 3;
        } else if (step == 3 && a.windowed && shown.width == 200 && agreed(a.hWnd, &now) &&
                   ((now.x == moved.x && now.y == moved.y) || ++waited > 200)) {
            back = now;
            backTop = rootPosition(topLevel());
            GetWindowRect(a.hWnd, &backRect);
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);
            step = 4;
        } else if (a.renderedFrames > 20000) {
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);  // never came: give up
        }
    };
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(step, 4);
    EXPECT_EQ(movedTop.x, 201);
    EXPECT_EQ(movedTop.y, 170);
    EXPECT_EQ(back.x, moved.x);
    EXPECT_EQ(back.y, moved.y);
    EXPECT_EQ(backTop.x, movedTop.x);
    EXPECT_EQ(backTop.y, movedTop.y);
    EXPECT_EQ(backRect.left, movedRect.left);
    EXPECT_EQ(backRect.top, movedRect.top);
    EXPECT_EQ(backRect.right, movedRect.right);
    EXPECT_EQ(backRect.bottom, movedRect.bottom);
}

// The device settings dialog the game opens from its window is modal to it:
// the toolkit's dialog is the window's transient, and closing it gives the
// window back its loop.
TEST_F(DesktopWindow, DeviceSettingsDialogIsModalToTheWindow) {
    t::clearResources();
    r::addDialog(144, deviceSettingsTemplate());
    t::showDialogsOnDesktop(true);
    DesktopApp app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    ::Window owner = 0, transientOf = 0;
    bool cancelled = false;
    t::desktop::whenShown([&](HWND dialog) {
        owner = topLevel();
        ::Window root, parent;
        ::Window * children = nullptr;
        unsigned int count = 0;
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            ::Window of = 0;
            if (children[i] != owner && XGetTransientForHint(display_, children[i], &of) && of == owner)
                transientOf = of;
        }
        if (children) XFree(children);
        cancelled = t::desktop::click(dialog, IDCANCEL);
    });
    int step = 0;
    app.onFrame = [&](DesktopApp & a) {
        XWindowAttributes shown;
        if (step == 0 && XGetWindowAttributes(display_, client_, &shown) && shown.map_state == IsViewable) {
            step = 1;
            a.UserSelectNewDevice();
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);
        }
    };
    EXPECT_EQ(app.Run(), 0);
    t::desktop::whenShown(nullptr);
    t::showDialogsOnDesktop(false);
    EXPECT_EQ(step, 1);
    EXPECT_TRUE(cancelled);
    EXPECT_NE(owner, 0ul);
    EXPECT_EQ(transientOf, owner);
}

// An adapter with a long name (a renderer's, with its versions) is cut short
// in its list: the dialog keeps the width it has for a short one.
TEST_F(DesktopWindow, DeviceSettingsDialogKeepsItsWidthForALongAdapterName) {
    t::clearResources();
    r::addDialog(144, deviceSettingsTemplate());
    t::showDialogsOnDesktop(true);
    auto dialogWidth = [&](std::string const & description) {
        auto adapter = t::d3d9::defaultAdapter();
        adapter.description = description;
        t::d3d9::setAdapters({adapter});
        DesktopApp app;
        EXPECT_EQ(app.Create(nullptr), S_OK);
        client_ = t::desktop::nativeWindowOf(app.hWnd);
        int width = 0;
        t::desktop::whenShown([&](HWND dialog) {
            ::Window owner = topLevel(), root, parent;
            ::Window * children = nullptr;
            unsigned int count = 0;
            XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
            for (unsigned int i = 0; i < count; ++i) {
                ::Window of = 0;
                XWindowAttributes a{};
                if (children[i] != owner && XGetTransientForHint(display_, children[i], &of) && of == owner &&
                    XGetWindowAttributes(display_, children[i], &a))
                    width = a.width;
            }
            if (children) XFree(children);
            t::desktop::click(dialog, IDCANCEL);
        });
        int step = 0;
        app.onFrame = [&](DesktopApp & a) {
            XWindowAttributes shown;
            if (step == 0 && XGetWindowAttributes(display_, client_, &shown) && shown.map_state == IsViewable) {
                step = 1;
                a.UserSelectNewDevice();
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
            }
        };
        EXPECT_EQ(app.Run(), 0);
        t::desktop::whenShown(nullptr);
        return width;
    };
    int const shortName = dialogWidth("Display");
    int const longName = dialogWidth(std::string(8, ' ') + std::string(160, 'W'));
    t::showDialogsOnDesktop(false);
    t::d3d9::resetAdapters();
    EXPECT_GT(shortName, 0);
    EXPECT_EQ(longName, shortName);
}

}  // namespace
}  // namespace desktoptest
