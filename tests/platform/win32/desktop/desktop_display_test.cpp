// The display changing under a running program: the screen made smaller, or
// split into monitors, through the display's own extension (RandR), as a
// person's display settings would. The program's monitors, the adapter's
// modes, full screen and the windows' places follow it.
#include "desktop_app.h"

#include <X11/extensions/Xrandr.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace desktoptest {
namespace {

class DisplayChanges : public DesktopWindow {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DesktopWindow::SetUp());
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XRRQueryExtension(display_, &event, &error) && XRRQueryVersion(display_, &major, &minor));
        ASSERT_TRUE(major > 1 || minor >= 5) << "the display has RandR " << major << "." << minor << ", not 1.5";
        root_ = DefaultRootWindow(display_);
        XRRScreenResources * resources = XRRGetScreenResources(display_, root_);
        ASSERT_NE(resources, nullptr);
        ASSERT_GT(resources->noutput, 0);
        output_ = resources->outputs[0];
        XRRFreeScreenResources(resources);
        screen_ = screenSize();
    }

    void TearDown() override {
        if (display_) {
            for (char const * name : {"left", "right"})
                XRRDeleteMonitor(display_, root_, XInternAtom(display_, name, False));
            setScreenSize(screen_.cx, screen_.cy);
        }
        DesktopWindow::TearDown();
    }

    SIZE screenSize() {
        XWindowAttributes root{};
        XGetWindowAttributes(display_, root_, &root);
        return {root.width, root.height};
    }

    // The display's mode of the size; None when it has none.
    RRMode modeOfSize(LONG width, LONG height) {
        XRRScreenResources * resources = XRRGetScreenResources(display_, root_);
        RRMode mode = None;
        for (int i = 0; resources && i < resources->nmode; ++i)
            if (resources->modes[i].width == static_cast<unsigned>(width) &&
                resources->modes[i].height == static_cast<unsigned>(height))
                mode = resources->modes[i].id;
        if (resources) XRRFreeScreenResources(resources);
        return mode;
    }

    // The output's mode of the size (at 60 Hz), made when the display has
    // none. The display keeps it while this connection is open.
    RRMode addMode(LONG width, LONG height) {
        RRMode mode = modeOfSize(width, height);
        if (mode != None) return mode;
        std::string name = std::to_string(width) + "x" + std::to_string(height) + "_test";
        XRRModeInfo info{};
        info.width = static_cast<unsigned>(width);
        info.height = static_cast<unsigned>(height);
        info.hTotal = info.width;
        info.vTotal = info.height;
        info.dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 60;
        info.name = name.data();
        info.nameLength = static_cast<unsigned>(name.size());
        mode = XRRCreateMode(display_, root_, &info);
        XRRAddOutputMode(display_, output_, mode);
        XSync(display_, False);
        return mode;
    }

    // As a person's `xrandr --delmode`: the output no longer has the mode.
    void deleteMode(LONG width, LONG height) {
        RRMode const mode = modeOfSize(width, height);
        if (mode == None) return;
        XRRDeleteOutputMode(display_, output_, mode);
        XRRDestroyMode(display_, mode);
        XSync(display_, False);
    }

    // The screen at the size: its output gets a mode of that size (at 60 Hz)
    // and shows it, and the screen takes the size.
    void setScreenSize(LONG width, LONG height) {
        RRMode const mode = addMode(width, height);
        XRRScreenResources * resources = XRRGetScreenResources(display_, root_);
        XRROutputInfo * output = XRRGetOutputInfo(display_, resources, output_);
        RRCrtc const crtc = output->crtc;
        XRRFreeOutputInfo(output);
        SIZE const now = screenSize();
        // The screen holds what its output shows: larger first, smaller after.
        bool const grows = width >= now.cx && height >= now.cy;
        auto const sizeScreen = [&] {
            XRRSetScreenSize(display_, root_, static_cast<int>(width), static_cast<int>(height),
                             static_cast<int>(width * 254 / 960), static_cast<int>(height * 254 / 960));  // 96 dpi
        };
        if (grows) sizeScreen();
        RROutput shown = output_;
        XRRSetCrtcConfig(display_, resources, crtc, CurrentTime, 0, 0, mode, RR_Rotate_0, &shown, 1);
        if (!grows) sizeScreen();
        XRRFreeScreenResources(resources);
        XSync(display_, False);
    }

    // Two monitors side by side on the screen, as a person sets them on a
    // display with one output: the left one on it, the right one on none.
    void splitScreen() {
        SIZE const size = screenSize();
        LONG const half = size.cx / 2;
        for (int i = 0; i < 2; ++i) {
            XRRMonitorInfo * monitor = XRRAllocateMonitor(display_, i == 0 ? 1 : 0);
            monitor->name = XInternAtom(display_, i == 0 ? "left" : "right", False);
            monitor->x = i == 0 ? 0 : static_cast<int>(half);
            monitor->y = 0;
            monitor->width = static_cast<int>(half);
            monitor->height = static_cast<int>(size.cy);
            monitor->mwidth = static_cast<int>(half * 254 / 960);
            monitor->mheight = static_cast<int>(size.cy * 254 / 960);
            if (i == 0) monitor->outputs[0] = output_;
            XRRSetMonitor(display_, root_, monitor);
            XRRFreeMonitors(monitor);
        }
        XSync(display_, False);
    }

    void deleteMonitor(char const * name) {
        XRRDeleteMonitor(display_, root_, XInternAtom(display_, name, False));
        XSync(display_, False);
    }

    // What the screen shows of the window: its top-level X window (without
    // a window manager, the client area and the menu bar above it).
    RECT shownRect() {
        XWindowAttributes top{};
        XGetWindowAttributes(display_, topLevel(), &top);
        POINT const at = rootPosition(topLevel());
        return {at.x, at.y, at.x + top.width, at.y + top.height};
    }

    // The largest mode the game's adapter lists now, in the display's format.
    static SIZE largestMode(IDirect3D9 * d3d) {
        SIZE largest = {};
        UINT const count = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            if (FAILED(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode))) continue;
            largest.cx = std::max(largest.cx, static_cast<LONG>(mode.Width));
            largest.cy = std::max(largest.cy, static_cast<LONG>(mode.Height));
        }
        return largest;
    }

    // Where the game went full screen after the display changed, and what it
    // was told then.
    struct FullScreen {
        SIZE backBuffer = {};
        SIZE shown = {};
        POINT corner = {-1, -1};
        SIZE largestMode = {};
        int steps = 0;
    };

    // Starts the game windowed, changes the display, waits until the program
    // sees the change, then plays Alt+Enter there and back.
    FullScreen fullScreenAfter(std::function<void()> const & change, std::function<bool()> const & seen) {
        t::clearResources();
        r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kToggleFullscreen}});
        DesktopApp app;
        FullScreen result;
        EXPECT_NO_FATAL_FAILURE(start(app));
        if (!app.hWnd) return result;
        Steps steps;
        app.onFrame = [&](DesktopApp & a) {
            XWindowAttributes shown;
            if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
            if (steps.at == 0 && shown.width == 200) {
                change();
                steps.next();
            } else if (steps.at == 1 && seen()) {
                moveTo(100, 75);  // the keyboard follows the pointer
                altEnter();
                steps.next();
            } else if (steps.at == 2 && !a.windowed &&
                       steps.heldLongEnough(shown.width == static_cast<int>(a.backBufferDesc.Width) &&
                                            shown.height == static_cast<int>(a.backBufferDesc.Height))) {
                result.backBuffer = {static_cast<LONG>(a.backBufferDesc.Width),
                                     static_cast<LONG>(a.backBufferDesc.Height)};
                result.shown = {shown.width, shown.height};
                result.corner = onScreen(0, 0);
                result.largestMode = largestMode(a.d3d);
                moveTo(50, 50);
                altEnter();
                steps.next();
            } else if (steps.at == 3 && a.windowed && shown.width == 200) {
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
                steps.next();
            } else if (steps.overdue()) {
                ADD_FAILURE() << "step " << steps.at << " never came";
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
                steps.go(-1);
            }
        };
        EXPECT_EQ(app.Run(), 0);
        result.steps = steps.at;
        for (auto const & box : t::messageBoxCalls()) {
            std::string text;
            for (wchar_t c : box.text) text += c < 128 ? static_cast<char>(c) : '?';
            ADD_FAILURE() << "a message box: " << text;
        }
        return result;
    }

    // What the game showed after the display changed under it in full screen.
    struct ChangedUnder {
        int steps = 0;
        std::vector<SIZE> resets;  // the back buffer's size at each reset after the change
        SIZE backBuffer = {};
        RECT shown = {};
        POINT pointer = {-1, -1};  // where the game heard the pointer on the last pixel the mode shows
    };

    // Starts the game windowed and plays Alt+Enter into full screen (in the
    // mode given, else the screen's own), changes the display, and waits for
    // the game to show the expected mode at the screen's corner a while (and,
    // with `later`, again after that). Then puts the pointer on the mode's
    // last pixel, and goes back with Alt+Enter.
    ChangedUnder changeUnderFullScreen(SIZE mode, std::function<void()> const & change, SIZE expected,
                                       std::function<void()> const & later = {}) {
        t::clearResources();
        r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kToggleFullscreen}});
        DesktopApp app;
        ChangedUnder result;
        EXPECT_NO_FATAL_FAILURE(start(app));
        if (!app.hWnd) return result;
        SIZE const full = mode.cx ? mode : screen_;
        size_t resetsBefore = 0, mouseBefore = 0;
        Steps steps;
        app.onFrame = [&](DesktopApp & a) {
            XWindowAttributes shown;
            if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
            SIZE const backBuffer = {static_cast<LONG>(a.backBufferDesc.Width),
                                     static_cast<LONG>(a.backBufferDesc.Height)};
            auto const showing = [&](SIZE size) {
                RECT const r = shownRect();
                return !a.windowed && sameSize(backBuffer, size) && r.left == 0 && r.top == 0 &&
                       r.right == size.cx && r.bottom == size.cy && shown.width == size.cx && shown.height == size.cy;
            };
            if (steps.at == 0 && shown.width == 200) {
                if (mode.cx && !a.useFullscreenMode(static_cast<UINT>(mode.cx), static_cast<UINT>(mode.cy),
                                                    D3DFMT_X8R8G8B8))
                    ADD_FAILURE() << "no full-screen configuration";
                moveTo(100, 75);  // the keyboard follows the pointer
                altEnter();
                steps.next();
            } else if (steps.at == 1 && steps.heldLongEnough(showing(full))) {
                resetsBefore = a.restoredAt.size();
                change();
                steps.next();
            } else if (steps.at == 2 && steps.heldLongEnough(showing(expected))) {
                if (later) later();
                steps.go(later ? 3 : 4);
            } else if (steps.at == 3 && steps.heldLongEnough(showing(expected))) {
                steps.next();
            } else if (steps.at == 4) {
                result.backBuffer = backBuffer;
                result.shown = shownRect();
                mouseBefore = a.mouse.size();
                XTestFakeMotionEvent(display_, DefaultScreen(display_), static_cast<int>(expected.cx - 1),
                                     static_cast<int>(expected.cy - 1), CurrentTime);
                XFlush(display_);
                steps.next();
            } else if (steps.at == 5 && a.mouse.size() > mouseBefore) {
                result.pointer = {xOf(a.mouse.back().lParam), yOf(a.mouse.back().lParam)};
                moveTo(50, 50);
                altEnter();
                steps.next();
            } else if (steps.at == 6 && a.windowed && shown.width == 200) {
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
                steps.next();
            } else if (steps.overdue()) {
                RECT const r = shownRect();
                ADD_FAILURE() << "step " << steps.at << " never came: the back buffer " << backBuffer.cx << "x"
                              << backBuffer.cy << (a.windowed ? " windowed" : " full screen") << ", the window "
                              << r.right - r.left << "x" << r.bottom - r.top << " at " << r.left << "," << r.top;
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
                steps.go(-1);
            }
        };
        EXPECT_EQ(app.Run(), 0);
        result.steps = steps.at;
        if (resetsBefore > 0 && resetsBefore <= app.restoredAt.size())
            result.resets.assign(app.restoredAt.begin() + static_cast<std::ptrdiff_t>(resetsBefore),
                                 app.restoredAt.end());
        // Back in the window: that reset is not the display's doing.
        if (result.steps == 7 && !result.resets.empty()) result.resets.pop_back();
        for (auto const & box : t::messageBoxCalls()) {
            std::string text;
            for (wchar_t c : box.text) text += c < 128 ? static_cast<char>(c) : '?';
            ADD_FAILURE() << "a message box: " << text;
        }
        return result;
    }

    // The game full screen when the display changed: it shows the mode the
    // display has now over the monitor, after one reset at that size, and
    // the pointer on the last pixel shown is on the back buffer's last one.
    void expectFullScreenAt(ChangedUnder const & c, SIZE expected) {
        ASSERT_EQ(c.steps, 7);
        EXPECT_EQ(sizesOf(c.resets), sizesOf({expected}));
        EXPECT_EQ(c.backBuffer.cx, expected.cx);
        EXPECT_EQ(c.backBuffer.cy, expected.cy);
        EXPECT_EQ(c.shown.left, 0);
        EXPECT_EQ(c.shown.top, 0);
        EXPECT_EQ(c.shown.right, expected.cx);
        EXPECT_EQ(c.shown.bottom, expected.cy);
        EXPECT_EQ(c.pointer.x, expected.cx - 1);
        EXPECT_EQ(c.pointer.y, expected.cy - 1);
    }

    ::Window root_ = None;
    RROutput output_ = None;
    SIZE screen_ = {};
};

// The screen made smaller while the game runs windowed: its modes are the
// smaller screen's, and the full-screen mode it chose at the start, which the
// screen no longer has, becomes the screen's own: the whole screen, no more.
TEST_F(DisplayChanges, FullScreenAfterTheScreenShrankCoversTheScreenItHasNow) {
    ASSERT_GE(screen_.cx, 1024);
    ASSERT_GE(screen_.cy, 768);
    FullScreen const full = fullScreenAfter([&] { setScreenSize(1024, 768); },
                                            [] { return GetSystemMetrics(SM_CXSCREEN) == 1024; });
    ASSERT_EQ(full.steps, 4);
    EXPECT_EQ(full.backBuffer.cx, 1024);
    EXPECT_EQ(full.backBuffer.cy, 768);
    EXPECT_EQ(full.shown.cx, 1024);
    EXPECT_EQ(full.shown.cy, 768);
    EXPECT_EQ(full.corner.x, 0);
    EXPECT_EQ(full.corner.y, 0);
    EXPECT_EQ(full.largestMode.cx, 1024);
    EXPECT_EQ(full.largestMode.cy, 768);
}

// Monitors set on the screen while the game runs, which the toolkit does not
// hear of: the program is told of both, and full screen covers the monitor
// the window is on (the left one), at its size.
TEST_F(DisplayChanges, FullScreenCoversTheMonitorSetWhileTheGameRuns) {
    LONG const half = screen_.cx / 2;
    FullScreen const full = fullScreenAfter([&] { splitScreen(); },
                                            [] { return GetSystemMetrics(SM_CMONITORS) == 2; });
    ASSERT_EQ(full.steps, 4);
    EXPECT_EQ(full.backBuffer.cx, half);
    EXPECT_EQ(full.backBuffer.cy, screen_.cy);
    EXPECT_EQ(full.shown.cx, half);
    EXPECT_EQ(full.shown.cy, screen_.cy);
    EXPECT_EQ(full.corner.x, 0);
    EXPECT_EQ(full.corner.y, 0);
    EXPECT_EQ(full.largestMode.cx, half);
    EXPECT_EQ(full.largestMode.cy, screen_.cy);
}

// Each monitor the program is told of is one the display has now, after
// each change, with the work area inside it.
TEST_F(DisplayChanges, MonitorsFollowTheDisplay) {
    ASSERT_NO_FATAL_FAILURE(open(200, 150));
    struct Case {
        char const * change;
        std::function<void()> make;
        std::vector<RECT> areas;
    };
    LONG const half = screen_.cx / 2;
    std::vector<Case> const cases = {
        {"the screen made smaller", [&] { setScreenSize(800, 600); }, {{0, 0, 800, 600}}},
        {"the screen as it was", [&] { setScreenSize(screen_.cx, screen_.cy); }, {{0, 0, screen_.cx, screen_.cy}}},
        {"split in two", [&] { splitScreen(); }, {{0, 0, half, screen_.cy}, {half, 0, screen_.cx, screen_.cy}}},
    };
    for (Case const & c : cases) {
        c.make();
        std::vector<RECT> told;
        bool const followed = pumpUntil([&] {
            told.clear();
            EnumDisplayMonitors(
                nullptr, nullptr,
                [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
                    MONITORINFO info{};
                    info.cbSize = sizeof(info);
                    GetMonitorInfoA(monitor, &info);
                    reinterpret_cast<std::vector<RECT> *>(data)->push_back(info.rcMonitor);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&told));
            if (told.size() != c.areas.size()) return false;
            for (size_t i = 0; i < told.size(); ++i)
                if (std::memcmp(&told[i], &c.areas[i], sizeof(RECT)) != 0) return false;
            return true;
        });
        std::string text;
        for (RECT const & r : told)
            text += " " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
                    std::to_string(r.bottom);
        EXPECT_TRUE(followed) << c.change << ": told of" << text;
        RECT const & first = c.areas.front();
        EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), c.areas.back().right - first.left) << c.change;
    }
}

// A window the smaller screen leaves partly off: without a window manager
// the layer brings it back onto the screen's work area, as the system does,
// moving it no further than it must. A window manager places it itself: the
// layer leaves it there, and the program hears where it is.
TEST_F(DisplayChanges, WindowLeftOffTheSmallerScreenComesBackUnlessAWindowManagerPlacesIt) {
    ASSERT_NO_FATAL_FAILURE(open(200, 150));
    SetWindowPos(window_, nullptr, 600, 450, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT placed{};
    GetWindowRect(window_, &placed);
    POINT origin{}, shown{};
    // Where the program has its client area is where the screen shows it.
    auto agreed = [&] {
        origin = {0, 0};
        ClientToScreen(window_, &origin);
        shown = onScreen(0, 0);
        return shown.x == origin.x && shown.y == origin.y;
    };
    ASSERT_TRUE(pumpUntil([&] { return agreed() && origin.x > 600; }));
    gMessages.clear();
    bool const managed = windowManagerRunning();
    setScreenSize(800, 600);
    RECT rect{};
    bool const onTheScreen = pumpUntil([&] {
        GetWindowRect(window_, &rect);
        RECT const top = shownRect();
        return top.right <= 800 && top.bottom <= 600 && top.left >= 0 && top.top >= 0 && agreed();
    }, std::chrono::milliseconds(managed ? 1000 : 5000));
    std::string const where = "the window at " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "-" +
                              std::to_string(rect.right) + "," + std::to_string(rect.bottom) +
                              ", its client area shown at " + std::to_string(shown.x) + "," + std::to_string(shown.y) +
                              " and at " + std::to_string(origin.x) + "," + std::to_string(origin.y) +
                              " for the program";
    EXPECT_EQ(rect.right - rect.left, placed.right - placed.left) << where;
    EXPECT_EQ(rect.bottom - rect.top, placed.bottom - placed.top) << where;
    if (managed) {
        EXPECT_TRUE(agreed()) << where;
        return;
    }
    EXPECT_TRUE(onTheScreen) << where;
    // No frame shows: the client area reaches the screen's edges, and the
    // frame's rectangle is past them.
    RECT const top = shownRect();
    EXPECT_EQ(top.right, 800) << where;
    EXPECT_EQ(top.bottom, 600) << where;
    EXPECT_TRUE(received(WM_MOVE));
}

// Full screen when the display changes under it, so that the mode it holds
// is gone (no longer on the smaller screen, or on the monitor it is on now):
// the device takes the fallback a Reset takes (the same size where the
// display has it, else the monitor's own mode) in one reset, and shows that
// over the monitor, the pointer where it is drawn. A later change that
// leaves that mode alone (the old mode deleted from the output) changes
// nothing.
TEST_F(DisplayChanges, FullScreenAtTheScreensModeTakesTheSmallerScreensOwnInOneReset) {
    if (windowManagerRunning()) GTEST_SKIP() << "the window manager keeps full screen its own way";
    ASSERT_NO_FATAL_FAILURE(expectFullScreenAt(
        changeUnderFullScreen({}, [&] { setScreenSize(800, 600); }, {800, 600}), {800, 600}));
}

TEST_F(DisplayChanges, FullScreenInAModeTheShrunkScreenCannotHoldFallsBackOnceAndNotAgainWhenTheModeGoes) {
    if (windowManagerRunning()) GTEST_SKIP() << "the window manager keeps full screen its own way";
    addMode(1024, 768);
    ASSERT_NO_FATAL_FAILURE(expectFullScreenAt(
        changeUnderFullScreen({1024, 768}, [&] { setScreenSize(800, 600); }, {800, 600},
                              [&] { deleteMode(1024, 768); }),
        {800, 600}));
}

TEST_F(DisplayChanges, FullScreenOnAScreenSplitInTwoTakesTheModeOfItsMonitorInOneReset) {
    if (windowManagerRunning()) GTEST_SKIP() << "the window manager keeps full screen its own way";
    SIZE const left = {screen_.cx / 2, screen_.cy};
    ASSERT_NO_FATAL_FAILURE(expectFullScreenAt(changeUnderFullScreen({}, [&] { splitScreen(); }, left), left));
}

// A maximised game with no window manager: after each change of the display
// it covers the work area of the monitor it is on (the smaller screen, the
// screen grown back, the left of two monitors, the screen again once that
// monitor is deleted), with one WM_SIZE and one reset at each new size.
TEST_F(DisplayChanges, MaximisedGameCoversItsMonitorsWorkAreaAfterEachChangeWithOneReset) {
    if (windowManagerRunning()) GTEST_SKIP() << "the window manager maximises";
    struct Change {
        char const * what;
        std::function<void()> make;
        RECT work;
    };
    LONG const half = screen_.cx / 2;
    std::vector<Change> const changes = {
        {"the screen made smaller", [&] { setScreenSize(800, 600); }, {0, 0, 800, 600}},
        {"the screen as it was", [&] { setScreenSize(screen_.cx, screen_.cy); }, {0, 0, screen_.cx, screen_.cy}},
        {"split in two", [&] { splitScreen(); }, {0, 0, half, screen_.cy}},
        {"its monitor deleted", [&] { deleteMonitor("left"); }, {0, 0, screen_.cx, screen_.cy}},
    };
    struct Seen {
        std::vector<SIZE> resets;
        std::vector<Message> sizes;
        RECT shown = {};
        RECT client = {};
    };
    std::vector<Seen> seen(changes.size());
    t::clearResources();
    DesktopApp app;
    ASSERT_NO_FATAL_FAILURE(start(app));
    Steps steps;
    size_t change = 0, resetsBefore = 0, sizesBefore = 0;
    LONG menuBar = 0;
    app.onFrame = [&](DesktopApp & a) {
        XWindowAttributes shown;
        if (!XGetWindowAttributes(display_, client_, &shown) || shown.map_state != IsViewable) return;
        RECT const r = shownRect();
        auto const covers = [&](RECT const & work) {
            RECT client{};
            GetClientRect(a.hWnd, &client);
            SIZE const size = {work.right - work.left, work.bottom - work.top - menuBar};
            return IsZoomed(a.hWnd) && r.left == work.left && r.top == work.top && r.right == work.right &&
                   r.bottom == work.bottom && client.right == size.cx && client.bottom == size.cy &&
                   !a.restoredAt.empty() && sameSize(a.restoredAt.back(), size);
        };
        auto const next = [&] {
            resetsBefore = a.restoredAt.size();
            sizesBefore = a.sizes.size();
            changes[change].make();
            steps.next();
        };
        if (steps.at == 0 && shown.width == 200) {
            menuBar = (r.bottom - r.top) - shown.height;
            maximiseFromOutside(true);
            steps.next();
        } else if (steps.at == 1 && steps.heldLongEnough(covers({0, 0, screen_.cx, screen_.cy}))) {
            next();
        } else if (steps.at == 2 && steps.heldLongEnough(covers(changes[change].work))) {
            Seen & s = seen[change];
            s.resets.assign(a.restoredAt.begin() + static_cast<std::ptrdiff_t>(resetsBefore), a.restoredAt.end());
            s.sizes.assign(a.sizes.begin() + static_cast<std::ptrdiff_t>(sizesBefore), a.sizes.end());
            s.shown = r;
            GetClientRect(a.hWnd, &s.client);
            if (++change < changes.size()) {
                steps.go(1);
                next();
            } else {
                PostMessage(a.hWnd, WM_CLOSE, 0, 0);
                steps.go(3);
            }
        } else if (steps.overdue()) {
            ADD_FAILURE() << "step " << steps.at << " never came after "
                          << (steps.at == 2 ? changes[change].what : "the start") << ": the window "
                          << r.right - r.left << "x" << r.bottom - r.top << " at " << r.left << "," << r.top
                          << (IsZoomed(a.hWnd) ? ", maximised" : "") << ", resets at" << sizesOf(a.restoredAt);
            PostMessage(a.hWnd, WM_CLOSE, 0, 0);
            steps.go(-1);
        }
    };
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(steps.at, 3);
    for (size_t i = 0; i < changes.size(); ++i) {
        RECT const & work = changes[i].work;
        SIZE const size = {work.right - work.left, work.bottom - work.top - menuBar};
        EXPECT_EQ(sizesOf(seen[i].resets), sizesOf({size})) << changes[i].what;
        ASSERT_EQ(seen[i].sizes.size(), 1u) << changes[i].what;
        EXPECT_EQ(seen[i].sizes[0].wParam, static_cast<WPARAM>(SIZE_MAXIMIZED)) << changes[i].what;
        EXPECT_EQ(LOWORD(seen[i].sizes[0].lParam), size.cx) << changes[i].what;
        EXPECT_EQ(HIWORD(seen[i].sizes[0].lParam), size.cy) << changes[i].what;
    }
}

// A window maximised while the display changes keeps its own size and
// place under the maximised one: restored, it goes back there in one
// WM_SIZE, with no drag of the frame on the way.
TEST_F(DisplayChanges, MaximisedThroughAScreenChangeRestoresToItsOwnSizeAndPlace) {
    ASSERT_NO_FATAL_FAILURE(open(200, 150));
    RECT before{};
    GetWindowRect(window_, &before);
    XWindowAttributes top{};
    ASSERT_TRUE(XGetWindowAttributes(display_, topLevel(), &top));
    POINT const topAt = rootPosition(topLevel());
    maximiseFromOutside(true);
    ASSERT_TRUE(pumpUntil([&] {
        RECT client;
        return IsZoomed(window_) && GetClientRect(window_, &client) && client.right > 800;
    }));
    setScreenSize(800, 600);
    ASSERT_TRUE(pumpUntil([&] {
        RECT client;
        return IsZoomed(window_) && GetClientRect(window_, &client) && client.right > 600 && client.right <= 800;
    })) << "the maximised window did not take the smaller screen's width";
    gMessages.clear();
    maximiseFromOutside(false, top, topAt);
    ASSERT_TRUE(pumpUntil([&] { return !IsZoomed(window_); }));
    RECT restored{};
    GetWindowRect(window_, &restored);
    EXPECT_EQ(restored.left, before.left);
    EXPECT_EQ(restored.top, before.top);
    EXPECT_EQ(restored.right, before.right);
    EXPECT_EQ(restored.bottom, before.bottom);
    XWindowAttributes shown{};
    EXPECT_TRUE(pumpUntil([&] {
        return XGetWindowAttributes(display_, client_, &shown) && shown.width == 200 && shown.height == 150;
    }));
    std::vector<Message> const sizes = all(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(sizes[0].lParam), 200);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 150);
    EXPECT_EQ(sizes.size(), 1u);
    EXPECT_FALSE(received(WM_ENTERSIZEMOVE));
}

// Without a window manager nothing draws a frame: what shows of a window
// (its client area, the menu bar above it) comes wholly onto the smaller
// screen, moving no further than it must, and a window larger than the
// screen is made smaller to fit it; the program hears of its new place and
// size.
TEST_F(DisplayChanges, WindowLargerThanTheSmallerScreenShrinksOntoItWhole) {
    if (windowManagerRunning()) GTEST_SKIP() << "the window manager places the windows";
    struct Case {
        char const * what;
        SIZE client;
        POINT at;  // the window's rectangle's corner
        SIZE screen;
        // What shows of the window after, from what showed before and the menu bar's height.
        std::function<RECT(RECT const &, LONG)> expected;
    };
    std::vector<Case> const cases = {
        {"1000x800 at 100,100 on an 800x600 screen", {1000, 800}, {100, 100}, {800, 600},
         [](RECT const &, LONG) { return RECT{0, 0, 800, 600}; }},
        {"as wide as the 640x480 screen, off its right", {640, 300}, {200, 100}, {640, 480},
         [](RECT const & b, LONG) { return RECT{0, b.top, 640, b.bottom}; }},
        {"taller with its menu bar than the 640x480 screen", {300, 470}, {50, 100}, {640, 480},
         [](RECT const & b, LONG) { return RECT{b.left, 0, b.right, 480}; }},
        {"off the bottom of the 640x480 screen", {300, 200}, {50, 400}, {640, 480},
         [](RECT const & b, LONG) { return RECT{b.left, 480 - (b.bottom - b.top), b.right, 480}; }},
    };
    for (Case const & c : cases) {
        ASSERT_NO_FATAL_FAILURE(open(static_cast<int>(c.client.cx), static_cast<int>(c.client.cy)));
        SetWindowPos(window_, nullptr, c.at.x, c.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT before{};
        POINT origin{};
        ASSERT_TRUE(pumpUntil([&] {
            before = shownRect();
            origin = {0, 0};
            ClientToScreen(window_, &origin);
            POINT const shown = onScreen(0, 0);
            return shown.x == origin.x && shown.y == origin.y && origin.x > c.at.x && origin.y > c.at.y;
        })) << c.what;
        LONG const menuBar = (before.bottom - before.top) - c.client.cy;
        RECT const expected = c.expected(before, menuBar);
        gMessages.clear();
        setScreenSize(c.screen.cx, c.screen.cy);
        RECT shown{}, client{};
        POINT at{}, told{};
        bool const fitted = pumpUntil([&] {
            shown = shownRect();
            at = onScreen(0, 0);
            told = {0, 0};
            ClientToScreen(window_, &told);
            GetClientRect(window_, &client);
            return shown.left == expected.left && shown.top == expected.top && shown.right == expected.right &&
                   shown.bottom == expected.bottom && at.x == told.x && at.y == told.y &&
                   client.right == expected.right - expected.left &&
                   client.bottom == expected.bottom - expected.top - menuBar;
        });
        EXPECT_TRUE(fitted) << c.what << ": shows " << shown.right - shown.left << "x" << shown.bottom - shown.top
                            << " at " << shown.left << "," << shown.top << " (wanted "
                            << expected.right - expected.left << "x" << expected.bottom - expected.top << " at "
                            << expected.left << "," << expected.top << "), its client area "
                            << client.right << "x" << client.bottom << " at " << told.x << "," << told.y
                            << " for the program, at " << at.x << "," << at.y << " on the screen";
        EXPECT_TRUE(received(WM_MOVE)) << c.what;
        if (expected.right - expected.left != before.right - before.left ||
            expected.bottom - expected.top != before.bottom - before.top)
            EXPECT_TRUE(received(WM_SIZE)) << c.what;
        DestroyWindow(window_);
        window_ = nullptr;
        setScreenSize(screen_.cx, screen_.cy);
        pumpUntil([&] { return GetSystemMetrics(SM_CXSCREEN) == screen_.cx; });
    }
}

}  // namespace
}  // namespace desktoptest
