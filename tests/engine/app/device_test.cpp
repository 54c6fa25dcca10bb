/*
 * Drives TestApp through device creation, loss and reset, failed presents and scenes, timed steps,
 * window moves and resizes, minimising, full-screen switches and failed device changes, all
 * against the platform's Direct3D. TestApp records the hooks it runs by name in hooks. count
 * tallies one name, and hooksFrom returns the entries after a saved index, so a test can check
 * only the calls that one change makes. Failures are injected with t::d3d9::failCall on a named
 * operation or through app.failures for a hook. Window state, cursor state and message boxes are
 * then read back from the platform.
 */
#include "support/app_fixture.h"

#include "engine/app/DXUtil.h"
#include "engine/console/Console.h"

#include <cstdio>
#include <functional>

namespace t = platform::testing;
using Strings = std::vector<std::string>;

using DeviceLifetime = FrameworkTest;

// Create makes a windowed device sized to the 320 x 200 client area, not to the window rectangle.
TEST_F(DeviceLifetime, WindowedPresentParametersFollowTheClientArea) {
    TestApp app;
    app.enumeration.appUsesDepthBuffer = true;
    ASSERT_EQ(app.Create(instance()), S_OK);
    RECT client;
    GetClientRect(app.hWnd, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);

    D3DPRESENT_PARAMETERS const & pp = app.presentParams;
    EXPECT_TRUE(pp.Windowed);
    EXPECT_EQ(pp.BackBufferWidth, 320u);
    EXPECT_EQ(pp.BackBufferHeight, 200u);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    // A windowed device must use a refresh rate of 0; the full-screen switch below takes 60 Hz
    // from the mode.
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.hDeviceWindow, app.hWnd);
    EXPECT_TRUE(pp.EnableAutoDepthStencil);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
    // With appUsesDepthBuffer set, an automatic depth buffer is requested, and its contents may be
    // discarded after each present.
    EXPECT_EQ(pp.Flags, static_cast<DWORD>(D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL));
    // Windowed mode presents immediately, while the full-screen switch below uses
    // D3DPRESENT_INTERVAL_DEFAULT.
    EXPECT_EQ(pp.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
    EXPECT_EQ(app.backBufferDesc.Width, 320u);
    EXPECT_EQ(app.backBufferDesc.Height, 200u);
}

TEST_F(DeviceLifetime, ALostDeviceIsResetOnceWithOneInvalidateAndOneRestore) {
    TestApp app;
    app.closeAfterFrames = 4;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // The second present loses the device; it stays lost for one more test
    // of the cooperative level, then can be reset.
    t::d3d9::failCall(t::d3d9::Op::Present, D3DERR_DEVICELOST, 1, 1);
    t::d3d9::failCall(t::d3d9::Op::TestCooperativeLevel, D3DERR_DEVICENOTRESET, 1, 1);
    // Hooks from Create are skipped. The trace is frames 1 and 2, then the reset as one invalidate
    // and one restore, then frames 3 and 4 up to closeAfterFrames, then shutdown.
    size_t const created = app.hooks.size();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(hooksFrom(app, created),
              Strings({"FrameMove", "Render", "FrameMove", "Render", "InvalidateDeviceObjects", "RestoreDeviceObjects",
                       "FrameMove", "Render", "FrameMove", "Render", "InvalidateDeviceObjects", "DeleteDeviceObjects",
                       "FinalCleanup"}));
    // A lost device is handled quietly, without any message box.
    EXPECT_TRUE(t::messageBoxCalls().empty());
}

TEST_F(DeviceLifetime, TheResetStepPresentsNothingAndTheNextStepRendersAgain) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    t::d3d9::loseDevice(app.getDevice());
    // Sets the framework's lost-device flag, as a failed present would.
    app.deviceLost = true;
    t::d3d9::clearFrameLog();
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);   // still lost: no frame
    EXPECT_EQ(app.count("Render"), 0);
    t::d3d9::makeDeviceResettable(app.getDevice());
    // This step only resets. RestoreDeviceObjects reaches 2 counting Create's call, and deviceLost
    // stays true until a step renders.
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);   // the reset
    EXPECT_EQ(app.count("Render"), 0);
    EXPECT_EQ(app.count("RestoreDeviceObjects"), 2);
    EXPECT_TRUE(app.deviceLost);
    EXPECT_EQ(t::d3d9::presentedFrames(), 0u);
    // Time has to pass between steps; a step with no elapsed time renders nothing, as the test
    // clock test below shows.
    Sleep(2);
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    EXPECT_FALSE(app.deviceLost);
    EXPECT_EQ(app.count("Render"), 1);
    EXPECT_EQ(t::d3d9::presentedFrames(), 1u);
}

TEST_F(DeviceLifetime, AFailedRestoreAfterAResetIsReportedAsThatFailure) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // RestoreDeviceObjects is made to fail with E_OUTOFMEMORY, and Reset3DEnvironment returns that
    // code as it is.
    app.failures["RestoreDeviceObjects"] = {E_OUTOFMEMORY, 2};
    EXPECT_EQ(app.Reset3DEnvironment(), E_OUTOFMEMORY);
    // This single reset call produces two invalidates.
    EXPECT_EQ(app.count("InvalidateDeviceObjects"), 2);
}

TEST_F(DeviceLifetime, AFailedPresentClosesTheWindow) {
    for (HRESULT failure : {E_FAIL, D3DERR_DRIVERINTERNALERROR}) {
        SCOPED_TRACE(failure);
        TestApp app;
        app.closeAfterFrames = 100;
        ASSERT_EQ(app.Create(instance()), S_OK);
        t::d3d9::failCall(t::d3d9::Op::Present, failure, 1, 1);
        EXPECT_EQ(app.Run(), 0);
        // The first frame presents, and the second fails and is the last one rendered. Cleanup
        // runs once, the window is gone, and Run still returns 0.
        EXPECT_EQ(app.count("Render"), 2);
        EXPECT_EQ(app.count("FinalCleanup"), 1);
        EXPECT_EQ(app.hWnd, nullptr);
    }
}

TEST_F(DeviceLifetime, ASceneLeftOpenByTheGameClosesTheWindow) {
    struct OpenScene : TestApp {
        // Calls BeginScene after the base Render and never calls EndScene, so the framework meets
        // a scene that is still open after the first frame.
        HRESULT Render() override {
            TestApp::Render();
            return getDevice()->BeginScene();
        }
    } app;
    app.closeAfterFrames = 100;
    ASSERT_EQ(app.Create(instance()), S_OK);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.count("Render"), 1);
    EXPECT_EQ(app.hWnd, nullptr);
}

TEST_F(DeviceLifetime, AStepWithoutElapsedTimeDoesNothingWhileTheSceneMoves) {
    // The test clock stays at 100 seconds until advanced, so the first step after Create sees no
    // elapsed time.
    t::useTestClock(true);
    t::setTestClockSeconds(100);
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    EXPECT_EQ(app.count("FrameMove"), 0);
    EXPECT_EQ(app.count("Render"), 0);
    EXPECT_EQ(t::d3d9::presentedFrames(), 0u);

    // A quarter second later, the step moves and renders once each.
    t::advanceTestClock(0.25);
    EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    EXPECT_EQ(app.count("FrameMove"), 1);
    EXPECT_EQ(app.count("Render"), 1);
    // Switches back to the real clock for the tests that follow.
    t::useTestClock(false);
}

TEST_F(DeviceLifetime, AStoppedSceneRendersEveryStepAndMovesOnceAfterAReset) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    app.frameMoving = false;
    // With the timer stopped and frameMoving off, every step renders but none moves.
    DXUtil_Timer(TIMER_STOP);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    EXPECT_EQ(app.count("FrameMove"), 0);
    EXPECT_EQ(app.count("Render"), 3);
    // After the reset, the next two steps add one FrameMove, while Render runs on every step: 3 +
    // 2 = 5.
    ASSERT_EQ(app.Reset3DEnvironment(), S_OK);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(app.Render3DEnvironment(), S_OK);
    EXPECT_EQ(app.count("FrameMove"), 1);
    EXPECT_EQ(app.count("Render"), 5);
}

TEST_F(DeviceLifetime, DraggingTheFrameResetsTheDeviceOnceWithTheNewClientSize) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    RECT bounds;
    GetWindowRect(app.hWnd, &bounds);

    // Moving the window keeps the client size: no reset.
    t::dragWindowFrame(app.hWnd, {bounds.left + 30, bounds.top + 20, bounds.right + 30, bounds.bottom + 20});
    EXPECT_EQ(app.count("InvalidateDeviceObjects"), 0);
    EXPECT_TRUE(app.active);

    GetWindowRect(app.hWnd, &bounds);
    // Growing the window by 100 wide and 60 high takes the client area from 320 x 200 to 420 x
    // 260. That is one reset: a single invalidate and a second restore after Create's.
    t::dragWindowFrame(app.hWnd, {bounds.left, bounds.top, bounds.right + 100, bounds.bottom + 60});
    EXPECT_EQ(app.count("InvalidateDeviceObjects"), 1);
    EXPECT_EQ(app.count("RestoreDeviceObjects"), 2);
    EXPECT_EQ(app.presentParams.BackBufferWidth, 420u);
    EXPECT_EQ(app.presentParams.BackBufferHeight, 260u);
    EXPECT_EQ(app.backBufferDesc.Width, 420u);
    EXPECT_TRUE(app.active);
}

TEST_F(DeviceLifetime, MinimisingPausesAndRestoringTakesTheNewSize) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    ShowWindow(app.hWnd, SW_MINIMIZE);
    // Minimising deactivates the app; restoring or maximising activates it again.
    EXPECT_FALSE(app.active);
    ShowWindow(app.hWnd, SW_RESTORE);
    EXPECT_TRUE(app.active);
    ShowWindow(app.hWnd, SW_MAXIMIZE);
    EXPECT_TRUE(app.active);
    RECT client;
    GetClientRect(app.hWnd, &client);
    EXPECT_EQ(app.presentParams.BackBufferWidth, static_cast<UINT>(client.right));
    EXPECT_EQ(app.backBufferDesc.Height, static_cast<UINT>(client.bottom));
    // Every resize reset pairs an invalidate with a restore. Create's restore has no invalidate
    // before it, hence the minus one.
    EXPECT_EQ(app.count("InvalidateDeviceObjects"), app.count("RestoreDeviceObjects") - 1);
}

TEST_F(DeviceLifetime, FullscreenAndBackSwitchStyleMenuBuffersAndHotKeys) {
    // Sticky keys is set off but with its hot key active; filter keys is set on with its hot key
    // active.
    STICKYKEYS sticky{sizeof(STICKYKEYS), SKF_AVAILABLE | SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY};
    SystemParametersInfo(SPI_SETSTICKYKEYS, sizeof(sticky), &sticky, 0);
    FILTERKEYS filter{sizeof(FILTERKEYS), FKF_FILTERKEYSON | FKF_HOTKEYACTIVE, 0, 0, 0, 0};
    SystemParametersInfo(SPI_SETFILTERKEYS, sizeof(filter), &filter, 0);
    auto stickyFlags = [] {
        STICKYKEYS now{sizeof(STICKYKEYS), 0};
        SystemParametersInfo(SPI_GETSTICKYKEYS, sizeof(now), &now, 0);
        return now.dwFlags;
    };
    auto filterFlags = [] {
        FILTERKEYS now{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
        SystemParametersInfo(SPI_GETFILTERKEYS, sizeof(now), &now, 0);
        return now.dwFlags;
    };

    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    HWND w = app.hWnd;
    HMENU menu = GetMenu(w);
    DWORD const windowedStyle = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
    size_t const created = app.hooks.size();

    ASSERT_EQ(app.ToggleFullscreen(), S_OK);
    EXPECT_FALSE(app.windowed);
    EXPECT_TRUE(app.active);
    EXPECT_FALSE(app.presentParams.Windowed);
    EXPECT_EQ(app.presentParams.BackBufferWidth, 1024u);
    EXPECT_EQ(app.presentParams.BackBufferHeight, 768u);
    EXPECT_EQ(app.presentParams.FullScreen_RefreshRateInHz, 60u);
    EXPECT_EQ(app.presentParams.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
    EXPECT_EQ(app.backBufferDesc.Width, 1024u);
    // In full screen the window is a visible popup with only a system menu. Its menu bar is
    // detached but kept in hMenu for the way back.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    EXPECT_EQ(GetMenu(w), nullptr);
    EXPECT_EQ(app.hMenu, menu);
    // Hot keys of a feature that is off are disabled; a feature that is on is left alone.
    EXPECT_EQ(stickyFlags(), static_cast<DWORD>(SKF_AVAILABLE));
    EXPECT_EQ(filterFlags(), static_cast<DWORD>(FKF_FILTERKEYSON | FKF_HOTKEYACTIVE));
    // The cursor is clipped while in full screen and released again after returning to a window.
    EXPECT_TRUE(t::cursorState().clipped);

    ASSERT_EQ(app.ToggleFullscreen(), S_OK);
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(app.presentParams.Windowed);
    EXPECT_EQ(app.presentParams.BackBufferWidth, 320u);
    EXPECT_EQ(app.presentParams.BackBufferHeight, 200u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), windowedStyle);
    EXPECT_EQ(GetMenu(w), menu);
    EXPECT_EQ(app.hMenu, nullptr);
    // Leaving full screen restores the sticky-keys flags exactly as they were.
    EXPECT_EQ(stickyFlags(), static_cast<DWORD>(SKF_AVAILABLE | SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY));
    EXPECT_FALSE(t::cursorState().clipped);

    // Each switch is a reset (invalidate, then restore), with no delete or init.
    EXPECT_EQ(hooksFrom(app, created), Strings({"InvalidateDeviceObjects", "RestoreDeviceObjects",
                                                "InvalidateDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_TRUE(t::messageBoxCalls().empty());
}

// Minimised and restored in full screen, the game comes back to its window's
// own rectangle, with no reset but the two of the switches.
TEST_F(DeviceLifetime, MinimisedAndRestoredInFullScreenTheWindowComesBackToItsOwnRectangle) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    RECT own, back;
    // The window's own rectangle is noted before the switch; minimising and restoring in full
    // screen must not replace it.
    GetWindowRect(app.hWnd, &own);
    ASSERT_EQ(app.ToggleFullscreen(), S_OK);
    ShowWindow(app.hWnd, SW_MINIMIZE);
    ShowWindow(app.hWnd, SW_RESTORE);
    EXPECT_TRUE(app.active);
    EXPECT_FALSE(app.windowed);
    ASSERT_EQ(app.ToggleFullscreen(), S_OK);
    GetWindowRect(app.hWnd, &back);
    EXPECT_EQ(back.left, own.left);
    EXPECT_EQ(back.top, own.top);
    EXPECT_EQ(back.right, own.right);
    EXPECT_EQ(back.bottom, own.bottom);
    EXPECT_EQ(app.backBufferDesc.Width, 320u);
    // Three restores: Create's and one per switch, so minimising and restoring caused no reset.
    EXPECT_EQ(app.count("RestoreDeviceObjects"), 3);
}

// A reset that fails says on the console what was asked and what the device
// answered, before the message box that ends the game says only that it
// failed: for a new window size, a switch of mode and a new device.
TEST_F(DeviceLifetime, AFailedDeviceChangeSaysWhyOnTheConsoleBeforeItsMessageBox) {
    // Each line written notes how many message boxes were shown before it.
    struct Sink : con::IConsoleRenderingContext {
        // Every piece records how many message boxes had been shown so far. A first entry of 0
        // proves the console line came before the box.
        void write(std::string const & piece) override {
            text += piece;
            boxesBefore.push_back(t::messageBoxCalls().size());
        }
        void flush() override {}
        std::string text;
        std::vector<size_t> boxesBefore;
    };
    struct Case {
        char const * change;
        std::function<void(TestApp &)> make;
        char const * line;
    };
    // Each case makes a change that resets the device; the full-screen line also names the
    // requested mode.
    Case const cases[] = {
        {"a new size", [](TestApp & app) { t::dragWindowFrame(app.hWnd, {0, 0, 500, 400}); },
         "Resetting the device for the window's new size failed with D3DERR_INVALIDCALL: "},
        {"full screen", [](TestApp & app) { app.ToggleFullscreen(); },
         "Switching to full screen failed with D3DERR_INVALIDCALL: 1024x768 X8R8G8B8 full screen"},
    };
    // Each in a process of its own: after the first fatal message the
    // framework shows none.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.change);
        // The lambda reports success through its return value and prints the console text when it
        // fails.
        EXPECT_SCENARIO([&] {
            auto owned = std::make_unique<Sink>();
            Sink * sink = owned.get();
            // The console takes ownership of the sink, and the test keeps a raw pointer so it can
            // read what was written.
            con::CConsole::getConsole()->setChannelRenderingContext("error", std::move(owned));
            TestApp app;
            if (app.Create(instance()) != S_OK) return false;
            // Reset fails ten times in a row, so no retry of the change can succeed.
            t::d3d9::failCall(t::d3d9::Op::Reset, D3DERR_INVALIDCALL, 10);
            c.make(app);
            std::vector<t::MessageBoxCall> const boxes = t::messageBoxCalls();
            // Success requires all of these: the window is gone, exactly one box with the fixed
            // text was shown, the expected line reached the error channel, and the first write
            // came before any box.
            bool const ok = app.hWnd == nullptr && boxes.size() == 1 &&
                            boxes[0].text == L"Could not reset the Direct3D device.\n\nThis sample will now exit." &&
                            sink->text.find(c.line) != std::string::npos && !sink->boxesBefore.empty() &&
                            sink->boxesBefore.front() == 0;
            if (!ok) std::fprintf(stderr, "console: %s; boxes: %zu\n", sink->text.c_str(), boxes.size());
            return ok;
        });
    }
}

TEST_F(DeviceLifetime, ForceWindowedRecreatesAFullscreenDeviceAsWindowed) {
    TestApp app;
    // Setting windowed to false before Create makes the app start in full screen.
    app.windowed = false;
    ASSERT_EQ(app.Create(instance()), S_OK);
    EXPECT_FALSE(app.presentParams.Windowed);
    EXPECT_EQ(app.ForceWindowed(), S_OK);
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(app.presentParams.Windowed);
    EXPECT_TRUE(app.active);
    // ForceWindowed recreates the device rather than only resetting it: objects are deleted once
    // and initialised a second time.
    EXPECT_EQ(app.count("DeleteDeviceObjects"), 1);
    EXPECT_EQ(app.count("InitDeviceObjects"), 2);
}
