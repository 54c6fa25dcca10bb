// The framework's changes of the window and the device: a new size,
// windowed and fullscreen mode, and the device the user chooses.
#include "engine/app/D3DApplication.h"

#include "engine/app/D3DApplicationState.h"
#include "engine/app/DeviceSettingsDialog.h"
#include "engine/app/DXUtil.h"
#include "engine/console/Console.h"

#include <dxerr9.h>

#include <string>

namespace d3dapp {

// Fullscreen, the accessibility hot keys of features that are off are
// disabled so that a held Shift does not pop up a dialog over the game;
// windowed, the user's settings come back.
void allowShortcutKeys(bool allow) {
    FrameworkState & s = state();
    if (allow) {
        STICKYKEYS sticky = s.stickyKeys;
        TOGGLEKEYS toggle = s.toggleKeys;
        FILTERKEYS filter = s.filterKeys;
        SystemParametersInfo(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &sticky, 0);
        SystemParametersInfo(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &toggle, 0);
        SystemParametersInfo(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &filter, 0);
        return;
    }
    if (!(s.stickyKeys.dwFlags & SKF_STICKYKEYSON)) {
        STICKYKEYS off = s.stickyKeys;
        off.dwFlags &= ~(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
        SystemParametersInfo(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &off, 0);
    }
    if (!(s.toggleKeys.dwFlags & TKF_TOGGLEKEYSON)) {
        TOGGLEKEYS off = s.toggleKeys;
        off.dwFlags &= ~(TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY);
        SystemParametersInfo(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &off, 0);
    }
    if (!(s.filterKeys.dwFlags & FKF_FILTERKEYSON)) {
        FILTERKEYS off = s.filterKeys;
        off.dwFlags &= ~(FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY);
        SystemParametersInfo(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &off, 0);
    }
}

}  // namespace d3dapp

using d3dapp::allowShortcutKeys;

// The message box a failed device change ends in says only that it failed:
// the console says what was asked and what the device answered.
void CD3DApplication::reportDeviceChangeFailure(char const * change, HRESULT hr) const {
    con::getChannel("error") << change << " failed with " << DXGetErrorString9A(hr) << ": "
                             << presentParams.BackBufferWidth << "x" << presentParams.BackBufferHeight << " "
                             << D3DUtil_D3DFormatToString(presentParams.BackBufferFormat, false)
                             << (presentParams.Windowed ? " in a window" : " full screen") << con::endl;
}

// ---------------------------------------------------------------- window changes

HRESULT CD3DApplication::HandlePossibleSizeChange() {
    // Full screen, the back buffer is the mode's and the window's rectangles
    // are the windowed ones to come back to: a minimise and restore, say,
    // must not make the full-screen rectangle the windowed one. Minimised,
    // the window has no client area to size the back buffer by (a drag that
    // ends then, say); the restore brings its size back.
    if (ignoreSizeChange || !windowed || IsIconic(hWnd)) return S_OK;
    RECT const oldClient = windowClient;
    GetWindowRect(hWnd, &windowBounds);
    GetClientRect(hWnd, &windowClient);
    if (oldClient.right - oldClient.left == windowClient.right - windowClient.left &&
        oldClient.bottom - oldClient.top == windowClient.bottom - windowClient.top)
        return S_OK;

    Pause(true);
    presentParams.BackBufferWidth = static_cast<UINT>(windowClient.right - windowClient.left);
    presentParams.BackBufferHeight = static_cast<UINT>(windowClient.bottom - windowClient.top);
    HRESULT hr = S_OK;
    if (device && FAILED(hr = Reset3DEnvironment())) {
        reportDeviceChangeFailure("Resetting the device for the window's new size", hr);
        if (hr != D3DERR_OUTOFVIDEOMEMORY) hr = static_cast<HRESULT>(D3DAPPERR_RESETFAILED);
        DisplayErrorMsg(hr, MSGERR_APPMUSTEXIT);
    }
    Pause(false);
    return hr;
}

HRESULT CD3DApplication::AdjustWindowForChange() {
    if (windowed) {
        SetWindowLong(hWnd, GWL_STYLE, static_cast<LONG>(windowStyle));
        if (hMenu) {
            SetMenu(hWnd, hMenu);
            hMenu = nullptr;
        }
    } else {
        SetWindowLong(hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
        if (!hMenu) {
            hMenu = GetMenu(hWnd);
            SetMenu(hWnd, nullptr);
        }
    }
    return S_OK;
}

HRESULT CD3DApplication::returnToWindowedAfterFailure(HRESULT hr) {
    if (hr != D3DERR_OUTOFVIDEOMEMORY) hr = static_cast<HRESULT>(D3DAPPERR_RESETFAILED);
    ignoreSizeChange = false;
    if (!windowed) {
        windowed = true;
        settings.isWindowed = true;
        AdjustWindowForChange();
        showWindowAtBounds();
    }
    return DisplayErrorMsg(hr, MSGERR_APPMUSTEXIT);
}

HRESULT CD3DApplication::ToggleFullscreen() {
    D3DDeviceCombo * const oldCombo = settings.PDeviceCombo();
    // Without a configuration for the other mode there is nothing to switch
    // to; without a device (the game closed) nothing to switch.
    D3DDeviceCombo * const newCombo = windowed ? settings.fullscreenDeviceCombo : settings.windowedDeviceCombo;
    if (!oldCombo || !newCombo || !device) return E_FAIL;

    UINT const oldAdapter = oldCombo->adapterOrdinal;
    D3DDEVTYPE const oldType = oldCombo->devType;
    Pause(true);
    ignoreSizeChange = true;

    windowed = !windowed;
    settings.isWindowed = windowed;
    AdjustWindowForChange();

    HRESULT hr;
    if (settings.AdapterOrdinal() == oldAdapter && settings.DevType() == oldType) {
        BuildPresentParamsFromSettings();
        hr = Reset3DEnvironment();
    } else {
        Cleanup3DEnvironment();
        hr = Initialize3DEnvironment();
    }
    if (FAILED(hr)) {
        reportDeviceChangeFailure(windowed ? "Switching to a window" : "Switching to full screen", hr);
        return returnToWindowedAfterFailure(hr);
    }

    ignoreSizeChange = false;
    if (windowed) showWindowAtBounds();
    allowShortcutKeys(windowed);
    Pause(false);
    return S_OK;
}

HRESULT CD3DApplication::ForceWindowed() {
    if (windowed) return S_OK;
    if (!FindBestWindowedMode(false, false)) return E_FAIL;
    windowed = true;
    Pause(true);
    Cleanup3DEnvironment();
    HRESULT hr = Initialize3DEnvironment();
    if (FAILED(hr)) return DisplayErrorMsg(hr, MSGERR_APPMUSTEXIT);
    Pause(false);
    return S_OK;
}

HRESULT CD3DApplication::UserSelectNewDevice() {
    bool const wasFullscreen = !windowed;
    if (wasFullscreen && FAILED(ToggleFullscreen())) {
        DisplayErrorMsg(D3DAPPERR_RESETFAILED, MSGERR_APPMUSTEXIT);
        return E_FAIL;
    }

    {
        CDeviceSettingsDialog dialog(&enumeration, &settings);
        if (dialog.ShowDialog(hWnd) != IDOK) {
            // Cancel changes nothing: the full screen left for the dialog comes back.
            if (wasFullscreen && windowed) {
                HRESULT const hr = ToggleFullscreen();
                if (FAILED(hr)) return hr;
            }
            return S_OK;
        }
        dialog.GetFinalSettings(&settings);
    }
    windowed = settings.isWindowed;
    // The window takes the new device's style and menu: the sizes it reports
    // on the way are not the windowed size to come back to.
    ignoreSizeChange = true;
    Cleanup3DEnvironment();
    HRESULT hr = Initialize3DEnvironment();
    if (FAILED(hr)) {
        reportDeviceChangeFailure("Creating the chosen device", hr);
        return returnToWindowedAfterFailure(hr);
    }
    ignoreSizeChange = false;

    if (!frameMoving) {
        singleStep = true;
        DXUtil_Timer(TIMER_START);
        DXUtil_Timer(TIMER_STOP);
    }
    return S_OK;
}
