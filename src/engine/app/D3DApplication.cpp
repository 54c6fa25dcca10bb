// The application framework: its lifetime, the device's creation and reset,
// the frame step, the message loop and failure messages.
#include "engine/app/D3DApplication.h"

#include "engine/app/D3DApplicationState.h"
#include "engine/app/DXUtil.h"
#include "engine/console/Console.h"
#include "utils/CriticalSectionLock.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace d3dapp {

// A function-local static shared by every application in the process: the window procedure and the
// static callbacks find the current application through it, and the pause count, saved key
// settings, fatal error state and frame counters live here.
FrameworkState & state() {
    static FrameworkState instance;
    return instance;
}

// Appended to every fatal message, both in Create and in DisplayErrorMsg.
char const * const kExitSuffix = "\n\nThis sample will now exit.";

// Maps a result code to message text; any code not listed gets the generic text.
char const * errorText(HRESULT hr) {
    switch (static_cast<DWORD>(hr)) {
    case D3DAPPERR_NODIRECT3D:
        return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
               "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
               "files that match\nthe installed DirectX DLLs.";
    case D3DAPPERR_NOCOMPATIBLEDEVICES: return "Could not find any compatible Direct3D\ndevices.";
    case D3DAPPERR_NOWINDOWABLEDEVICES:
        return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
               "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case D3DAPPERR_NOHARDWAREDEVICE: return "No hardware-accelerated Direct3D devices\nwere found.";
    case D3DAPPERR_HALNOTCOMPATIBLE:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case D3DAPPERR_NOWINDOWEDHAL:
        return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
               "to see a\nlist of available devices and modes.";
    case D3DAPPERR_NODESKTOPHAL:
        return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
               "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
    case D3DAPPERR_NOHALTHISMODE:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
               "with the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of "
               "available devices and modes.";
    case D3DAPPERR_NONZEROREFCOUNT:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case D3DAPPERR_MEDIANOTFOUND:
    case 0x80070002: return "Could not load required media.";
    case D3DAPPERR_RESETFAILED: return "Could not reset the Direct3D device.";
    case D3DAPPERR_NULLREFDEVICE:
        return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
               "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
               "full\nreference device.\n";
    // These constants are HRESULTs, so they are cast to match the DWORD the switch compares.
    case static_cast<DWORD>(E_OUTOFMEMORY): return "Not enough memory.";
    case static_cast<DWORD>(D3DERR_OUTOFVIDEOMEMORY): return "Not enough video memory.";
    case static_cast<DWORD>(D3DERR_DRIVERINTERNALERROR):
        return "A serious problem occured inside the display driver.";
    default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

}  // namespace d3dapp

using d3dapp::allowShortcutKeys;
using d3dapp::errorText;
using d3dapp::FrameworkState;
using d3dapp::kExitSuffix;
using d3dapp::state;

namespace {

// Held around the begin, end and present of each frame step. Initialised
// once for the process and never deleted: it outlives every application.
CRITICAL_SECTION * sceneLock() {
    // The lambda runs only on the first call, so the section is initialised once whichever
    // application reaches it first.
    static CRITICAL_SECTION * lock = [] {
        auto * section = new CRITICAL_SECTION;
        InitializeCriticalSection(section);
        return section;
    }();
    return lock;
}

// Pure device adds D3DCREATE_PUREDEVICE to hardware processing; a value not listed gives 0.
DWORD behaviorFlagsOf(VertexProcessingType type) {
    switch (type) {
    case SOFTWARE_VP: return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    case MIXED_VP: return D3DCREATE_MIXED_VERTEXPROCESSING;
    case HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    case PURE_HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    }
    return 0;
}

// Messages that arrive before any application is registered, or after its destructor, get default
// handling.
LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CD3DApplication * application = state().application;
    if (!application) return DefWindowProc(window, message, wParam, lParam);
    return application->MsgProc(window, message, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------- lifetime

CD3DApplication::CD3DApplication()
    : windowed(true),
      active(false),
      deviceLost(false),
      minimized(false),
      maximized(false),
      ignoreSizeChange(false),
      deviceObjectsInited(false),
      deviceObjectsRestored(false),
      frameMoving(true),
      singleStep(false),
      presentParams(),
      hWnd(nullptr),
      hWndFocus(nullptr),
      hMenu(nullptr),
      d3d(nullptr),
      device(nullptr),
      caps(),
      backBufferDesc(),
      createFlags(0),
      windowStyle(0),
      windowBounds(),
      windowClient(),
      time(0),
      elapsedTime(0),
      fps(0),
      deviceStats(),
      frameStats(),
      windowTitle("D3D9 Application"),
      creationWidth(400),
      creationHeight(300),
      showCursorWhenFullscreen(false),
      clipCursorWhenFullscreen(true),
      startFullscreen(false) {
    // The newest application replaces any earlier one as the one the window procedure and
    // ConfirmDeviceHelper call.
    state().application = this;
    // Called only to create the lock before any frame step can need it.
    sceneLock();
    // An application starts paused; Create unpauses it.
    CD3DApplication::Pause(true);

    FrameworkState & s = state();
    s.stickyKeys.cbSize = sizeof(STICKYKEYS);
    s.toggleKeys.cbSize = sizeof(TOGGLEKEYS);
    s.filterKeys.cbSize = sizeof(FILTERKEYS);
    // The user's accessibility key settings are saved before anything changes them, so
    // allowShortcutKeys can restore them; each cbSize has to be set before its query.
    SystemParametersInfo(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &s.stickyKeys, 0);
    SystemParametersInfo(SPI_GETTOGGLEKEYS, sizeof(TOGGLEKEYS), &s.toggleKeys, 0);
    SystemParametersInfo(SPI_GETFILTERKEYS, sizeof(FILTERKEYS), &s.filterKeys, 0);
}

CD3DApplication::~CD3DApplication() {
    // Restores the saved key settings, which a fullscreen device turned off.
    allowShortcutKeys(true);
    // The window procedure must not reach a destroyed application.
    if (state().application == this) state().application = nullptr;
}

// ---------------------------------------------------------------- default hooks

HRESULT CD3DApplication::ConfirmDevice(D3DCAPS9 *, DWORD, D3DFORMAT, D3DFORMAT) { return S_OK; }
HRESULT CD3DApplication::OneTimeSceneInit() { return S_OK; }
HRESULT CD3DApplication::InitDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::RestoreDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::FrameMove() { return S_OK; }
HRESULT CD3DApplication::Render() { return S_OK; }
HRESULT CD3DApplication::InvalidateDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::DeleteDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::FinalCleanup() { return S_OK; }
bool CD3DApplication::SelectDisplayMode(D3DDISPLAYMODE &, D3DDISPLAYMODE const *, unsigned int) { return false; }

// The enumeration callback has no object, so it goes through the registered application; with none
// registered every device is accepted.
bool CD3DApplication::ConfirmDeviceHelper(D3DCAPS9 * caps, VertexProcessingType vertexProcessing,
                                          D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat) {
    CD3DApplication * application = state().application;
    if (!application) return true;
    return SUCCEEDED(
        application->ConfirmDevice(caps, behaviorFlagsOf(vertexProcessing), adapterFormat, backBufferFormat));
}

// ---------------------------------------------------------------- Create

HRESULT CD3DApplication::Create(HINSTANCE instance) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) {
        std::string text = std::string(errorText(D3DAPPERR_NODIRECT3D)) + kExitSuffix;
        MessageBoxA(nullptr, text.c_str(), windowTitle, MB_ICONERROR);
        // hWnd is set only if the derived class supplied a window before Create.
        if (hWnd) SendMessage(hWnd, WM_CLOSE, 0, 0);
        return D3DAPPERR_NODIRECT3D;
    }

    enumeration.d3d = d3d;
    enumeration.confirmDeviceCallback = ConfirmDeviceHelper;
    // Enumeration calls ConfirmDeviceHelper for each candidate, so ConfirmDevice overrides must
    // work before a window or device exists.
    HRESULT hr = enumeration.Enumerate();
    if (FAILED(hr)) {
        d3d->Release();
        d3d = nullptr;
        return DisplayErrorMsg(hr, MSGERR_APPMUSTEXIT);
    }

    if (!hWnd) {
        WNDCLASSA windowClass{};
        windowClass.style = 0;
        windowClass.lpfnWndProc = wndProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = "D3D Window";
        // A class left by an earlier application of this process serves as well.
        bool registered = RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (registered) {
            windowStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
            // AdjustWindowRect grows the 400x300 default client area to the outer size that also
            // fits the frame and menu bar.
            RECT rect = {0, 0, static_cast<LONG>(creationWidth), static_cast<LONG>(creationHeight)};
            AdjustWindowRect(&rect, windowStyle, TRUE);
            HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(141));
            hWnd = CreateWindowA("D3D Window", windowTitle, windowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                 rect.right - rect.left, rect.bottom - rect.top, nullptr, menu, instance, nullptr);
            // A menu not attached to any window would otherwise never be destroyed.
            if (!hWnd && menu) DestroyMenu(menu);
        }
        if (!hWnd) {
            d3d->Release();
            d3d = nullptr;
            return DisplayErrorMsg(E_FAIL, MSGERR_APPMUSTEXIT);
        }
    }

    // The focus window defaults to the device window.
    if (!hWndFocus) hWndFocus = hWnd;

    // Style and rectangles come from the actual window, including one the derived class created.
    windowStyle = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
    GetWindowRect(hWnd, &windowBounds);
    GetClientRect(hWnd, &windowClient);

    // From here on a failure closes the window, which must not release d3d again.
    auto fail = [this](HRESULT failure) {
        if (d3d) {
            d3d->Release();
            d3d = nullptr;
        }
        return DisplayErrorMsg(failure, MSGERR_APPMUSTEXIT);
    };
    if (FAILED(hr = ChooseInitialD3DSettings())) return fail(hr);

    // The timer starts before OneTimeSceneInit, so that hook can already read application time.
    DXUtil_Timer(TIMER_START);
    if (FAILED(hr = OneTimeSceneInit())) return fail(hr);
    if (FAILED(hr = Initialize3DEnvironment())) return fail(hr);

    // Balances the constructor's Pause(true): the count returns to 0 and frame steps may run.
    Pause(false);
    return S_OK;
}

// ---------------------------------------------------------------- device creation and reset

void CD3DApplication::showWindowAtBounds() {
    SetWindowPos(hWnd, HWND_NOTOPMOST, windowBounds.left, windowBounds.top, windowBounds.right - windowBounds.left,
                 windowBounds.bottom - windowBounds.top, SWP_SHOWWINDOW);
}

// Run after every device creation and reset, because both can change the back buffer and the
// cursor state. Fullscreen clips the cursor to the window rectangle; windowed mode frees it.
void CD3DApplication::readBackBufferAndCursor() {
    IDirect3DSurface9 * backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        backBuffer->GetDesc(&backBufferDesc);
        backBuffer->Release();
    }
    if (showCursorWhenFullscreen && !windowed) {
        // The window class's cursor becomes the device cursor in fullscreen.
        HCURSOR cursor = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(GetClassLong(hWnd, GCL_HCURSOR)));
        setDeviceCursor(device, cursor, true);
        device->ShowCursor(TRUE);
    }
    if (clipCursorWhenFullscreen) {
        if (!windowed) {
            RECT window;
            GetWindowRect(hWnd, &window);
            ClipCursor(&window);
        } else {
            ClipCursor(nullptr);
        }
    }
}

HRESULT CD3DApplication::Initialize3DEnvironment() {
    D3DAdapterInfo * adapterInfo = settings.PAdapterInfo();
    D3DDeviceInfo * deviceInfo = settings.PDeviceInfo();
    // The windowed flag follows the settings before the window is adjusted for them.
    windowed = settings.isWindowed;
    AdjustWindowForChange();
    BuildPresentParamsFromSettings();

    // Only a warning: creation goes on after the message.
    if (deviceInfo->caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
        DisplayErrorMsg(D3DAPPERR_NULLREFDEVICE, MSG_NONE);

    DWORD const behavior = behaviorFlagsOf(settings.GetVertexProcessingType());
    // A forced reference device changes this creation, not the enumeration's record.
    D3DDEVTYPE const devType = settings.forceReferenceDevice ? D3DDEVTYPE_REF : deviceInfo->devType;

    UINT adapterToUse = settings.AdapterOrdinal();
    D3DDEVTYPE typeToUse = devType;
    // A performance analysis adapter takes over, as a reference device.
    for (UINT adapter = 0; adapter < d3d->GetAdapterCount(); ++adapter) {
        D3DADAPTER_IDENTIFIER9 identifier;
        if (FAILED(d3d->GetAdapterIdentifier(adapter, 0, &identifier))) continue;
        // An adapter with this description replaces the chosen adapter and forces the reference
        // type, but only for this CreateDevice call.
        if (std::strcmp(identifier.Description, "NVIDIA NVPerfHUD") == 0) {
            adapterToUse = adapter;
            typeToUse = D3DDEVTYPE_REF;
            break;
        }
    }

    HRESULT hr = d3d->CreateDevice(adapterToUse, typeToUse, hWndFocus, behavior, &presentParams, &device);
    if (SUCCEEDED(hr)) {
        // Fullscreen turns shortcut keys off; windowed mode puts the window back at its saved
        // bounds.
        if (!windowed)
            allowShortcutKeys(false);
        else
            showWindowAtBounds();

        device->GetDeviceCaps(&caps);
        createFlags = behavior;

        // The statistics describe devType, the chosen device type, even when the adapter scan
        // replaced it with the reference type.
        bool const hal = devType == D3DDEVTYPE_HAL;
        std::string stats = devType == D3DDEVTYPE_REF ? "REF" : hal ? "HAL" : devType == D3DDEVTYPE_SW ? "SW" : "";
        if ((behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (behavior & D3DCREATE_PUREDEVICE))
            stats += hal ? " (pure hw vp)" : " (simulated pure hw vp)";
        else if (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING)
            stats += hal ? " (hw vp)" : " (simulated hw vp)";
        else if (behavior & D3DCREATE_MIXED_VERTEXPROCESSING)
            stats += hal ? " (mixed vp)" : " (simulated mixed vp)";
        else if (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
            stats += " (sw vp)";
        if (hal) {
            stats += ": ";
            stats += adapterInfo->adapterIdentifier.Description;
        }
        copyString(deviceStats, stats.c_str(), sizeof(deviceStats));

        readBackBufferAndCursor();

        // InitDeviceObjects runs before RestoreDeviceObjects, and each flag is set only after its
        // hook succeeds, so Cleanup3DEnvironment undoes exactly what succeeded. A failed init is
        // cleaned by DeleteDeviceObjects here, since its flag was never set.
        hr = InitDeviceObjects();
        if (FAILED(hr)) {
            DeleteDeviceObjects();
        } else {
            deviceObjectsInited = true;
            hr = RestoreDeviceObjects();
            if (SUCCEEDED(hr)) {
                deviceObjectsRestored = true;
                return S_OK;
            }
            InvalidateDeviceObjects();
        }
        // Releases the device; hr still holds the failing code for the fallback test below.
        Cleanup3DEnvironment();
    }

    // Missing media is the game's problem; anything else on a hardware
    // device is tried again on the reference device.
    if (hr != static_cast<HRESULT>(D3DAPPERR_MEDIANOTFOUND) && hr != static_cast<HRESULT>(0x80070002) &&
        devType == D3DDEVTYPE_HAL && FindBestWindowedMode(false, true)) {
        windowed = true;
        AdjustWindowForChange();
        showWindowAtBounds();
        DisplayErrorMsg(hr, MSGWARN_SWITCHEDTOREF);
        return Initialize3DEnvironment();
    }
    return hr;
}

HRESULT CD3DApplication::Reset3DEnvironment() {
    // Device objects are invalidated before Reset and the flag is cleared first, so a failed reset
    // is not followed by a second invalidate.
    if (deviceObjectsRestored) {
        deviceObjectsRestored = false;
        InvalidateDeviceObjects();
    }
    // On failure the objects stay invalidated and deviceObjectsRestored stays false, so the next
    // attempt starts cleanly.
    HRESULT hr = device->Reset(&presentParams);
    if (FAILED(hr)) return hr;

    readBackBufferAndCursor();

    hr = RestoreDeviceObjects();
    if (FAILED(hr)) {
        InvalidateDeviceObjects();
        return hr;
    }
    deviceObjectsRestored = true;

    // A stopped scene still renders its current frame once.
    if (!frameMoving) {
        // singleStep makes the next FrameStep run FrameMove once; starting and stopping the timer
        // at once updates its times without letting the stopped scene advance.
        singleStep = true;
        DXUtil_Timer(TIMER_START);
        DXUtil_Timer(TIMER_STOP);
    }
    return S_OK;
}

void CD3DApplication::Cleanup3DEnvironment() {
    // Without a device there is nothing to clean. Otherwise the order is invalidate, delete,
    // release, and each hook runs only if its flag was set.
    if (!device) return;
    if (deviceObjectsRestored) {
        deviceObjectsRestored = false;
        InvalidateDeviceObjects();
    }
    if (deviceObjectsInited) {
        deviceObjectsInited = false;
        DeleteDeviceObjects();
    }
    device->Release();
    device = nullptr;
}

// ---------------------------------------------------------------- frame step

HRESULT CD3DApplication::Render3DEnvironment() {
    // An exception from the game's hooks must not unwind through the message
    // loop: it ends the game like any fatal error, with the cleanup of
    // WM_CLOSE, and its text goes where a developer looks.
    try {
        return FrameStep();
    } catch (std::exception const & e) {
        con::getChannel("error") << "The frame step stopped: " << e.what() << con::endl;
    } catch (...) {
        con::getChannel("error") << "The frame step stopped: an exception of unknown type" << con::endl;
    }
    FrameworkState & s = state();
    // E_FAIL is stored only if no failure was recorded. A second fatal message is suppressed by
    // DisplayErrorMsg, so the failure must reach Run through fatalResult.
    if (SUCCEEDED(s.fatalResult)) s.fatalResult = E_FAIL;  // also after an earlier fatal message
    return DisplayErrorMsg(E_FAIL, MSGERR_APPMUSTEXIT);
}

HRESULT CD3DApplication::FrameStep() {
    if (!device) return E_FAIL;
    HRESULT hr;
    if (deviceLost) {
        // A still-lost device returns S_OK so Run keeps waiting; a device ready for reset is
        // reset; any other failure is returned and closes the window.
        hr = device->TestCooperativeLevel();
        if (FAILED(hr)) {
            if (hr == D3DERR_DEVICELOST) return S_OK;
            if (hr == D3DERR_DEVICENOTRESET) {
                // The desktop may have changed its format while the device was lost.
                if (windowed) {
                    D3DDISPLAYMODE mode;
                    d3d->GetAdapterDisplayMode(settings.AdapterOrdinal(), &mode);
                    settings.windowedDisplayMode = mode;
                    presentParams.BackBufferFormat = mode.Format;
                }
                return Reset3DEnvironment();
            }
            return hr;
        }
        deviceLost = false;
    }

    float const appTime = DXUtil_Timer(TIMER_GETAPPTIME);
    float const elapsed = DXUtil_Timer(TIMER_GETELAPSEDTIME);
    // A moving scene with no elapsed time has nothing to advance and skips the frame, while a
    // stopped scene goes on to render.
    if (elapsed == 0.0f && frameMoving) return S_OK;

    // FrameMove runs for a moving scene, or once after a reset of a stopped one.
    if (frameMoving || singleStep) {
        time = appTime;
        elapsedTime = elapsed;
        if (FAILED(hr = FrameMove())) return hr;
        singleStep = false;
    }
    // A fatal error inside the game's hooks (a failed reset after a resize,
    // say) has already released the device: the step ends with it.
    if (!device) return E_FAIL;
    if (FAILED(hr = Render())) return hr;
    if (!device) return E_FAIL;

    UpdateStats();

    // The lock is held from BeginScene through Present and released when scene leaves scope.
    CCriticalSectionLock scene(*sceneLock());
    hr = device->BeginScene();
    if (SUCCEEDED(hr)) {
        device->EndScene();
        hr = device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // A device lost at Present is not an error: the flag makes the next step test the cooperative
    // level.
    if (hr == D3DERR_DEVICELOST) {
        deviceLost = true;
        hr = S_OK;
    }
    return hr;
}

void CD3DApplication::UpdateStats() {
    FrameworkState & s = state();
    float const now = DXUtil_Timer(TIMER_GETABSOLUTETIME);
    ++s.frames;
    // Stats are refreshed about once a second; for example, 90 frames over 1.5 s gives 60 fps.
    if (now - s.lastSampleTime <= 1.0f) return;

    fps = static_cast<float>(s.frames) / (now - s.lastSampleTime);
    s.frames = 0;
    s.lastSampleTime = now;

    char formats[100];
    D3DFORMAT const displayFormat = settings.DisplayMode().Format;
    // One format name when the back buffer matches the display, otherwise both.
    if (displayFormat == backBufferDesc.Format) {
        copyString(formats, D3DUtil_D3DFormatToString(displayFormat, false), sizeof(formats));
    } else {
        std::snprintf(formats, sizeof(formats), "backbuf %s, adapter %s",
                      D3DUtil_D3DFormatToString(backBufferDesc.Format, false),
                      D3DUtil_D3DFormatToString(displayFormat, false));
    }

    char depth[100] = "";
    if (enumeration.appUsesDepthBuffer)
        std::snprintf(depth, sizeof(depth), " (%s)",
                      D3DUtil_D3DFormatToString(settings.DepthStencilBufferFormat(), false));

    char multisample[100] = "";
    D3DMULTISAMPLE_TYPE const type = settings.MultisampleType();
    // For 2 to 16 samples the enum value is the sample count, so it prints as the multiplier.
    if (type == D3DMULTISAMPLE_NONMASKABLE)
        copyString(multisample, " (Nonmaskable Multisample)", sizeof(multisample));
    else if (type >= D3DMULTISAMPLE_2_SAMPLES && type <= D3DMULTISAMPLE_16_SAMPLES)
        std::snprintf(multisample, sizeof(multisample), " (%dx Multisample)", static_cast<int>(type));

    char stats[400];
    std::snprintf(stats, sizeof(stats), "%.02f fps (%dx%d), %s%s%s", fps, static_cast<int>(backBufferDesc.Width),
                  static_cast<int>(backBufferDesc.Height), formats, depth, multisample);
    copyString(frameStats, stats, sizeof(frameStats));
}

// ---------------------------------------------------------------- message loop

int CD3DApplication::Run() {
    // A fatal error from an earlier run does not decide this run's exit code.
    state().fatalResult = S_OK;
    HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));

    MSG msg;
    msg.message = WM_NULL;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    while (msg.message != WM_QUIT) {
        // An active application peeks without blocking, so idle time goes to rendering; an
        // inactive one blocks in GetMessage until a message arrives.
        bool got = active ? PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) != 0
                          : GetMessage(&msg, nullptr, 0, 0) > 0;
        if (got) {
            // A message turned into an accelerator command is neither translated nor dispatched
            // again.
            if (accelerators && hWnd && TranslateAccelerator(hWnd, accelerators, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            // While the device is lost the loop sleeps instead of spinning on
            // TestCooperativeLevel.
            if (deviceLost) Sleep(100);
            // A failed frame step closes the window, and Run then ends once WM_QUIT arrives.
            if (active && FAILED(Render3DEnvironment()) && hWnd) SendMessage(hWnd, WM_CLOSE, 0, 0);
        }
    }
    if (accelerators) DestroyAcceleratorTable(accelerators);
    // WM_CLOSE quits with 0; a game closed by a fatal error did not end well.
    if (msg.wParam == 0 && FAILED(state().fatalResult)) return static_cast<int>(state().fatalResult);
    return static_cast<int>(msg.wParam);
}

LRESULT CD3DApplication::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // In windowed mode the style is refreshed, so a later change of mode can restore it.
        if (windowed && hWnd) windowStyle = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
        // Minimizing pauses and restoring from minimized unpauses, so the two Pause calls stay
        // paired.
        if (wParam == SIZE_MINIMIZED) {
            if (clipCursorWhenFullscreen && !windowed) ClipCursor(nullptr);
            Pause(true);
            minimized = true;
            maximized = false;
        } else if (wParam == SIZE_MAXIMIZED) {
            if (minimized) Pause(false);
            minimized = false;
            maximized = true;
            HandlePossibleSizeChange();
        } else if (wParam == SIZE_RESTORED) {
            if (maximized) {
                maximized = false;
                HandlePossibleSizeChange();
            } else if (minimized) {
                Pause(false);
                minimized = false;
                HandlePossibleSizeChange();
            }
            // Otherwise the frame is being dragged: the size is taken at WM_EXITSIZEMOVE.
        }
        break;
    case WM_GETMINMAXINFO:
        // The window cannot be dragged smaller than 100 by 100 pixels.
        reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize.x = 100;
        reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize.y = 100;
        break;
    case WM_ENTERSIZEMOVE:
    // Dragging the frame or opening a menu pauses; the matching exit message unpauses, and the
    // count keeps nested pauses balanced.
    case WM_ENTERMENULOOP: Pause(true); break;
    case WM_EXITMENULOOP: Pause(false); break;
    case WM_EXITSIZEMOVE:
        Pause(false);
        HandlePossibleSizeChange();
        break;
    case WM_SETCURSOR:
        if (active && !windowed) {
            // In fullscreen the system cursor is hidden, and the device cursor is shown instead if
            // asked for.
            SetCursor(nullptr);
            if (showCursorWhenFullscreen && device) device->ShowCursor(TRUE);
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        if (active && device) {
            POINT cursor;
            GetCursorPos(&cursor);
            // The device cursor gets screen coordinates in windowed mode and client coordinates in
            // fullscreen.
            if (!windowed) ScreenToClient(window, &cursor);
            device->SetCursorPosition(cursor.x, cursor.y, 0);
        }
        break;
    case WM_NCHITTEST:
        if (!windowed) return HTCLIENT;
        break;
    case WM_POWERBROADCAST:
        if (wParam == 0 || wParam == 7) return TRUE;
        break;
    case WM_SYSCOMMAND:
        // The low four bits are the system's own.
        switch (wParam & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE:
        case SC_MAXIMIZE:
        case SC_KEYMENU:
        case SC_MONITORPOWER:
            // In fullscreen these system commands are swallowed by returning 1, so the window
            // cannot be moved, sized or switched to its menu.
            if (!windowed) return 1;
            break;
        }
        break;
    case WM_CLOSE: {
        // The device and its objects go before d3d, then the game's final cleanup, then menus and
        // window; PostQuitMessage(0) makes Run's loop end with wParam 0.
        Cleanup3DEnvironment();
        if (d3d) {
            d3d->Release();
            d3d = nullptr;
        }
        FinalCleanup();
        HMENU menu = GetMenu(window);
        if (menu) DestroyMenu(menu);
        // A menu detached for fullscreen mode goes too.
        if (hMenu && hMenu != menu) DestroyMenu(hMenu);
        hMenu = nullptr;
        DestroyWindow(window);
        PostQuitMessage(0);
        // Clearing hWnd keeps later fatal messages from sending WM_CLOSE to the destroyed window.
        hWnd = nullptr;
        return 0;
    }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Pauses are counted: a menu opened while minimized makes the count 2, and one Pause(false) leaves
// it at 1 and the application still inactive.
void CD3DApplication::Pause(bool pause) {
    int & count = state().pauseCount;
    count += pause ? 1 : -1;
    active = count == 0;
    // The timer stops only on the first pause and restarts only when the count returns to 0, and
    // only while the scene is moving.
    if (pause && count == 1 && frameMoving) DXUtil_Timer(TIMER_STOP);
    if (count == 0 && frameMoving) DXUtil_Timer(TIMER_START);
}

// ---------------------------------------------------------------- messages

HRESULT CD3DApplication::DisplayErrorMsg(HRESULT hr, DWORD type) {
    FrameworkState & s = state();
    // After the first fatal error every later message is suppressed and the code is just returned.
    if (s.fatalError) return hr;
    std::string text = errorText(hr);
    // A driver internal error is fatal whatever type the caller passed.
    if (type == MSGERR_APPMUSTEXIT || hr == D3DERR_DRIVERINTERNALERROR) {
        s.fatalError = true;
        // A success code passed as fatal is recorded as E_FAIL, so Run still reports a failure.
        s.fatalResult = FAILED(hr) ? hr : E_FAIL;
        text += kExitSuffix;
        MessageBoxA(nullptr, text.c_str(), windowTitle, MB_ICONERROR);
        // SendMessage runs the WM_CLOSE cleanup before this call returns.
        if (hWnd) SendMessage(hWnd, WM_CLOSE, 0, 0);
    } else if (type == MSGWARN_SWITCHEDTOREF) {
        text += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                "Direct3D feature set, but runs very slowly.";
        MessageBoxA(nullptr, text.c_str(), windowTitle, MB_ICONWARNING);
    } else {
        MessageBoxA(nullptr, text.c_str(), windowTitle, MB_ICONWARNING);
    }
    return hr;
}
