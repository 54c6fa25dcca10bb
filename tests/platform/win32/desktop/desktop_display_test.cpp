// The display changing under a running program: the screen made smaller, or
// split into monitors, through the display's own extension (RandR), as a
// person's display settings would. The program's monitors, the adapter's
// modes, full screen and the windows' places follow it.
#include "desktop_app.h"

#include <X11/extensions/Xrandr.h>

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

    // The screen at the size: its output gets a mode of that size (at 60 Hz)
    // and shows it, and the screen takes the size.
    void setScreenSize(LONG width, LONG height) {
        XRRScreenResources * resources = XRRGetScreenResources(display_, root_);
        RRMode mode = None;
        for (int i = 0; i < resources->nmode; ++i)
            if (resources->modes[i].width == static_cast<unsigned>(width) &&
                resources->modes[i].height == static_cast<unsigned>(height))
                mode = resources->modes[i].id;
        if (mode == None) {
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
        }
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
        return rect.right <= 800 && rect.bottom <= 600 && rect.left >= 0 && rect.top >= 0 && agreed();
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
    EXPECT_EQ(rect.right, 800) << where;
    EXPECT_EQ(rect.bottom, 600) << where;
    EXPECT_TRUE(received(WM_MOVE));
}

}  // namespace
}  // namespace desktoptest
