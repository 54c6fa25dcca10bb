#pragma once
// The frame of the game program: the window, the Direct3D object and device,
// the choice of the initial device and display mode, the message loop and the
// frame step, lost devices, window resizes, switches between windowed and
// fullscreen mode, and failure messages. The game derives from it, overrides
// the hooks and calls Create and then Run.
//
// What all application objects share (the running application, the pause
// count, the saved accessibility settings, the lock around each frame's
// present) is process-wide state of the library, created on first use and
// never destroyed. The game owns its application object and runs it on its
// main thread. A new application object takes the shared state over (it
// becomes the running one and reads the accessibility settings afresh), so
// tests make one application per test.
#include <windows.h>
#include <d3d9.h>

#include "engine/app/D3DEnumeration.h"
#include "engine/app/D3DSettings.h"

// Result codes of the framework.
#define D3DAPPERR_NODIRECT3D 0x82000001
#define D3DAPPERR_NOCOMPATIBLEDEVICES 0x82000003
#define D3DAPPERR_NOWINDOWABLEDEVICES 0x82000004
#define D3DAPPERR_NOHARDWAREDEVICE 0x82000005
#define D3DAPPERR_HALNOTCOMPATIBLE 0x82000006
#define D3DAPPERR_NOWINDOWEDHAL 0x82000007
#define D3DAPPERR_NODESKTOPHAL 0x82000008
#define D3DAPPERR_NOHALTHISMODE 0x82000009
#define D3DAPPERR_NONZEROREFCOUNT 0x8200000A
#define D3DAPPERR_MEDIANOTFOUND 0x8200000B
#define D3DAPPERR_RESETFAILED 0x8200000C
#define D3DAPPERR_NULLREFDEVICE 0x8200000D

// Kinds of message for DisplayErrorMsg.
enum APPMSGTYPE { MSG_NONE = 0, MSGERR_APPMUSTEXIT = 1, MSGWARN_SWITCHEDTOREF = 2 };

class CD3DApplication {
public:
    CD3DApplication();
    virtual ~CD3DApplication();
    CD3DApplication(CD3DApplication const &) = delete;
    CD3DApplication & operator=(CD3DApplication const &) = delete;

    virtual HRESULT Create(HINSTANCE instance);
    virtual int Run();
    virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void Pause(bool pause);

    IDirect3DDevice9 * getDevice() const { return device; }

protected:
    virtual HRESULT AdjustWindowForChange();
    virtual void UpdateStats();
    // The game's hooks; the defaults accept every device and do nothing.
    virtual HRESULT ConfirmDevice(D3DCAPS9 * caps, DWORD behaviorFlags, D3DFORMAT adapterFormat,
                               D3DFORMAT backBufferFormat);
    virtual HRESULT OneTimeSceneInit();
    virtual HRESULT InitDeviceObjects();
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT FrameMove();
    virtual HRESULT Render();
    virtual HRESULT InvalidateDeviceObjects();
    virtual HRESULT DeleteDeviceObjects();
    virtual HRESULT FinalCleanup();
    // True when the game chose the fullscreen mode itself.
    virtual bool SelectDisplayMode(D3DDISPLAYMODE & mode, D3DDISPLAYMODE const * modes, unsigned int count);

    HRESULT ChooseInitialD3DSettings();
    bool FindBestWindowedMode(bool requireHAL, bool requireREF);
    bool FindBestFullscreenMode(bool requireHAL, bool requireREF);
    void BuildPresentParamsFromSettings();
    static bool ConfirmDeviceHelper(D3DCAPS9 * caps, VertexProcessingType vertexProcessing, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat);

    HRESULT Initialize3DEnvironment();
    HRESULT Reset3DEnvironment();
    HRESULT Render3DEnvironment();
    void Cleanup3DEnvironment();
    HRESULT HandlePossibleSizeChange();
    HRESULT ToggleFullscreen();
    HRESULT ForceWindowed();
    HRESULT UserSelectNewDevice();
    HRESULT DisplayErrorMsg(HRESULT hr, DWORD type);

    CD3DEnumerator enumeration;
    CD3DSettings settings;
    bool windowed;
    bool active;
    bool deviceLost;
    bool minimized;
    bool maximized;
    bool ignoreSizeChange;
    bool deviceObjectsInited;
    bool deviceObjectsRestored;
    bool frameMoving;
    bool singleStep;
    D3DPRESENT_PARAMETERS presentParams;
    HWND hWnd;
    HWND hWndFocus;
    HMENU hMenu;
    IDirect3D9 * d3d;
    IDirect3DDevice9 * device;
    D3DCAPS9 caps;
    D3DSURFACE_DESC backBufferDesc;
    DWORD createFlags;
    DWORD windowStyle;
    RECT windowBounds;
    RECT windowClient;
    float time;
    float elapsedTime;
    float fps;
    char deviceStats[90];
    char frameStats[90];
    char const * windowTitle;
    DWORD creationWidth;
    DWORD creationHeight;
    bool showCursorWhenFullscreen;
    bool clipCursorWhenFullscreen;
    bool startFullscreen;

private:
    HRESULT FrameStep();  // the body of Render3DEnvironment
    void readBackBufferAndCursor();
    void showWindowAtBounds();
    HRESULT returnToWindowedAfterFailure(HRESULT hr);
    void reportDeviceChangeFailure(char const * change, HRESULT hr) const;
};
