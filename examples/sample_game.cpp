// A small caller of the engine library: it plays the game program's part and
// grows with the library.
// Usage: sample_game [--debug] [data directory] [frames] [WIDTHxHEIGHT]
// (--debug shows the "debug" and "gui" channels: input echo, footsteps,
// device steps)
//
// The game renders through OpenGL (unless PLATFORM_D3D9_BACKEND says
// otherwise, or OpenGL cannot be had) and registers its resources as its
// resource script would. With a display and no test harness it opens its
// window and plays until the person closes it (or the frames given run
// out). Headless, or under CTest, it plays the user's part itself through
// the layer's control header (its input, a lost device, the settings
// dialog) for its bounded run and saves a few frames as PNG files.
//
// In the window: Left/Right or A/D turn the camera round the middle of the
// map, Up/Down or W/S and the mouse wheel bring it closer or farther,
// dragging with the right button turns it; the HUD's button and build menu
// answer the mouse; F2 or File > Change device... opens the device
// settings; Alt+Enter switches to full screen and back.
#include <windows.h>
#include <dxerr9.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

#include "engine/app/D3DApplication.h"
#include "engine/app/DeviceSettingsDialog.h"
#include "engine/app/MiniDumper.h"
#include "engine/app/NamedMutex.h"
#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/console/ConsoleRenderingContexts.h"
#include "engine/input/Keyboard.h"
#include "engine/input/Mouse.h"
#include "engine/scene/reanimator/ImageSeqWriter.h"
#include "engine/text/LanguageTable.h"
#include "engine/text/StringTable.h"
#include "utils/RleCompression.h"
#include "utils/TextConversion.h"
#include "utils/Utf8.h"

#include "platform/resources.h"
#include "platform/statistics.h"
#include "platform/testing/d3d9.h"
#include "platform/testing/dialogs.h"
#include "platform/testing/windows.h"

#include "sample_files.h"
#include "sample_hud.h"
#include "sample_world.h"

namespace {

std::string narrow(std::wstring const & text) {
    // Console lines are 8-bit; the terminal or log file reads them as UTF-8.
    std::string out;
    for (wchar_t c : text) utf8::encode(static_cast<std::uint32_t>(c), out);
    return out;
}

// Lets a channel's lines through only while shown.
class ShownFilter : public con::IFilter {
public:
    explicit ShownFilter(bool shown) : mShown(shown) {}
    bool accept(con::CChannel &, std::string const &) override { return mShown; }

private:
    bool mShown;
};

// The device settings in force: what the dialog may change.
bool sameDevice(CD3DSettings const & a, CD3DSettings const & b) {
    D3DDISPLAYMODE const ma = a.DisplayMode(), mb = b.DisplayMode();
    return a.isWindowed == b.isWindowed && a.PAdapterInfo() == b.PAdapterInfo() &&
           a.PDeviceInfo() == b.PDeviceInfo() && a.PDeviceCombo() == b.PDeviceCombo() && ma.Width == mb.Width &&
           ma.Height == mb.Height && ma.RefreshRate == mb.RefreshRate && ma.Format == mb.Format &&
           a.DepthStencilBufferFormat() == b.DepthStencilBufferFormat() &&
           a.MultisampleType() == b.MultisampleType() && a.MultisampleQuality() == b.MultisampleQuality() &&
           a.GetVertexProcessingType() == b.GetVertexProcessingType() && a.PresentInterval() == b.PresentInterval();
}

// The HUD is laid out on 640x480 and only ever stretched: a smaller client
// area would squeeze its captions out of their cells and its one-pixel
// frames below a pixel.
LONG const kMinClientWidth = 640;
LONG const kMinClientHeight = 480;

// The scripted player's frames are a twentieth of a second apart, however
// fast the machine draws them: its runs show the same frames everywhere.
float const kScriptedFrameSeconds = 0.05f;

WORD const kCommandExit = 40001;
WORD const kCommandToggleFullscreen = 40002;
WORD const kCommandChangeDevice = 40003;

// Dialog 144, the device settings dialog, laid out in dialog units; a
// drop-down list's closed field is about 12 units high, so rows of lists
// are 18 units apart.
platform::resources::Dialog deviceSettingsDialog() {
    platform::resources::Dialog d;
    d.caption = "Direct3D Settings";
    d.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    d.cx = 266;
    d.cy = 292;
    d.fontFace = "MS Shell Dlg";
    d.fontSize = 8;
    DWORD const list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    DWORD const label = SS_LEFT | WS_VISIBLE;
    d.controls = {
        {"BUTTON", "Adapter and device", -1, BS_GROUPBOX | WS_VISIBLE, 5, 5, 256, 46},
        {"STATIC", "Display &Adapter:", -1, label, 12, 18, 70, 8},
        {"COMBOBOX", "", IDC_ADAPTER_COMBO, list, 90, 16, 160, 100},
        {"STATIC", "Render &Device:", -1, label, 12, 34, 70, 8},
        {"COMBOBOX", "", IDC_DEVICE_COMBO, list, 90, 32, 160, 100},
        {"BUTTON", "Display mode", -1, BS_GROUPBOX | WS_VISIBLE, 5, 55, 256, 86},
        {"BUTTON", "&Windowed", IDC_WINDOW, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 12, 67, 70, 10},
        {"BUTTON", "&Fullscreen", IDC_FULLSCREEN, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, 90, 67, 70, 10},
        {"STATIC", "Adapter F&ormat:", -1, label, 12, 84, 70, 8},
        {"COMBOBOX", "", IDC_ADAPTERFORMAT_COMBO, list, 90, 82, 160, 100},
        {"STATIC", "&Resolution:", -1, label, 12, 102, 70, 8},
        {"COMBOBOX", "", IDC_RESOLUTION_COMBO, list, 90, 100, 160, 100},
        {"STATIC", "R&efresh Rate:", -1, label, 12, 120, 70, 8},
        {"COMBOBOX", "", IDC_REFRESHRATE_COMBO, list, 90, 118, 160, 100},
        {"BUTTON", "Device settings", -1, BS_GROUPBOX | WS_VISIBLE, 5, 145, 256, 120},
        {"STATIC", "&Back Buffer:", -1, label, 12, 160, 70, 8},
        {"COMBOBOX", "", IDC_BACKBUFFERFORMAT_COMBO, list, 90, 158, 160, 100},
        {"STATIC", "De&pth/Stencil:", -1, label, 12, 178, 70, 8},
        {"COMBOBOX", "", IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, list, 90, 176, 160, 100},
        {"STATIC", "&Multisample:", -1, label, 12, 196, 70, 8},
        {"COMBOBOX", "", IDC_MULTISAMPLE_COMBO, list, 90, 194, 160, 100},
        {"STATIC", "Multisample &Quality:", -1, label, 12, 214, 70, 8},
        {"COMBOBOX", "", IDC_MULTISAMPLE_QUALITY_COMBO, list, 90, 212, 160, 100},
        {"STATIC", "&Vertex Processing:", -1, label, 12, 232, 70, 8},
        {"COMBOBOX", "", IDC_VERTEXPROCESSING_COMBO, list, 90, 230, 160, 100},
        {"STATIC", "Present &Interval:", -1, label, 12, 250, 70, 8},
        {"COMBOBOX", "", IDC_PRESENTINTERVAL_COMBO, list, 90, 248, 160, 100},
        {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 151, 272, 50, 14},
        {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 206, 272, 50, 14},
    };
    return d;
}

// The program's resources, as its resource script would give them.
void registerResources() {
    namespace r = platform::resources;
    r::addIcon(101);
    r::addMenu(141, {{"&File", 0, 0, {{"&Change device...\tF2", kCommandChangeDevice, 0, {}},
                                        {"", 0, MF_SEPARATOR, {}},
                                        {"E&xit", kCommandExit, 0, {}}}}});
    r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kCommandToggleFullscreen},
                             {FVIRTKEY, VK_F2, kCommandChangeDevice}});
    r::addDialog(IDD_SELECTDEVICE, deviceSettingsDialog());
}

class SampleGame : public CD3DApplication, private IKeyboardListener, private IMouseListener {
public:
    // frames 0: until the window is closed. A player plays through the
    // window; otherwise the game plays its scripted part and saves frames
    // (paths printed) under frameDirectory.
    SampleGame(int frames, bool player, int width, int height, std::filesystem::path frameDirectory)
        : mFrames(frames),
          mPlayer(player),
          mFrameDirectory(std::move(frameDirectory)),
          mFrameWriter((mFrameDirectory / "frame_").string(), 3, D3DXIFF_PNG) {
        windowTitle = "Sample Game";
        creationWidth = width;
        creationHeight = height;
        enumeration.appUsesDepthBuffer = true;
        mKeyboard.setListener(this);
        mMouse.setListener(this);
    }

    void logStatistics() const {
        con::CChannel & info = con::getChannel("info");
        info << "device: " << deviceStats << con::endl;
        info << "frames rendered: " << mRendered << ", scene time " << std::to_string(time).c_str() << " s"
             << con::endl;
        if (time > 0)
            info << "average: " << std::to_string(static_cast<float>(mRendered) / time).c_str() << " fps" << con::endl;
        if (frameStats[0]) info << "last sample: " << frameStats << con::endl;
        // Per size and backend, then over all of them.
        unsigned allFrames = 0;
        double allSeconds = 0;
        for (auto const & [view, timing] : mTiming) {
            if (timing.frames == 0 || timing.seconds <= 0) continue;
            info << "frames per second at " << view.width << "x" << view.height << " through "
                 << (view.openGL ? "OpenGL" : "the reference device") << ": "
                 << std::to_string(timing.frames / timing.seconds).c_str() << " (" << timing.frames
                 << " frames of the world)" << con::endl;
            allFrames += timing.frames;
            allSeconds += timing.seconds;
        }
        if (mTiming.size() > 1 && allSeconds > 0)
            info << "frames per second across all sizes: " << std::to_string(allFrames / allSeconds).c_str() << " ("
                 << allFrames << " frames of the world)" << con::endl;
        if (mDrawFrames > 0)
            info << "draw calls per frame: " << mDrawsMin << " to " << mDrawsMax << ", "
                 << std::to_string(static_cast<double>(mDrawsTotal) / mDrawFrames).c_str() << " on average"
                 << con::endl;
        // Worlds of earlier devices, and the one still standing.
        int const callbacks = mHudCallbacks + (mWorld ? mWorld->hud().callbacks() : 0);
        unsigned const draws = mCharacterDraws + (mWorld ? mWorld->characterDraws() : 0);
        SampleHud::Choice const choice = mWorld ? mWorld->hud().choice() : mChoice;
        info << "interface callbacks fired: " << callbacks << con::endl;
        info << "skinned character draws: " << draws << con::endl;
        if (choice.chosen >= 0) info << "build menu entry chosen: " << choice.chosen << con::endl;
        info << "music streaming at the end: " << (mMusicAtEnd ? "yes" : "no") << con::endl;
        info << "device resets: " << mResets << ", input events: " << mInputEvents << con::endl;
    }

protected:
    HRESULT OneTimeSceneInit() override {
        con::getChannel("debug") << "scene set up" << con::endl;
        return S_OK;
    }

    HRESULT InitDeviceObjects() override {
        if (!mWorld) {
            try {
                SampleWorld::writeData(*device);
                mWorld = std::make_unique<SampleWorld>(*device, hWnd, mChoice);
            } catch (std::exception const & e) {
                con::getChannel("error") << "the world could not be built: " << e.what() << con::endl;
                return E_FAIL;
            }
            con::getChannel("info") << "world: " << mWorld->describe() << con::endl;
        }
        con::getChannel("debug") << "device objects created" << con::endl;
        return S_OK;
    }

    HRESULT RestoreDeviceObjects() override {
        mMouse.setRegion(static_cast<float>(backBufferDesc.Width), static_cast<float>(backBufferDesc.Height));
        con::getChannel("debug") << "device objects restored for " << backBufferDesc.Width << "x"
                                 << backBufferDesc.Height << (windowed ? " windowed" : " fullscreen") << con::endl;
        if (mInvalidated) ++mResets;
        if (mWorld) mWorld->resetDevice();
        mFreshView = true;
        if (mWorld && (backBufferDesc.Width != mViewWidth || backBufferDesc.Height != mViewHeight)) {
            mViewWidth = backBufferDesc.Width;
            mViewHeight = backBufferDesc.Height;
            char aspect[16];
            std::snprintf(aspect, sizeof aspect, "%.2f", mWorld->aspect());
            con::getChannel("info") << "view " << mViewWidth << "x" << mViewHeight << ", camera aspect " << aspect
                                    << ", captions " << mWorld->hud().captionHeight() << " px high" << con::endl;
        }
        return S_OK;
    }

    HRESULT InvalidateDeviceObjects() override {
        mInvalidated = true;
        if (mWorld) mWorld->lostDevice();
        con::getChannel("debug") << "device objects invalidated" << con::endl;
        return S_OK;
    }

    HRESULT DeleteDeviceObjects() override {
        // A new device builds the world again: what the player did and what
        // was counted stays with the game.
        if (mWorld) {
            mHudCallbacks += mWorld->hud().callbacks();
            mCharacterDraws += mWorld->characterDraws();
            mChoice = mWorld->hud().choice();
        }
        mWorld.reset();
        mViewWidth = mViewHeight = 0;  // the next world tells its view again
        con::getChannel("debug") << "device objects deleted" << con::endl;
        return S_OK;
    }

    HRESULT FinalCleanup() override {
        con::getChannel("debug") << "final cleanup" << con::endl;
        return S_OK;
    }

    HRESULT FrameMove() override {
        ++mMoved;
        // The game's clock: the framework's for a person, paused with it.
        float const seconds = mPlayer ? time : mMoved * kScriptedFrameSeconds;
        if (mPlayer) steerCamera(seconds);
        if (mWorld) mWorld->move(mMoved, seconds);
        if (mPlayer) return S_OK;
        namespace t = platform::testing;
        // The player points at the HUD, which is laid out on 640x480
        // whatever the client area's size.
        RECT client = {0, 0, 640, 480};
        GetClientRect(hWnd, &client);
        auto const x = [&](int logical) { return logical * (client.right > 0 ? client.right : 640) / 640; };
        auto const y = [&](int logical) { return logical * (client.bottom > 0 ? client.bottom : 480) / 480; };
        if (mMoved == mFrames / 4) {
            // The player presses a key, clicks and scrolls.
            con::getChannel("info") << "frame " << mMoved << ": the player uses keyboard and mouse" << con::endl;
            t::injectKeyPress(hWnd, 'W');
            t::injectMouseMove(hWnd, x(160), y(120));
            t::injectMouseMove(hWnd, x(320), y(240));
            t::injectMouseButton(hWnd, t::MouseButton::Left, true, x(320), y(240));
            t::injectMouseButton(hWnd, t::MouseButton::Left, false, x(320), y(240));
            POINT screen = {x(320), y(240)};
            ClientToScreen(hWnd, &screen);
            t::injectMouseWheel(hWnd, WHEEL_DELTA, screen.x, screen.y);
        } else if (mMoved == mFrames / 4 + 1) {
            // The build menu's left arrow on its first page pages nothing...
            t::injectMouseMove(hWnd, x(30), y(430));
            t::injectMouseButton(hWnd, t::MouseButton::Left, true, x(30), y(430));
            t::injectMouseButton(hWnd, t::MouseButton::Left, false, x(30), y(430));
        } else if (mMoved == mFrames / 4 + 2) {
            // ... one page step to the right...
            t::injectMouseMove(hWnd, x(300), y(430));
            t::injectMouseButton(hWnd, t::MouseButton::Left, true, x(300), y(430));
            t::injectMouseButton(hWnd, t::MouseButton::Left, false, x(300), y(430));
        } else if (mMoved == mFrames / 4 + 3) {
            // ... and the entry in its middle cell chosen.
            t::injectMouseMove(hWnd, x(165), y(430));
            t::injectMouseButton(hWnd, t::MouseButton::Left, true, x(165), y(430));
            t::injectMouseButton(hWnd, t::MouseButton::Left, false, x(165), y(430));
        } else if (mMoved == mFrames / 4 + 4) {
            // F2 opens the device settings dialog; the player changes
            // nothing and cancels...
            con::getChannel("info") << "frame " << mMoved << ": the player presses F2 and cancels" << con::endl;
            t::scriptDialog([](t::DialogUser & user) { user.cancel(); });
            t::injectKeyPress(hWnd, VK_F2);
        } else if (mMoved == mFrames / 4 + 5) {
            // ... and again: picks software vertex processing and confirms.
            con::getChannel("info") << "frame " << mMoved << ": the player presses F2" << con::endl;
            t::scriptDialog([](t::DialogUser & user) {
                user.select(IDC_VERTEXPROCESSING_COMBO, L"SOFTWARE_VP");
                user.confirm();
            });
            t::injectKeyPress(hWnd, VK_F2);
        } else if (mMoved == mFrames / 4 + 6) {
            // The player rests the mouse on the HUD's button...
            t::injectMouseMove(hWnd, x(570), y(40));
        } else if (mMoved == mFrames / 4 + 18) {
            // ... until its tooltip shows, and clicks it.
            t::injectMouseButton(hWnd, t::MouseButton::Left, true, x(570), y(40));
            t::injectMouseButton(hWnd, t::MouseButton::Left, false, x(570), y(40));
            t::injectMouseMove(hWnd, x(300), y(300));
        } else if (mMoved == mFrames / 2) {
            // The display is taken away for a while: the next present loses
            // the device, which can be reset on the second test.
            con::getChannel("info") << "frame " << mMoved << ": the device will be lost" << con::endl;
            t::d3d9::failCall(t::d3d9::Op::Present, D3DERR_DEVICELOST);
            t::d3d9::failCall(t::d3d9::Op::TestCooperativeLevel, D3DERR_DEVICENOTRESET, 1, 1);
        } else if (mMoved == mFrames * 3 / 4 || mMoved == mFrames * 3 / 4 + 5) {
            // Alt+Enter, through the accelerator table.
            con::getChannel("info") << "frame " << mMoved << ": the player presses Alt+Enter" << con::endl;
            t::injectKeyDown(hWnd, VK_MENU);
            t::injectKeyPress(hWnd, VK_RETURN);
            t::injectKeyUp(hWnd, VK_MENU);
        } else if (mMoved == mFrames * 3 / 4 + 7) {
            // The player drags the window's frame to a wide, low shape...
            dragClientTo(1000, 400);
        } else if (mMoved == mFrames * 3 / 4 + 9) {
            // ... and to a narrow, tall one.
            dragClientTo(300, 600);
        }
        return S_OK;
    }

    HRESULT Render() override {
        ++mRendered;
        D3DCOLOR const colour = D3DCOLOR_XRGB(96, 140, 200);  // the sky
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
        // The device's own count of what the last frame drew.
        if (mRendered > 1) {
            unsigned const draws = platform::statistics::drawCallsLastFrame();
            mDrawsMin = mDrawFrames ? std::min(mDrawsMin, draws) : draws;
            mDrawsMax = std::max(mDrawsMax, draws);
            mDrawsTotal += draws;
            ++mDrawFrames;
            if (mRendered == 2) con::getChannel("info") << "frame 1 drew " << draws << " calls" << con::endl;
        }
        if (SUCCEEDED(device->BeginScene())) {
            if (mWorld) mWorld->render();
            device->EndScene();
        }
        timeFrame();
        // Saved: the first frames, the pointer on the build menu's right
        // arrow, the button's tooltip, and the last frame.
        if (!mPlayer && (mRendered == 3 || mRendered == mFrames / 4 + 3 || mRendered == mFrames / 4 + 16 ||
                         mRendered == mFrames - 1))
            saveFrame();
        mMusicAtEnd = mWorld && mWorld->musicPlaying();
        if (mRendered == mFrames && hWnd) PostMessage(hWnd, WM_CLOSE, 0, 0);
        return S_OK;
    }

    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GETMINMAXINFO) {
            LRESULT const result = CD3DApplication::MsgProc(window, message, wParam, lParam);
            // The frame around the smallest client area, with the menu bar.
            RECT least = {0, 0, kMinClientWidth, kMinClientHeight};
            AdjustWindowRect(&least, static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)), GetMenu(window) != nullptr);
            auto * info = reinterpret_cast<MINMAXINFO *>(lParam);
            info->ptMinTrackSize.x = std::max(info->ptMinTrackSize.x, least.right - least.left);
            info->ptMinTrackSize.y = std::max(info->ptMinTrackSize.y, least.bottom - least.top);
            return result;
        }
        mKeyboard.onMsgProc(window, message, wParam, lParam);
        if (mWorld && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP))
            mWorld->hud().mouse(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                                (wParam & MK_LBUTTON) ? 1 : 0);
        mMouse.onMsgProc(window, message, wParam, lParam);
        if (message == WM_COMMAND) {
            switch (LOWORD(wParam)) {
            case kCommandExit: SendMessage(window, WM_CLOSE, 0, 0); return 0;
            case kCommandChangeDevice: {
                CD3DSettings const before = settings;
                if (SUCCEEDED(UserSelectNewDevice()) && !sameDevice(before, settings))
                    con::getChannel("info") << "device now " << deviceStats << con::endl;
                return 0;
            }
            case kCommandToggleFullscreen:
                if (FAILED(ToggleFullscreen()))
                    con::getChannel("warning") << "could not switch the display mode" << con::endl;
                else
                    con::getChannel("info") << "now " << (windowed ? "windowed" : "fullscreen") << con::endl;
                return 0;
            }
        }
        return CD3DApplication::MsgProc(window, message, wParam, lParam);
    }

private:
    // The player drags the window's frame for a client area of the size
    // given; the window keeps to its least size.
    void dragClientTo(LONG width, LONG height) {
        con::getChannel("info") << "frame " << mMoved << ": the player makes the window " << width << "x" << height
                                << con::endl;
        RECT bounds, client;
        GetWindowRect(hWnd, &bounds);
        GetClientRect(hWnd, &client);
        bounds.right = bounds.left + (bounds.right - bounds.left) - client.right + width;
        bounds.bottom = bounds.top + (bounds.bottom - bounds.top) - client.bottom + height;
        platform::testing::dragWindowFrame(hWnd, bounds);
    }

    // The back buffer as drawn, saved through the engine's image-sequence
    // writer; its path goes to the console.
    void saveFrame() {
        IDirect3DSurface9 * back = nullptr;
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return;
        std::error_code ignored;
        std::filesystem::create_directories(mFrameDirectory, ignored);
        std::string const name = mFrameWriter.generateName();
        bool const saved = mFrameWriter.save(*back);
        back->Release();
        if (saved)
            con::getChannel("info") << "frame " << mRendered << " saved as " << name << con::endl;
        else
            con::getChannel("warning") << "frame " << mRendered << " could not be saved as " << name << con::endl;
    }

    // Wall-clock frames per second of the world's frames, per back buffer
    // size and backend, from the frame after the world appeared; the frame
    // after a reset or a new device is not timed (its time went to the change).
    void timeFrame() {
        using clock = std::chrono::steady_clock;
        clock::time_point const now = clock::now();
        if (mRendered > 2 && !mFreshView) {
            namespace d3d = platform::testing::d3d9;
            Timing & timing = mTiming[View{backBufferDesc.Width, backBufferDesc.Height,
                                           d3d::backendOf(device) == d3d::BackendKind::OpenGL}];
            timing.seconds += std::chrono::duration<double>(now - mLastFrame).count();
            ++timing.frames;
        }
        mFreshView = false;
        mLastFrame = now;
    }

    // The player's camera: keys held turn and move it (by the time they are
    // held), the right button drags it round, the wheel moves it closer.
    void steerCamera(float seconds) {
        auto held = [this](int a, int b) { return mHeld[a & 0xFF] || mHeld[b & 0xFF]; };
        float const turn = 1.5f * elapsedTime;   // radians per second
        float const travel = 200.0f * elapsedTime;  // units per second
        bool steered = false;
        if (held(VK_LEFT, 'A')) mAngle += turn, steered = true;
        if (held(VK_RIGHT, 'D')) mAngle -= turn, steered = true;
        if (held(VK_UP, 'W')) mDistance -= travel, steered = true;
        if (held(VK_DOWN, 'S')) mDistance += travel, steered = true;
        if (mSteered || steered) {
            mSteered = true;
            mDistance = std::min(600.0f, std::max(80.0f, mDistance));
            if (mWorld) mWorld->orbit(mAngle, mDistance);
        } else {
            mAngle = SampleWorld::circlingAngle(seconds);  // the camera circles until the player takes it
        }
    }

    void onKey(int virtualKey, bool pressed) override {
        mHeld[virtualKey & 0xFF] = pressed;
        ++mInputEvents;
        con::getChannel("debug") << "key " << virtualKey << (pressed ? " down" : " up") << con::endl;
    }
    void onChar(int, std::wstring const & text) override {
        ++mInputEvents;
        con::getChannel("debug") << "typed '" << narrow(text) << "'" << con::endl;
    }
    void onLeftButton(bool pressed) override {
        ++mInputEvents;
        con::getChannel("debug") << "left button " << (pressed ? "down" : "up") << " at "
                                << std::to_string(mMouse.getMouseX()).c_str() << ", "
                                << std::to_string(mMouse.getMouseY()).c_str() << con::endl;
    }
    void onRightButton(bool pressed) override {
        mDragging = pressed;
        ++mInputEvents;
        con::getChannel("debug") << "right button " << (pressed ? "down" : "up") << con::endl;
    }
    void onMiddleButton(bool pressed) override {
        ++mInputEvents;
        con::getChannel("debug") << "middle button " << (pressed ? "down" : "up") << con::endl;
    }
    void onMove(float const & oldX, float const &, float const & newX, float const & newY) override {
        if (mPlayer && mDragging) {
            mAngle -= (newX - oldX) * 3.0f;  // across the window: about a turn
            mSteered = true;
        }
        ++mInputEvents;
        con::getChannel("debug") << "mouse at " << std::to_string(newX).c_str() << ", "
                                << std::to_string(newY).c_str() << con::endl;
    }
    void onWheel(float const & oldValue, float const & newValue) override {
        if (mPlayer) {
            mDistance -= (newValue - oldValue) * 40.0f;  // a notch: 40 units
            mSteered = true;
        }
        ++mInputEvents;
        con::getChannel("debug") << "wheel at " << std::to_string(newValue).c_str() << con::endl;
    }

    int const mFrames;
    bool const mPlayer;
    std::filesystem::path const mFrameDirectory;
    reanimator::ImageSeqWriter mFrameWriter;
    bool mHeld[256] = {};
    bool mDragging = false;
    bool mSteered = false;
    float mAngle = 0.0f;
    float mDistance = 300.0f;
    struct View {
        UINT width, height;
        bool openGL;
        bool operator<(View const & o) const {
            return std::tie(width, height, openGL) < std::tie(o.width, o.height, o.openGL);
        }
    };
    struct Timing {
        unsigned frames = 0;
        double seconds = 0;
    };
    std::chrono::steady_clock::time_point mLastFrame;
    std::map<View, Timing> mTiming;
    bool mFreshView = true;
    UINT mViewWidth = 0, mViewHeight = 0;
    int mMoved = 0;
    int mRendered = 0;
    int mResets = 0;
    int mInputEvents = 0;
    bool mInvalidated = false;
    bool mMusicAtEnd = false;
    // Of the worlds of earlier devices.
    int mHudCallbacks = 0;
    unsigned mCharacterDraws = 0;
    SampleHud::Choice mChoice;
    unsigned mDrawsMin = 0, mDrawsMax = 0, mDrawsTotal = 0, mDrawFrames = 0;
    std::unique_ptr<SampleWorld> mWorld;
    CKeyboard mKeyboard;
    CMouse mMouse;
};

// What follows the data directory on the command line. Its frame count and
// its size are told apart by their form, so a size may come alone.
struct CommandLine {
    std::string dataDir = "examples/data";
    int frames = -1;  // none given
    int width = kMinClientWidth, height = kMinClientHeight;
    bool sized = false;
    bool debug = false;
    std::string wrong;  // the argument not understood, and why; empty when all are
};

// Digits only: no sign, no spaces, nothing after them, and within an int.
bool parseNumber(std::string_view text, int & value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

CommandLine parseCommandLine(int argc, char ** argv) {
    CommandLine line;
    bool dataDirGiven = false;
    for (int i = 1; i < argc && line.wrong.empty(); ++i) {
        std::string const argument = argv[i];
        std::size_t const x = argument.find('x');
        int number = 0, width = 0, height = 0;
        if (argument == "--debug") {
            line.debug = true;
        } else if (argument.rfind("--", 0) == 0) {
            line.wrong = argument + ": not an option of the game";
        } else if (!dataDirGiven && argument.empty()) {
            line.wrong = "\"\": an empty data directory";
        } else if (!dataDirGiven) {
            line.dataDir = argument;
            dataDirGiven = true;
        } else if (parseNumber(argument, number)) {
            if (line.frames >= 0)
                line.wrong = argument + ": a second frame count";
            else if (line.sized)
                line.wrong = argument + ": the frame count comes before the size";
            else if (number < 8)
                line.wrong = argument + ": fewer than 8 frames";
            else
                line.frames = number;
        } else if (x != std::string::npos && parseNumber(std::string_view(argument).substr(0, x), width) &&
                   parseNumber(std::string_view(argument).substr(x + 1), height)) {
            if (line.sized) {
                line.wrong = argument + ": a second size";
            } else if (width < 64 || height < 64 || width > 4096 || height > 4096) {
                line.wrong = argument + ": a width or height outside 64 to 4096";
            } else {
                line.width = width;
                line.height = height;
                line.sized = true;
            }
        } else if (argument.find_first_not_of("0123456789") == std::string::npos) {
            line.wrong = argument + ": more frames than the game counts";
        } else {
            line.wrong = argument + ": neither a frame count nor a size WIDTHxHEIGHT";
        }
    }
    return line;
}

}  // namespace

int main(int argc, char ** argv) {
    // Nothing is made before the command line is understood.
    CommandLine const line = parseCommandLine(argc, argv);
    if (!line.wrong.empty()) {
        std::cerr << "sample_game: " << line.wrong << "\n"
                  << "usage: sample_game [--debug] [data directory] [frames] [WIDTHxHEIGHT]\n"
                  << "  frames: 8 or more (none given: until the window is closed; headless, 120)\n"
                  << "  WIDTHxHEIGHT: 64 to 4096 each, raised to at least 640x480 (none given: 640x480)" << std::endl;
        return 2;
    }
    bool const debug = line.debug;
    std::string const & dataDir = line.dataDir;
    // A person at a display plays in the window; CTest (which marks the
    // programs it runs) and headless runs get the scripted player, unless
    // SAMPLE_GAME_WINDOW=1 asks for the window (the window's own test).
    char const * x11 = std::getenv("DISPLAY");
    char const * wayland = std::getenv("WAYLAND_DISPLAY");
    char const * window = std::getenv("SAMPLE_GAME_WINDOW");
    bool const windowAsked = window && std::string(window) == "1";
    bool const player = ((x11 && *x11) || (wayland && *wayland)) &&
                        (windowAsked || !std::getenv("DASHBOARD_TEST_FROM_CTEST"));
    int const frames = line.frames >= 0 ? line.frames : (player ? 0 : 120);
    int width = line.width, height = line.height;
    bool const raised = width < kMinClientWidth || height < kMinClientHeight;
    int const askedWidth = width, askedHeight = height;
    width = std::max<int>(width, kMinClientWidth);
    height = std::max<int>(height, kMinClientHeight);

    // The game decides where log lines go: here, the process console.
    con::CW32StdConsoleRenderingContext console(nullptr);
    con::CConsole::getConsole()->setDefaultRenderingContext(console);
    // Input echo (the game's, and the interface's on "gui") and the game's
    // inner steps only when asked for.
    static ShownFilter debugLines(debug);
    con::getChannel("debug").setFilter(debugLines);
    con::getChannel("gui").setFilter(debugLines);
    con::getChannel("info") << "sample game starting, data in " << dataDir.c_str() << con::endl;
    if (raised)
        con::getChannel("info") << "the window is at least " << kMinClientWidth << "x" << kMinClientHeight << ": "
                                << askedWidth << "x" << askedHeight << " becomes " << width << "x" << height
                                << con::endl;

    // A crash from here on writes a dump beside the program.
    MiniDumper dumper("sample_game");

    // One instance at a time: the game holds its named mutex while it runs.
    // Another instance holding it makes this one wait until that one ends;
    // a look without waiting first tells the player why nothing happens.
    createMutex("sample_game_instance");
    if (HANDLE instance = OpenMutexA(SYNCHRONIZE, FALSE, "sample_game_instance")) {
        DWORD const look = WaitForSingleObject(instance, 0);
        if (look == WAIT_OBJECT_0 || look == WAIT_ABANDONED) ReleaseMutex(instance);
        if (look == WAIT_TIMEOUT)
            con::getChannel("info") << "another sample game holds mutex sample_game_instance: waiting for it to end"
                                    << con::endl;
        CloseHandle(instance);
    }
    lockMutex("sample_game_instance");
    con::getChannel("debug") << "holding mutex sample_game_instance" << con::endl;

    // Language texts.
    std::string const languageFile = platform::win32::hostPath(dataDir + "/english.lng");
    std::ifstream lng(languageFile, std::ios::binary);
    if (!lng) {
        con::getChannel("error") << "cannot open " << languageFile << con::endl;
        return 1;
    }
    try {
        global::get_string_table().read(lng);
    } catch (std::exception const & e) {
        con::getChannel("error") << languageFile << ": " << e.what() << con::endl;
        return 1;
    }
    for (char const * id : {"welcome", "farewell", "missing"}) {
        con::getChannel("info") << id << " = " << narrow(global::get_language_resource(id)) << con::endl;
    }

    // Run-length data as the level code stores it.
    std::vector<unsigned char> heights(300, 'A');
    heights.push_back('B');
    std::vector<unsigned char> packed = rle_compression::compress(heights);
    con::getChannel("debug") << "rle: " << static_cast<unsigned>(heights.size()) << " bytes packed into "
                             << static_cast<unsigned>(packed.size()) << con::endl;

    // The game's data is written by the game itself into a scratch
    // directory, which is its working directory from here on.
    // A script of the data directory's scripts/ replaces the built-in one.
    std::error_code ignored;
    sample::setScriptDirectory(std::filesystem::absolute(platform::win32::hostPath(dataDir), ignored).string());
    std::filesystem::path scratch;
    std::filesystem::path home;
    try {
        scratch = std::filesystem::temp_directory_path() / ("sample_game_" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(scratch);
        home = std::filesystem::current_path();
        std::filesystem::current_path(scratch);
    } catch (std::filesystem::filesystem_error const & e) {
        con::getChannel("error") << "the game has no scratch directory to write its data to: " << e.what()
                                 << con::endl;
        releaseMutex("sample_game_instance");
        return 1;
    }

    // The game itself: window, device and frames. It asks for OpenGL unless
    // the environment chooses; the layer falls back to its reference device,
    // saying why, where OpenGL cannot be had.
    namespace d3d = platform::testing::d3d9;
    char const * backendVariable = std::getenv("PLATFORM_D3D9_BACKEND");
    if (!backendVariable || !*backendVariable) d3d::setBackendChoice(d3d::BackendChoice::OpenGL);
    if (player) {
        // The person's own window and dialogs, on the desktop.
        platform::testing::desktop::showWindows(true);
        platform::testing::showDialogsOnDesktop(true);
    }
    registerResources();
    SampleHud::registerRecords();
    int exitCode = 0;
    {
        SampleGame game(frames, player, width, height, scratch / "frames");
        HRESULT hr = game.Create(GetModuleHandleA(nullptr));
        if (FAILED(hr)) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
            con::getChannel("error") << "the game could not start (" << code << " " << DXGetErrorString9A(hr)
                                     << ": " << DXGetErrorDescription9A(hr) << ")" << con::endl;
            exitCode = 1;
        } else {
            con::getChannel("info") << "rendering through "
                                    << (d3d::backendOf(game.getDevice()) == d3d::BackendKind::OpenGL
                                            ? "OpenGL"
                                            : "the reference device")
                                    << (player ? ", in a window on the desktop" : "") << con::endl;
            exitCode = game.Run();
            game.logStatistics();
        }
    }

    // The data is the game's own: what cannot be removed is left behind. The
    // saved frames stay for the person to look at.
    std::filesystem::current_path(home, ignored);
    bool framesSaved = false;
    for (std::filesystem::directory_iterator it(scratch, ignored), end; it != end; it.increment(ignored)) {
        if (it->path().filename() == "frames")
            framesSaved = true;
        else
            std::filesystem::remove_all(it->path(), ignored);
    }
    if (!framesSaved) std::filesystem::remove_all(scratch, ignored);

    releaseMutex("sample_game_instance");
    con::getChannel("debug") << "released mutex sample_game_instance" << con::endl;
    if (exitCode != 0) return 1;  // a result code would not fit an exit status
    con::getChannel("info") << "sample game done" << con::endl;
    return 0;
}
