// Present into a window on the desktop against Present of a headless window
// in the same run, at 800x600, on each backend: the cost of showing a frame
// is their ratio (presenting at once; EveryRefresh paces to the display). ReadBack times reading a frame back (GetRenderTargetData),
// which the OpenGL backend also does to present. Needs a display (DISPLAY;
// Xvfb serves): without one the window benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <d3d9.h>
#include <windows.h>

#include "platform/testing.h"

#include <cstdlib>
#include <string>

namespace t = platform::testing;

namespace {

// Both the window's client area and the back buffer use this size, so Present copies without
// scaling.
int const kWidth = 800, kHeight = 600;

LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Scene {
    HWND window = nullptr;
    IDirect3D9 * d3d = nullptr;
    IDirect3DDevice9 * device = nullptr;
    std::string whyNot;

    // An empty whyNot means ready; each early return leaves the pointers null, so the destructor
    // frees only what was made.
    Scene(bool desktop, bool gl, UINT interval = D3DPRESENT_INTERVAL_IMMEDIATE) {
        // Checked before the display, so an OpenGL run without OpenGL reports that reason even
        // where there is no display.
        if (gl && !t::d3d9::openGLUnavailableReason().empty()) {
            whyNot = "no OpenGL: " + t::d3d9::openGLUnavailableReason();
            return;
        }
        char const * display = std::getenv("DISPLAY");
        // A desktop scene needs a non-empty DISPLAY and t::desktop::available().
        if (desktop && !(display && *display && t::desktop::available())) {
            whyNot = "no display to show a window on";
            return;
        }
        // Showing follows the flag only while this window is created, then goes back to off.
        t::desktop::showWindows(desktop);
        WNDCLASSA c{};
        c.lpfnWndProc = plainProc;
        c.lpszClassName = "Present Bench";
        RegisterClassA(&c);
        RECT rect = {0, 0, kWidth, kHeight};
        // Grows the rectangle by the frame and caption, so the client area comes out at exactly
        // 800x600.
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        window = CreateWindowA("Present Bench", "Present", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
        t::desktop::showWindows(false);
        // Set before Direct3DCreate9 so the new object takes this backend; the destructor sets
        // Automatic again.
        t::d3d9::setBackendChoice(gl ? t::d3d9::BackendChoice::OpenGL : t::d3d9::BackendChoice::Reference);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.PresentationInterval = interval;
        pp.hDeviceWindow = window;
        // On failure the caller sees "no device" and skips before frame() can use the device.
        if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                             &device)))
            whyNot = "no device";
        // Handles the messages that creating the window queued, before any frame is timed.
        pump();
    }

    ~Scene() {
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        t::d3d9::setBackendChoice(t::d3d9::BackendChoice::Automatic);
    }

    // Dispatches every queued message and returns at once when the queue is empty; it never waits.
    static void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    void frame(int n) {
        // The red channel is n & 0xFF, so frames differ and repeat every 256 frames: n = 257 gives
        // red 1.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(n & 0xFF, 80, 160), 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        pump();
    }
};

void present(benchmark::State & state, bool desktop, UINT interval = D3DPRESENT_INTERVAL_IMMEDIATE) {
    // range(0) picks the backend: 0 reference, any other value OpenGL.
    Scene scene(desktop, state.range(0) != 0, interval);
    if (!scene.whyNot.empty()) {
        state.SkipWithError(scene.whyNot.c_str());
        return;
    }
    int n = 0;
    for (auto _ : state) scene.frame(n++);
    state.SetItemsProcessed(state.iterations());
}

void PresentHeadless(benchmark::State & state) { present(state, false); }
void PresentIntoWindow(benchmark::State & state) { present(state, true); }
// D3DPRESENT_INTERVAL_ONE: one frame a refresh of the display.
void PresentIntoWindowEveryRefresh(benchmark::State & state) { present(state, true, D3DPRESENT_INTERVAL_ONE); }

// Headless scene, no Present: each iteration clears and then copies the back buffer into system
// memory.
void ReadBack(benchmark::State & state) {
    Scene scene(false, state.range(0) != 0);
    if (!scene.whyNot.empty()) {
        state.SkipWithError(scene.whyNot.c_str());
        return;
    }
    IDirect3DSurface9 * back = nullptr;
    IDirect3DSurface9 * copy = nullptr;
    scene.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // Same size and format as the back buffer, in system memory, as GetRenderTargetData's
    // destination.
    scene.device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    int n = 0;
    for (auto _ : state) {
        scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(n++ & 0xFF, 80, 160), 1.0f, 0);
        scene.device->GetRenderTargetData(back, copy);
    }
    if (copy) copy->Release();
    if (back) back->Release();
}

// Argument: 0 the reference backend, 1 OpenGL.
BENCHMARK(PresentHeadless)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PresentIntoWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Only the reference backend is measured at display pacing.
BENCHMARK(PresentIntoWindowEveryRefresh)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
