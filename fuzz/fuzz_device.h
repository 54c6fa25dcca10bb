#pragma once
// One reference device for the fuzz targets that create device objects.
#include <d3d9.h>

#include <cstdint>

#include "platform/testing.h"

namespace fuzz_device {

inline IDirect3DDevice9 * device() {
    static IDirect3DDevice9 * const device = [] {
        // No Present ever closes a frame here.
        platform::testing::d3d9::setFrameLogEnabled(false);
        IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
        pp.Windowed = TRUE;
        IDirect3DDevice9 * created = nullptr;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &created);
        return created;
    }();
    return device;
}

}  // namespace fuzz_device
