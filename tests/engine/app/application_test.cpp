/*
 * Drives CD3DApplication through TestApp, which records the name of each hook it runs in hooks,
 * against a faked Direct3D and window layer: t::d3d9 adapters and frame logs, recorded message
 * boxes, a message-wait hook and a scriptable dialog. Each test builds an app, calls Create, then
 * calls Run or sends messages, and compares the hook order, the device, the window and the boxes
 * shown. Cases that end in a fatal error run inside EXPECT_SCENARIO, whose lambda returns true
 * only when every check held, so that the fatal-error flag starts clear for each case. The
 * static_asserts fix which framework types may be copied.
 */
#include <functional>
#include <type_traits>

#include "support/app_fixture.h"
#include "support/recording_context.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"

namespace t = platform::testing;
using Strings = std::vector<std::string>;

// The application, the enumerator, the adapter and device records and CItemArray own their
// storage, so copying them must not compile; CD3DSettings alone is assignable, as one whole value.
static_assert(!std::is_copy_constructible<CD3DApplication>::value, "one application owns the device");
static_assert(!std::is_copy_assignable<CD3DApplication>::value, "one application owns the device");
static_assert(!std::is_copy_constructible<CD3DEnumerator>::value, "the enumerator owns its records");
static_assert(!std::is_copy_constructible<D3DAdapterInfo>::value, "an adapter record owns its arrays");
static_assert(!std::is_copy_assignable<D3DDeviceInfo>::value, "a device record owns its arrays");
static_assert(!std::is_copy_constructible<CItemArray>::value, "an array owns its storage");
static_assert(std::is_copy_assignable<CD3DSettings>::value, "settings are copied as a whole");

using Application = FrameworkTest;

TEST_F(Application, HooksRunInOrderFromCreateThroughFramesToClose) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // Create runs scene init, then device init, then restore, and leaves the app active with a
    // device and a titled window that has a menu.
    EXPECT_EQ(app.hooks, Strings({"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_TRUE(app.active);
    ASSERT_NE(app.getDevice(), nullptr);
    HWND window = app.hWnd;
    ASSERT_TRUE(IsWindow(window));
    // GetWindowTextA truncates to the buffer, and 64 bytes easily holds the expected title.
    char title[64];
    GetWindowTextA(window, title, sizeof(title));
    EXPECT_STREQ(title, "Test Game");
    EXPECT_NE(GetMenu(window), nullptr);

    // Marks where Create's hooks end, so hooksFrom compares only what Run added.
    size_t const created = app.hooks.size();
    EXPECT_EQ(app.Run(), 0);
    // This run gives three frames, each FrameMove then Render; closing then undoes setup in
    // reverse: invalidate, delete, final cleanup.
    EXPECT_EQ(hooksFrom(app, created), Strings({"FrameMove", "Render", "FrameMove", "Render", "FrameMove", "Render",
                                                "InvalidateDeviceObjects", "DeleteDeviceObjects", "FinalCleanup"}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(app.hWnd, nullptr);
    EXPECT_EQ(app.getDevice(), nullptr);
    EXPECT_EQ(app.d3d, nullptr);
    // Three presents for the three Render calls; no box was shown on the way.
    EXPECT_EQ(t::d3d9::presentedFrames(), 3u);
    EXPECT_TRUE(t::messageBoxCalls().empty());
}

TEST_F(Application, EachFrameEndsWithAnEmptyScenePresentedAfterTheGamesRender) {
    t::d3d9::ScopedFrameLog frameLog;
    TestApp app;
    app.closeAfterFrames = 1;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // Drops the calls made during Create, so the log holds only Run's single frame.
    t::d3d9::clearFrameLog();
    app.Run();
    ASSERT_EQ(t::d3d9::frames().size(), 1u);
    std::vector<t::d3d9::Op> calls;
    for (auto const & call : t::d3d9::frames()[0].calls) calls.push_back(call.op);
    using Op = t::d3d9::Op;
    // TestApp's Render issues no draw calls, so the frame is only the framework's begin, end and
    // present.
    EXPECT_EQ(calls, (std::vector<Op>{Op::BeginScene, Op::EndScene, Op::Present}));
}

TEST_F(Application, MissingMediaShowsOneFatalMessageAndNoReferenceFallback) {
    // Both codes must be reported as missing media.
    for (HRESULT missing : {static_cast<HRESULT>(0x8200000B), static_cast<HRESULT>(0x80070002)}) {
        SCOPED_TRACE(missing);
        // A reference device is there to fall back to, and must not be used.
        auto adapter = t::d3d9::defaultAdapter();
        t::d3d9::DeviceDescription ref;
        ref.type = D3DDEVTYPE_REF;
        ref.caps = t::d3d9::defaultCaps();
        adapter.devices.push_back(ref);
        t::d3d9::setAdapters({adapter});

        // Each case runs in a child so that the fatal-error flag starts clear.
        EXPECT_SCENARIO([&] {
            TestApp app;
            // InitDeviceObjects fails with the code under test.
            app.failures["InitDeviceObjects"] = {missing, 0};
            HRESULT hr = app.Create(instance());
            auto boxes = t::messageBoxCalls();
            // Missing media is fatal: one error box with no owner window, no retry on the
            // reference device, and teardown goes straight to delete and final cleanup, since
            // restore never ran.
            bool ok = hr == missing && boxes.size() == 1 &&
                      boxes[0].text == L"Could not load required media.\n\nThis sample will now exit." &&
                      boxes[0].caption == L"Test Game" && boxes[0].type == MB_ICONERROR && boxes[0].owner == nullptr &&
                      app.hooks ==
                          Strings({"OneTimeSceneInit", "InitDeviceObjects", "DeleteDeviceObjects", "FinalCleanup"}) &&
                      app.hWnd == nullptr && app.d3d == nullptr && app.getDevice() == nullptr;
            return ok;
        });
    }
}

TEST_F(Application, AFailingHookOnTheHardwareDeviceFallsBackToTheReferenceDevice) {
    auto adapter = t::d3d9::defaultAdapter();
    t::d3d9::DeviceDescription ref;
    ref.type = D3DDEVTYPE_REF;
    ref.caps = t::d3d9::defaultCaps();
    adapter.devices.push_back(ref);
    t::d3d9::setAdapters({adapter});

    TestApp app;
    // RestoreDeviceObjects fails with E_FAIL while on the hardware device.
    app.failures["RestoreDeviceObjects"] = {E_FAIL, 1};
    ASSERT_EQ(app.Create(instance()), S_OK);
    // The hardware attempt is undone in reverse (invalidate, delete), then init and restore run
    // again on the reference device and succeed.
    EXPECT_EQ(app.hooks,
              Strings({"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects", "InvalidateDeviceObjects",
                       "DeleteDeviceObjects", "InitDeviceObjects", "RestoreDeviceObjects"}));
    auto boxes = t::messageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    // Falling back is a warning, not fatal; the text names the error and then the switch to the
    // reference rasterizer.
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_NE(boxes[0].text.find(L"Generic application error"), std::wstring::npos);
    EXPECT_NE(boxes[0].text.find(L"Switching to the reference rasterizer"), std::wstring::npos);
    // deviceStats begins with the device type, so its first three characters tell which device was
    // made.
    EXPECT_EQ(std::string(app.deviceStats).substr(0, 3), "REF");
    D3DDEVICE_CREATION_PARAMETERS created;
    app.getDevice()->GetCreationParameters(&created);
    EXPECT_EQ(created.DeviceType, D3DDEVTYPE_REF);
}

TEST_F(Application, AForcedReferenceDeviceLeavesTheEnumerationRecordAlone) {
    auto adapter = t::d3d9::defaultAdapter();
    t::d3d9::DeviceDescription ref;
    ref.type = D3DDEVTYPE_REF;
    ref.caps = t::d3d9::defaultCaps();
    adapter.devices.push_back(ref);
    t::d3d9::setAdapters({adapter});

    TestApp app;
    app.settings.forceReferenceDevice = true;
    ASSERT_EQ(app.Create(instance()), S_OK);
    D3DDEVICE_CREATION_PARAMETERS created;
    app.getDevice()->GetCreationParameters(&created);
    EXPECT_EQ(created.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(std::string(app.deviceStats).substr(0, 3), "REF");
    // The created device is REF, yet the enumerated device info the settings point to still says
    // HAL: forcing changes only how the device is created.
    EXPECT_EQ(app.settings.PDeviceInfo()->devType, D3DDEVTYPE_HAL);
}

TEST_F(Application, DeviceStatsNameTheDeviceTypeProcessingAndAdapter) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // The format is device type, vertex processing in brackets, a colon, then the adapter
    // description of the fake's default adapter.
    EXPECT_STREQ(app.deviceStats, "HAL (pure hw vp): Reference Display Adapter");
}

TEST_F(Application, AFailedWindowCreationFailsCreate) {
    EXPECT_SCENARIO([&] {
        TestApp app;
        app.failWindowCreation = true;
        HRESULT hr = app.Create(instance());
        // The window is made before any hook runs, so its failure leaves hooks empty, returns
        // E_FAIL and shows one box.
        bool ok = hr == E_FAIL && app.hWnd == nullptr && app.d3d == nullptr && t::messageBoxCalls().size() == 1 &&
                  app.hooks.empty();
        return ok;
    });
}

TEST_F(Application, NoUsableDeviceIsReportedAsNoCompatibleDevices) {
    auto adapter = t::d3d9::defaultAdapter();
    // Clearing hardware transform and lighting leaves software vertex processing as the only
    // choice.
    adapter.devices[0].caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    t::d3d9::setAdapters({adapter});
    EXPECT_SCENARIO([&] {
        TestApp app;
        // The app turns down software vertex processing too, so no device combination is left.
        app.rejected = {SOFTWARE_VP};
        HRESULT hr = app.Create(instance());
        auto boxes = t::messageBoxCalls();
        // Create returns this code with the no-compatible-devices text, and no window survives.
        bool ok = hr == static_cast<HRESULT>(0x82000003) && boxes.size() == 1 &&
                  boxes[0].text == L"Could not find any compatible Direct3D\ndevices.\n\nThis sample will now exit." &&
                  app.d3d == nullptr && !IsWindow(app.hWnd);
        return ok;
    });
}

TEST_F(Application, ASecondFatalErrorShowsNoMessage) {
    EXPECT_SCENARIO([&] {
        TestApp app;
        bool ok = app.Create(instance()) == S_OK;
        // A second argument of 1 marks the error fatal: this first one shows the out-of-memory box
        // and closes the window.
        ok = ok && app.DisplayErrorMsg(E_OUTOFMEMORY, 1) == E_OUTOFMEMORY;
        // Later calls still return their code, but neither this fatal one nor the non-fatal E_FAIL
        // after it opens a box.
        ok = ok && app.DisplayErrorMsg(D3DERR_OUTOFVIDEOMEMORY, 1) == D3DERR_OUTOFVIDEOMEMORY;
        ok = ok && app.DisplayErrorMsg(E_FAIL, 0) == E_FAIL;
        auto boxes = t::messageBoxCalls();
        ok = ok && boxes.size() == 1 && boxes[0].text == L"Not enough memory.\n\nThis sample will now exit." &&
             app.hWnd == nullptr;
        return ok;
    });
}

TEST_F(Application, WarningsAreShownWithoutClosingTheWindow) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // A second argument of 0 makes a warning: the box uses the warning icon and the window stays
    // open.
    EXPECT_EQ(app.DisplayErrorMsg(D3DERR_OUTOFVIDEOMEMORY, 0), D3DERR_OUTOFVIDEOMEMORY);
    auto boxes = t::messageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Not enough video memory.");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_TRUE(IsWindow(app.hWnd));
}

TEST_F(Application, AnInactiveApplicationWaitsForMessagesAndRendersNothing) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // Paused, the app is inactive, so Run waits for messages instead of rendering.
    app.Pause(true);
    EXPECT_FALSE(app.active);
    int waits = 0;
    // Each wait posts a message so the loop wakes: WM_USER on the first two waits, WM_CLOSE on the
    // third, which ends Run.
    t::setMessageWaitHook([&] { PostMessage(app.hWnd, ++waits == 3 ? WM_CLOSE : WM_USER, 0, 0); });
    EXPECT_EQ(app.Run(), 0);
    // Cleared so later tests wait normally.
    t::setMessageWaitHook(nullptr);
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(app.count("Render"), 0);
    EXPECT_EQ(app.count("FinalCleanup"), 1);
    // Balances the pause above, since pauses nest.
    app.Pause(false);
}

TEST_F(Application, AnExceptionFromTheGamesFrameEndsTheGameAsAFatalError) {
    struct Case {
        char const * hook;
        std::function<void()> fail;
        char const * line;
    };
    // Three ways out of a hook: a standard exception, a framework base error and an int; each must
    // log one line on the console's error channel quoting the message, or naming the type unknown.
    Case const cases[] = {
        {"FrameMove", [] { throw std::runtime_error("Effect has less than 2 passes"); },
         "error> The frame step stopped: Effect has less than 2 passes\n"},
        {"Render", [] { THROW_BASE_ERROR("the interface effect failed"); },
         "error> The frame step stopped: the interface effect failed\n"},
        {"Render", [] { throw 7; }, "error> The frame step stopped: an exception of unknown type\n"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.line);
        // A child of its own: the fatal-error flag starts clear.
        EXPECT_SCENARIO([&] {
            // Calls the base hook first, so the call is recorded, then throws on the second call:
            // the first frame completes and the failure hits the second.
            struct Throwing : TestApp {
                std::string const * throwIn = nullptr;
                std::function<void()> const * fail = nullptr;
                HRESULT FrameMove() override {
                    HRESULT hr = TestApp::FrameMove();
                    if (*throwIn == "FrameMove" && count("FrameMove") == 2) (*fail)();
                    return hr;
                }
                HRESULT Render() override {
                    HRESULT hr = TestApp::Render();
                    if (*throwIn == "Render" && count("Render") == 2) (*fail)();
                    return hr;
                }
            } app;
            // Copied into a std::string so that the comparison in the hooks compares text rather
            // than char pointers.
            std::string const hook = c.hook;
            app.throwIn = &hook;
            app.fail = &c.fail;
            // Many more frames than the throw needs, so an early end shows that the exception
            // ended Run.
            app.closeAfterFrames = 100;
            auto log = std::make_unique<RecordingContext>();
            // The log is moved into the console; this raw pointer reads its text afterwards.
            RecordingContext * errors = log.get();
            con::CConsole::getConsole()->setChannelRenderingContext("error", std::move(log));
            if (app.Create(instance()) != S_OK) return false;
            size_t const created = app.hooks.size();
            int const code = app.Run();
            auto const boxes = t::messageBoxCalls();
            // The last three hooks must be the teardown, showing device objects were released
            // after the throw.
            std::vector<std::string> const closing(app.hooks.end() - 3, app.hooks.end());
            return code != 0 && errors->text() == c.line && boxes.size() == 1 &&
                   boxes[0].text == L"Generic application error. Enable\ndebug output for detailed "
                                    L"information.\n\nThis sample will now exit." &&
                   boxes[0].type == MB_ICONERROR && app.hooks.size() > created &&
                   closing == Strings({"InvalidateDeviceObjects", "DeleteDeviceObjects", "FinalCleanup"}) &&
                   app.hWnd == nullptr && app.getDevice() == nullptr && app.d3d == nullptr;
        });
    }
}

TEST_F(Application, AFatalErrorInsideTheGamesFrameEndsTheStepBeforeTheReleasedDevice) {
    // A fatal error releases the device at once (a failed reset after a
    // resize inside FrameMove, say): the step must not go on to use it.
    for (char const * where : {"FrameMove", "Render"}) {
        SCOPED_TRACE(where);
        EXPECT_SCENARIO([&] {
            struct Failing : TestApp {
                std::string failIn;
                HRESULT FrameMove() override {
                    HRESULT hr = TestApp::FrameMove();
                    // Raises a fatal error from inside the second FrameMove, after the base hook
                    // has run.
                    if (failIn == "FrameMove" && count("FrameMove") == 2) DisplayErrorMsg(E_FAIL, MSGERR_APPMUSTEXIT);
                    return hr;
                }
                HRESULT Render() override {
                    HRESULT hr = TestApp::Render();
                    if (failIn == "Render" && count("Render") == 2) DisplayErrorMsg(E_FAIL, MSGERR_APPMUSTEXIT);
                    return hr;
                }
            } app;
            app.failIn = where;
            app.closeAfterFrames = 100;
            if (app.Create(instance()) != S_OK) return false;
            int const code = app.Run();
            // A fatal error in the second FrameMove skips that frame's Render, leaving one; in the
            // second Render the count already includes it, giving two.
            int const renders = app.failIn == "FrameMove" ? 1 : 2;
            // Either way Run returns nonzero, final cleanup runs once, one box is shown and the
            // device is gone.
            return code != 0 && app.count("Render") == renders && app.count("FinalCleanup") == 1 &&
                   t::messageBoxCalls().size() == 1 && app.getDevice() == nullptr;
        });
    }
}

TEST_F(Application, PausesNest) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    app.Pause(true);
    app.Pause(true);
    app.Pause(false);
    // Two pauses need two resumes: after the first resume the app is still inactive.
    EXPECT_FALSE(app.active);
    app.Pause(false);
    EXPECT_TRUE(app.active);
}

TEST_F(Application, UserSelectNewDeviceKeepsTheSettingsWhenTheDialogIsCancelled) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    IDirect3DDevice9 * before = app.getDevice();
    D3DDeviceCombo * combo = app.settings.PDeviceCombo();
    // With the dialog cancelled, the device, the chosen combo and the device objects stay as they
    // were.
    EXPECT_EQ(app.UserSelectNewDevice(), S_OK);
    EXPECT_EQ(app.getDevice(), before);
    EXPECT_EQ(app.settings.PDeviceCombo(), combo);
    EXPECT_EQ(app.count("InvalidateDeviceObjects"), 0);
}

TEST_F(Application, ThePowerAndFullscreenOnlyMessagesHaveTheirOwnAnswers) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    HWND w = app.hWnd;
    EXPECT_EQ(app.MsgProc(w, WM_POWERBROADCAST, 0, 0), TRUE);
    // WM_POWERBROADCAST is answered TRUE whatever its wParam.
    EXPECT_EQ(app.MsgProc(w, WM_POWERBROADCAST, 7, 0), TRUE);
    MINMAXINFO info{};
    app.MsgProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // WM_GETMINMAXINFO sets a minimum tracking size of 100 by 100.
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);
    // Windowed, system commands go their usual way.
    EXPECT_NE(app.MsgProc(w, WM_NCHITTEST, 0, 0), HTCLIENT);
    ASSERT_EQ(app.ToggleFullscreen(), S_OK);
    // In full screen every hit test reports the client area, and maximise, key menu and cursor
    // messages are answered by the app instead of taking their usual way.
    EXPECT_EQ(app.MsgProc(w, WM_NCHITTEST, 0, 0), HTCLIENT);
    EXPECT_EQ(app.MsgProc(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 1);
    EXPECT_EQ(app.MsgProc(w, WM_SYSCOMMAND, SC_KEYMENU, 0), 1);
    EXPECT_EQ(app.MsgProc(w, WM_SETCURSOR, 0, 0), TRUE);
}

// Full screen chosen in the settings dialog from a maximised window, then
// Alt+Enter back: the device is reset once, at the maximised size the window
// comes back to, and at no size the undecorated window had on the way.
TEST_F(Application, FullScreenChosenInTheDialogFromAMaximisedWindowComesBackInOneReset) {
    struct SizeRecordingApp : TestApp {
        std::vector<SIZE> restoredAt;
        // Records the back-buffer size at every restore, so the test can count resets and see the
        // size of each.
        HRESULT RestoreDeviceObjects() override {
            restoredAt.push_back({static_cast<LONG>(backBufferDesc.Width), static_cast<LONG>(backBufferDesc.Height)});
            return TestApp::RestoreDeviceObjects();
        }
    } app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // Maximised first; the assert shows the back buffer follows the client width.
    ShowWindow(app.hWnd, SW_SHOWMAXIMIZED);
    RECT maximised;
    GetClientRect(app.hWnd, &maximised);
    ASSERT_EQ(app.backBufferDesc.Width, static_cast<UINT>(maximised.right));
    // The scripted dialog turns on full screen at 800 by 600 and confirms.
    t::scriptDialog([](t::DialogUser & user) {
        user.click(IDC_FULLSCREEN);
        user.select(IDC_RESOLUTION_COMBO, L"800 by 600");
        user.confirm();
    });
    ASSERT_EQ(app.UserSelectNewDevice(), S_OK);
    ASSERT_FALSE(app.windowed);
    ASSERT_EQ(app.backBufferDesc.Width, 800u);
    // Restores so far; toggling back must add exactly one.
    size_t const fullScreen = app.restoredAt.size();

    ASSERT_EQ(app.ToggleFullscreen(), S_OK);
    EXPECT_TRUE(IsZoomed(app.hWnd));
    // Back in a window, the window is maximised again and exactly one reset happened.
    ASSERT_EQ(app.restoredAt.size(), fullScreen + 1);
    // That reset used the maximised client size, not any size the undecorated window had on the
    // way.
    EXPECT_EQ(app.restoredAt.back().cx, maximised.right);
    EXPECT_EQ(app.restoredAt.back().cy, maximised.bottom);
}
