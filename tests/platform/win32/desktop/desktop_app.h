#pragma once
// A game on the desktop: the framework's application with the hooks the
// desktop tests watch (each frame, each restore of the device objects, the
// mouse), the steps of a scenario its frames play, and sizes to compare.
#include "desktop_fixture.h"

#include <optional>
#include <string>

namespace desktoptest {

inline WORD const kToggleFullscreen = 40002;
inline WORD const kChangeDevice = 40003;

// A game whose window is made with a client area of the size given
// (200x150 unless told).
class DesktopApp : public TestApp {
public:
    explicit DesktopApp(DWORD width = 200, DWORD height = 150) {
        creationWidth = width;
        creationHeight = height;
    }
    std::function<void(DesktopApp &)> onFrame;
    // Called for each kTick posted to the window: it runs while the game is
    // paused too (minimised, say), when no frames are rendered.
    std::function<void(DesktopApp &)> onTick;
    static UINT const kTick = WM_APP + 1;
    std::vector<UINT> seen;
    std::vector<SIZE> restoredAt;  // the back buffer's size at each restore
    std::vector<Message> mouse;    // moves and left presses, with their client points
    std::vector<Message> sizes;    // WM_SIZE
    SIZE leastClient = {};         // answered in WM_GETMINMAXINFO when set

    // Full screen in this mode from now on; false when the device has no
    // full-screen configuration in its format.
    bool useFullscreenMode(UINT width, UINT height, D3DFORMAT format) {
        D3DDeviceInfo * const device = settings.fullscreenDeviceInfo;
        for (UINT i = 0; device && i < device->deviceCombos.count; ++i) {
            auto * combo = pointerAt<D3DDeviceCombo>(device->deviceCombos, i);
            if (combo->isWindowed || combo->adapterFormat != format || combo->backBufferFormat != format) continue;
            settings.fullscreenDeviceCombo = combo;
            settings.fullscreenDisplayMode = {width, height, settings.fullscreenDisplayMode.RefreshRate, format};
            return true;
        }
        return false;
    }

protected:
    HRESULT RestoreDeviceObjects() override {
        restoredAt.push_back({static_cast<LONG>(backBufferDesc.Width), static_cast<LONG>(backBufferDesc.Height)});
        return TestApp::RestoreDeviceObjects();
    }
    HRESULT Render() override {
        ++renderedFrames;
        if (onFrame) onFrame(*this);
        return S_OK;
    }

public:
    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kTick) {
            if (onTick) onTick(*this);
            return 0;
        }
        seen.push_back(message);
        if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN) mouse.push_back({message, wParam, lParam});
        if (message == WM_SIZE) sizes.push_back({message, wParam, lParam});
        if (message == WM_COMMAND && LOWORD(wParam) == kToggleFullscreen) {
            ToggleFullscreen();
            return 0;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == kChangeDevice) {
            UserSelectNewDevice();
            return 0;
        }
        if (message == WM_GETMINMAXINFO && leastClient.cx > 0) {
            RECT least = {0, 0, leastClient.cx, leastClient.cy};
            AdjustWindowRect(&least, static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)), GetMenu(window) != nullptr);
            auto * info = reinterpret_cast<MINMAXINFO *>(lParam);
            info->ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
            return 0;
        }
        return CD3DApplication::MsgProc(window, message, wParam, lParam);
    }
};

// The steps of a scenario the game's frames play: each waits for what the
// screen and the game show, ten seconds at most.
class Steps {
public:
    int at = 0;
    void go(int step) {
        at = step;
        since_ = std::chrono::steady_clock::now();
        heldSince_.reset();
    }
    void next() { go(at + 1); }
    bool overdue() const { return std::chrono::steady_clock::now() - since_ > std::chrono::seconds(10); }
    // Whether the condition has held, frame after frame, for long enough
    // that a window manager's late answer would have come.
    bool heldLongEnough(bool holds) {
        auto const now = std::chrono::steady_clock::now();
        if (!holds) {
            heldSince_.reset();
            return false;
        }
        if (!heldSince_) heldSince_ = now;
        return now - *heldSince_ >= std::chrono::milliseconds(1000);
    }

private:
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> heldSince_;
};

inline bool sameSize(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }

inline std::string sizesOf(std::vector<SIZE> const & sizes) {
    std::string text;
    for (SIZE const & s : sizes) text += " " + std::to_string(s.cx) + "x" + std::to_string(s.cy);
    return text;
}

}  // namespace desktoptest
