// The application framework in a window on a desktop: what the person or the
// window manager does to the window reaches the game's device, and the
// dialogs it opens are modal to it.
#include "desktop_app.h"

namespace desktoptest {
namespace {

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
        } else if (step == 1 && shown.width == 900 && IsZoomed(a.hWnd) && a.restoredAt.size() >= 2) {
            step = 2;  // reset: a loaded machine may take longer than the new size to get there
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
    ASSERT_EQ(app.restoredAt.size(), 2u) << "another reset, at " << app.restoredAt.back().cx << "x"
                                         << app.restoredAt.back().cy;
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

// Maximised, the game goes full screen in a mode smaller than the screen,
// by Alt+Enter or straight from the device settings dialog: the window
// leaves the maximised state for one of the mode's size at the screen's
// corner, and the pointer reads what is drawn there (a button at the top
// right, say) where the person points and clicks.
TEST_F(DesktopWindow, MaximisedGameGoesFullScreenInASmallerModeAtTheModesSizeWhereThePointerHits) {
    struct Case {
        char const * how;
        UINT width, height;
        D3DFORMAT format;
        bool dialog;
    };
    for (Case const c : {Case{"Alt+Enter", 640, 480, D3DFMT_R5G6B5, false},
                         Case{"the device settings dialog", 800, 600, D3DFMT_X8R8G8B8, true}}) {
        SCOPED_TRACE(c.how);
        t::clearResources();
        r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kToggleFullscreen}});
        r::addDialog(144, deviceSettingsTemplate());
        DesktopApp app;
        ASSERT_NO_FATAL_FAILURE(start(app));
        if (c.dialog)
            t::scriptDialog([](t::DialogUser & user) {
                user.click(IDC_FULLSCREEN);
                user.select(IDC_ADAPTERFORMAT_COMBO, L"D3DFMT_X8R8G8B8");
                user.select(IDC_RESOLUTION_COMBO, L"800 by 600");
                user.confirm();
            });
        else
            ASSERT_TRUE(app.useFullscreenMode(c.width, c.height, c.format));
        int const width = static_cast<int>(c.width), height = static_cast<int>(c.height);
        POINT const target = {width - 40, 30};
        bool stillMaximised = false;
        Steps steps;
        app.onFrame = [&](DesktopApp & a) {
            XWindowAttributes shown;
            if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
            if (steps.overdue()) {
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
                steps.go(-1);
            } else if (steps.at == 0 && shown.width == 200) {
                maximiseFromOutside(true);
                steps.next();
            } else if (steps.at == 1 && IsZoomed(a.hWnd) && shown.width > width) {
                moveTo(100, 75);  // the keyboard follows the pointer
                if (c.dialog)
                    PostMessage(a.hWnd, WM_COMMAND, kChangeDevice, 0);
                else
                    altEnter();
                steps.next();
            } else if (steps.at == 2 && !a.windowed && shown.width == width && shown.height == height) {
                POINT const corner = onScreen(0, 0);
                if (corner.x != 0 || corner.y != 0) return;
                stillMaximised = windowManagerRunning() && (inWindowManagerState("_NET_WM_STATE_MAXIMIZED_VERT") ||
                                                            inWindowManagerState("_NET_WM_STATE_MAXIMIZED_HORZ"));
                a.mouse.clear();
                XTestFakeMotionEvent(display_, DefaultScreen(display_), target.x, target.y, CurrentTime);
                button(1, true);
                button(1, false);
                steps.next();
            } else if (steps.at == 3 && !a.mouse.empty() && a.mouse.back().message == WM_LBUTTONDOWN) {
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
                steps.next();
            }
        };
        EXPECT_EQ(app.Run(), 0);
        ASSERT_EQ(steps.at, 4) << "the full-screen window never showed at " << width << "x" << height
                               << " at the screen's corner";
        EXPECT_EQ(app.backBufferDesc.Width, c.width);
        EXPECT_FALSE(stillMaximised);
        ASSERT_GE(app.mouse.size(), 2u);
        for (Message const & m : app.mouse) {
            EXPECT_EQ(xOf(m.lParam), target.x);
            EXPECT_EQ(yOf(m.lParam), target.y);
        }
    }
}

// Maximised, full screen in a smaller mode and back, then restored by the
// window manager: the game resets its device once for each change, at the
// size its window gets (the maximised size, then its own), and renders at no
// other.
TEST_F(DesktopWindow, MaximisedGameBackFromFullScreenAndRestoredResetsOnceAtEachSizeItGets) {
    t::clearResources();
    r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kToggleFullscreen}});
    DesktopApp app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    ASSERT_TRUE(app.useFullscreenMode(800, 600, D3DFMT_X8R8G8B8));
    SIZE const mode = {800, 600};
    SIZE own = {}, maximised = {};
    XWindowAttributes ownTop{};
    POINT ownAt = {};
    size_t backAt = 0, restoredAt = 0;  // resets so far when the game came back, and when it was restored
    Steps steps;
    app.onFrame = [&](DesktopApp & a) {
        XWindowAttributes shown;
        if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
        SIZE const showing = {shown.width, shown.height};
        RECT client;
        GetClientRect(a.hWnd, &client);
        bool const agreed = client.right == shown.width && client.bottom == shown.height;
        if (steps.overdue()) {
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);
            steps.go(-1);
        } else if (steps.at == 0 && shown.width == 200 && agreed) {
            own = showing;
            XGetWindowAttributes(display_, topLevel(), &ownTop);
            ownAt = rootPosition(topLevel());
            maximiseFromOutside(true);
            steps.next();
        } else if (steps.at == 1 && IsZoomed(a.hWnd) && agreed && shown.width > mode.cx) {
            maximised = showing;
            moveTo(100, 75);  // the keyboard follows the pointer
            altEnter();
            steps.next();
        } else if (steps.at == 2 && !a.windowed && sameSize(showing, mode)) {
            backAt = a.restoredAt.size();
            moveTo(50, 50);
            altEnter();
            steps.next();
        } else if (steps.at == 3 && steps.heldLongEnough(a.windowed && IsZoomed(a.hWnd) && agreed &&
                                                          sameSize(showing, maximised))) {
            restoredAt = a.restoredAt.size();
            if (windowManagerRunning()) {
                maximiseFromOutside(false);
                steps.go(5);
            } else {
                // Nobody restores: the state goes, then the size and place.
                XChangeProperty(display_, topLevel(), XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                                PropModeReplace, nullptr, 0);
                XFlush(display_);
                steps.next();
            }
        } else if (steps.at == 4 && !IsZoomed(a.hWnd)) {
            XMoveResizeWindow(display_, topLevel(), ownAt.x, ownAt.y, static_cast<unsigned>(ownTop.width),
                              static_cast<unsigned>(ownTop.height));
            XFlush(display_);
            steps.next();
        } else if (steps.at == 5 && steps.heldLongEnough(!IsZoomed(a.hWnd) && agreed && sameSize(showing, own))) {
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);
            steps.next();
        }
    };
    EXPECT_EQ(app.Run(), 0);
    std::vector<SIZE> const resets = app.restoredAt;
    ASSERT_EQ(steps.at, 6) << "resets at" << sizesOf(resets);
    ASSERT_LE(restoredAt, resets.size());
    ASSERT_LE(backAt, restoredAt);
    auto const at = [&](size_t i) { return resets.begin() + static_cast<long>(i); };
    std::vector<SIZE> const back(at(backAt), at(restoredAt));
    std::vector<SIZE> const restored(at(restoredAt), resets.end());
    ASSERT_EQ(back.size(), 1u) << "back from full screen, resets at" << sizesOf(back);
    EXPECT_TRUE(sameSize(back[0], maximised)) << sizesOf(back);
    ASSERT_EQ(restored.size(), 1u) << "restored, resets at" << sizesOf(restored);
    EXPECT_TRUE(sameSize(restored[0], own)) << sizesOf(restored);
    for (SIZE const & s : resets)
        EXPECT_TRUE(sameSize(s, own) || sameSize(s, maximised) || sameSize(s, mode)) << "a reset at" << sizesOf({s});
}

// Round trips between a window and a 16-bit full-screen mode of its width
// (the window, with its menu bar, kept to a least size of the mode's, as
// games keep their interface readable) come back at the window's own size,
// for the player and the game, every time.
TEST_F(DesktopWindow, RoundTripsToA16BitFullScreenModeComeBackAtTheWindowsOwnSize) {
    t::clearResources();
    r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kToggleFullscreen}});
    r::addMenu(141, {{"&File", 0, 0, {{"E&xit", 40001, 0, {}}}}});
    DesktopApp app(640, 600);
    app.leastClient = {640, 480};
    ASSERT_NO_FATAL_FAILURE(start(app));
    ASSERT_TRUE(app.useFullscreenMode(640, 480, D3DFMT_R5G6B5));
    // A window manager's late answer comes on some trips only.
    int const trips = windowManagerRunning() ? 8 : 2;
    int done = 0;
    Steps steps;
    app.onFrame = [&](DesktopApp & a) {
        XWindowAttributes shown;
        if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
        RECT client;
        GetClientRect(a.hWnd, &client);
        if (steps.overdue()) {
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);
            steps.go(-1);
        } else if (steps.at == 0 && steps.heldLongEnough(a.windowed && shown.width == 640 && shown.height == 600 &&
                                                          client.right == 640 && client.bottom == 600)) {
            if (done == trips) {
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
                steps.go(2);
                return;
            }
            moveTo(100, 75);  // the keyboard follows the pointer
            altEnter();
            steps.next();
        } else if (steps.at == 1 && !a.windowed && shown.width == 640 && shown.height == 480) {
            moveTo(100, 75);
            altEnter();
            ++done;
            steps.go(0);
        }
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(steps.at, 2) << "round trip " << done << " did not come back at 640x600; resets at"
                           << sizesOf(app.restoredAt);
    std::vector<SIZE> expected = {{640, 600}};
    for (int i = 0; i < done; ++i) expected.insert(expected.end(), {{640, 480}, {640, 600}});
    EXPECT_EQ(sizesOf(app.restoredAt), sizesOf(expected));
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
