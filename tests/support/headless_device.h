#pragma once
// One windowed reference device for the life of a program that has no test
// fixture (fuzz targets, benchmarks), with the frame log off: nothing there
// ever presents a frame.
#include <d3d9.h>

#include <cstdint>

#include "platform/testing.h"

inline IDirect3DDevice9 * headlessDevice(UINT width = 64, UINT height = 64) {
    static IDirect3DDevice9 * device = [&] {
        platform::testing::d3d9::setFrameLogEnabled(false);
        IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
        pp.Windowed = TRUE;
        IDirect3DDevice9 * created = nullptr;
        if (d3d)
            d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                              &pp, &created);
        return created;
    }();
    return device;
}
