#pragma once
// A device on the OpenGL backend drawing into a small lockable render
// target, and the helpers pixel tests share. Skips, saying why, only where
// EGL cannot give an OpenGL 3.3 core context.
#include <d3d9.h>
#include <gtest/gtest.h>

#include "platform/testing.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace gltest {

namespace t = platform::testing::d3d9;

inline HWND fakeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)); }

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Channels of an A8R8G8B8 value.
inline int channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Whether every channel is within `tolerance` of the expected one (alpha too when `alpha`).
inline bool near(DWORD actual, DWORD expected, int tolerance, bool alpha = true) {
    for (int shift : {0, 8, 16, 24}) {
        if (shift == 24 && !alpha) continue;
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance) return false;
    }
    return true;
}

class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override {
        t::resetAll();
        std::string why = t::openGLUnavailableReason();
        if (!why.empty()) GTEST_SKIP() << "EGL gives no OpenGL 3.3 core context here: " << why;
        t::setBackendChoice(t::BackendChoice::OpenGL);
        makeDevice();
    }

    // The device over the adapters set now, with its target, in a scene.
    void makeDevice() {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = parameters();
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(),
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        ASSERT_EQ(t::backendOf(device), t::BackendKind::OpenGL);
        makeTarget();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    void TearDown() override {
        if (target) target->Release();
        if (device) EXPECT_EQ(device->Release(), 0u);
        if (d3d) d3d->Release();
        t::resetAll();
    }

    D3DPRESENT_PARAMETERS parameters() const {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = fakeWindow();
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        return pp;
    }

    // An A8R8G8B8 lockable render target of kSize, so that alpha can be read too.
    void makeTarget() {
        ASSERT_EQ(device->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target,
                                             nullptr),
                  D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    }

    // The target's pixels, top row first.
    std::vector<DWORD> pixels(IDirect3DSurface9 * surface = nullptr) {
        if (!surface) surface = target;
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        std::vector<DWORD> out(static_cast<size_t>(desc.Width) * desc.Height);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * desc.Width],
                        static_cast<BYTE const *>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, desc.Width * 4);
        surface->UnlockRect();
        return out;
    }

    DWORD pixel(UINT x, UINT y) { return pixels()[static_cast<size_t>(y) * kSize + x]; }

    // A pre-transformed rectangle, its texels on pixels: (u, v) 0..1 over [x0, x1) x [y0, y1).
    void quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f) {
        ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1.0f, color, 0.0f, 0.0f},
                             {x1 - 0.5f, y0 - 0.5f, z, 1.0f, color, 1.0f, 0.0f},
                             {x0 - 0.5f, y1 - 0.5f, z, 1.0f, color, 0.0f, 1.0f},
                             {x1 - 0.5f, y1 - 0.5f, z, 1.0f, color, 1.0f, 1.0f}};
        ASSERT_EQ(device->SetFVF(kScreenFvf), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
    }

    void clear(D3DCOLOR color, float z = 1.0f, DWORD stencil = 0) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, z, stencil),
                  D3D_OK);
    }

    IDirect3D9 * d3d = nullptr;
    IDirect3DDevice9 * device = nullptr;
    IDirect3DSurface9 * target = nullptr;
};

}  // namespace gltest
