#pragma once
// A game application that records its hooks, can be told to fail them, and
// closes its window after a number of rendered frames; and a fixture that
// gives each test a fresh desktop, device and set of program resources.
//
// The framework keeps its pause count and fatal-error flag for the whole
// process, as the game has one application; CTest runs each test in a
// process of its own.
#include <gtest/gtest.h>

#include "engine/app/D3DApplication.h"
#include "engine/app/DeviceSettingsDialog.h"

#include <windows.h>
#include "platform/resources.h"
#include "platform/testing.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class TestApp : public CD3DApplication {
public:
    TestApp() {
        windowTitle = "Test Game";
        creationWidth = 320;
        creationHeight = 200;
    }

    ~TestApp() override {
        // The game closes its window before it goes, which releases the device.
        if (hWnd) SendMessage(hWnd, WM_CLOSE, 0, 0);
        // Leave the process-wide pause count at rest for the next application.
        for (int i = 0; i < 8 && !active; ++i) CD3DApplication::Pause(false);
    }

    std::vector<std::string> hooks;
    // A hook named here returns the result on its n-th call (1-based; 0 for every call).
    struct Failure {
        HRESULT result;
        int onCall;
    };
    std::map<std::string, Failure> failures;
    std::map<std::string, int> calls;
    int closeAfterFrames = 3;
    int renderedFrames = 0;
    bool failWindowCreation = false;
    std::vector<D3DDISPLAYMODE> selectedModes;   // SelectDisplayMode picks the first when set
    std::vector<VertexProcessingType> rejected;   // ConfirmDevice turns these down

    // The members and operations the game reaches as a derived class.
    using CD3DApplication::BuildPresentParamsFromSettings;
    using CD3DApplication::ChooseInitialD3DSettings;
    using CD3DApplication::DisplayErrorMsg;
    using CD3DApplication::FindBestFullscreenMode;
    using CD3DApplication::FindBestWindowedMode;
    using CD3DApplication::ForceWindowed;
    using CD3DApplication::HandlePossibleSizeChange;
    using CD3DApplication::Render3DEnvironment;
    using CD3DApplication::Reset3DEnvironment;
    using CD3DApplication::ToggleFullscreen;
    using CD3DApplication::UserSelectNewDevice;
    using CD3DApplication::active;
    using CD3DApplication::backBufferDesc;
    using CD3DApplication::d3d;
    using CD3DApplication::deviceLost;
    using CD3DApplication::deviceStats;
    using CD3DApplication::enumeration;
    using CD3DApplication::frameMoving;
    using CD3DApplication::frameStats;
    using CD3DApplication::hMenu;
    using CD3DApplication::hWnd;
    using CD3DApplication::presentParams;
    using CD3DApplication::settings;
    using CD3DApplication::windowed;

    int count(std::string const & hook) const {
        auto it = calls.find(hook);
        return it == calls.end() ? 0 : it->second;
    }

protected:
    HRESULT hook(char const * name) {
        hooks.push_back(name);
        int n = ++calls[name];
        auto it = failures.find(name);
        if (it != failures.end() && (it->second.onCall == 0 || it->second.onCall == n)) return it->second.result;
        return S_OK;
    }

    HRESULT ConfirmDevice(D3DCAPS9 *, DWORD flags, D3DFORMAT, D3DFORMAT) override {
        for (VertexProcessingType type : rejected) {
            bool software = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
            bool mixed = (flags & D3DCREATE_MIXED_VERTEXPROCESSING) != 0;
            bool pure = (flags & D3DCREATE_PUREDEVICE) != 0;
            bool hardware = (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0 && !pure;
            if ((type == SOFTWARE_VP && software) || (type == MIXED_VP && mixed) ||
                (type == HARDWARE_VP && hardware) || (type == PURE_HARDWARE_VP && pure))
                return E_FAIL;
        }
        return S_OK;
    }
    HRESULT OneTimeSceneInit() override { return hook("OneTimeSceneInit"); }
    HRESULT InitDeviceObjects() override { return hook("InitDeviceObjects"); }
    HRESULT RestoreDeviceObjects() override { return hook("RestoreDeviceObjects"); }
    HRESULT FrameMove() override { return hook("FrameMove"); }
    HRESULT Render() override {
        HRESULT hr = hook("Render");
        if (++renderedFrames == closeAfterFrames && hWnd) PostMessage(hWnd, WM_CLOSE, 0, 0);
        return hr;
    }
    HRESULT InvalidateDeviceObjects() override { return hook("InvalidateDeviceObjects"); }
    HRESULT DeleteDeviceObjects() override { return hook("DeleteDeviceObjects"); }
    HRESULT FinalCleanup() override { return hook("FinalCleanup"); }
    bool SelectDisplayMode(D3DDISPLAYMODE & mode, D3DDISPLAYMODE const *, unsigned int) override {
        if (selectedModes.empty()) return false;
        mode = selectedModes.front();
        return true;
    }

public:
    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CREATE && failWindowCreation) return -1;
        return CD3DApplication::MsgProc(window, message, wParam, lParam);
    }
};

// Dialog 144 as the game's resource script gives it: the controls the
// device settings dialog fills.
inline platform::resources::Dialog deviceSettingsTemplate() {
    platform::resources::Dialog d;
    d.caption = "Direct3D Settings";
    d.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    d.cx = 267;
    d.cy = 238;
    d.fontFace = "MS Shell Dlg";
    d.fontSize = 8;
    DWORD const list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    DWORD const label = SS_LEFT | WS_VISIBLE;
    d.controls = {
        {"STATIC", "Display &Adapter:", -1, label, 22, 17, 65, 10},
        {"COMBOBOX", "", IDC_ADAPTER_COMBO, list, 90, 15, 105, 100},
        {"STATIC", "Render &Device:", -1, label, 22, 32, 65, 10},
        {"COMBOBOX", "", IDC_DEVICE_COMBO, list, 90, 30, 105, 100},
        {"BUTTON", "&Windowed", IDC_WINDOW, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 9, 56, 235, 10},
        {"BUTTON", "&Fullscreen", IDC_FULLSCREEN, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, 9, 68, 235, 10},
        {"COMBOBOX", "", IDC_ADAPTERFORMAT_COMBO, list, 90, 80, 105, 100},
        {"COMBOBOX", "", IDC_RESOLUTION_COMBO, list, 90, 92, 105, 108},
        {"COMBOBOX", "", IDC_REFRESHRATE_COMBO, list, 90, 104, 105, 108},
        {"COMBOBOX", "", IDC_BACKBUFFERFORMAT_COMBO, list, 90, 140, 105, 100},
        {"COMBOBOX", "", IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, list, 90, 152, 105, 100},
        {"COMBOBOX", "", IDC_MULTISAMPLE_COMBO, list, 90, 164, 105, 100},
        {"COMBOBOX", "", IDC_MULTISAMPLE_QUALITY_COMBO, list, 90, 176, 105, 100},
        {"COMBOBOX", "", IDC_VERTEXPROCESSING_COMBO, list, 90, 188, 105, 100},
        {"COMBOBOX", "", IDC_PRESENTINTERVAL_COMBO, list, 90, 200, 105, 100},
        {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 151, 218, 50, 14},
        {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 206, 218, 50, 14},
    };
    return d;
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Children of death tests start afresh, with clear process-wide state.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        resetPlatform();
    }
    void TearDown() override { resetPlatform(); }

    static void resetPlatform() {
        namespace t = platform::testing;
        t::d3d9::resetAll();
        t::resetWindows();
        t::resetInput();
        t::resetMessageBoxes();
        t::setMessageWaitLimit(5000);
        t::clearResources();
        namespace r = platform::resources;
        r::addIcon(101);
        r::addMenu(141, {{"&File", 0, 0, {{"E&xit", 40001, 0, {}}}}});
        r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, 40002}});
        r::addDialog(IDD_SELECTDEVICE, deviceSettingsTemplate());
        t::resetDialogs();
    }

    static HINSTANCE instance() { return GetModuleHandleA(nullptr); }
};

// Runs a scenario in a child process, whose process-wide framework state
// starts clear; the child's exit code says whether the scenario held.
#define EXPECT_SCENARIO(...) \
    EXPECT_EXIT([&] { std::exit((__VA_ARGS__)() ? 0 : 1); }(), ::testing::ExitedWithCode(0), "")

// Hooks in the order they were called, from a position on.
inline std::vector<std::string> hooksFrom(TestApp const & app, size_t first) {
    return std::vector<std::string>(app.hooks.begin() + static_cast<long>(first), app.hooks.end());
}
