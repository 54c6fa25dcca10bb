/*
 * Each test gets a device made from windowedParameters() on a fixed fake window handle, and
 * TearDown checks that the test let go of every reference it took. SetUp resets the test layer
 * before creating anything. It clears the frame log only after CreateDevice, so device creation
 * never shows up in a test's log.
 */
#pragma once
// A windowed device on the default adapter, with the layer's test state reset
// around each test and the frame log recording.
#include <d3d9.h>
#include <gtest/gtest.h>

#include "platform/testing.h"

#include <optional>

namespace d3dtest {

namespace t = platform::testing::d3d9;

// The same fixed handle goes into the present parameters and into CreateDevice.
inline HWND fakeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)); }

inline D3DPRESENT_PARAMETERS windowedParameters(UINT width = 320, UINT height = 240, bool depth = true) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = fakeWindow();
    pp.Windowed = TRUE;
    // The D24S8 format is set even when depth is false; it only matters when
    // EnableAutoDepthStencil is TRUE.
    pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::resetAll();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = windowedParameters();
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(),
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        t::clearFrameLog();
    }

    void TearDown() override {
        if (device) {
            // Release returns the remaining count, so anything but zero means the test still holds
            // the device; the device is released before the IDirect3D9 that created it.
            EXPECT_EQ(device->Release(), 0u) << "a test leaked a reference to the device";
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        t::resetAll();
    }

    // Tests of the log switched off reset it.
    std::optional<t::ScopedFrameLog> frameLog{std::in_place};
    IDirect3D9 * d3d = nullptr;
    IDirect3DDevice9 * device = nullptr;
};

}  // namespace d3dtest
