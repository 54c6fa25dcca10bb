// Creates textures from arbitrary image files with the size, mip, format and
// filter choices of the texture loaders: conversion, resizing and mip
// generation; then the same bytes as a cube texture. The first four bytes
// choose the parameters, the rest is the file. Failures are fine; crashes,
// hangs and reads out of bounds are not.
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/headless_device.h"

namespace {

UINT const kSizes[] = {0, D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 1, 2, 3, 4, 5, 7, 8, 13, 16, 31, 32, 64};
UINT const kMipLevels[] = {0, D3DX_DEFAULT, D3DX_FROM_FILE, 1, 2, 3, 5, 9};
DWORD const kFilters[] = {D3DX_DEFAULT,        D3DX_FILTER_NONE, D3DX_FILTER_POINT,
                          D3DX_FILTER_LINEAR,  D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX,
                          D3DX_FILTER_BOX | D3DX_FILTER_DITHER, D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR};
D3DFORMAT const kFormats[] = {D3DFMT_UNKNOWN, D3DFMT_FROM_FILE, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,
                              D3DFMT_R5G6B5,  D3DFMT_X1R5G5B5,  D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                              D3DFMT_A8,      D3DFMT_L8,        D3DFMT_A8L8,     D3DFMT_DXT1,
                              D3DFMT_DXT3,    D3DFMT_DXT5,      D3DFMT_R8G8B8,   D3DFMT_A2B10G10R10};
DWORD const kMipFilters[] = {D3DX_DEFAULT, D3DX_FILTER_NONE, D3DX_FILTER_POINT, D3DX_FILTER_BOX};

// Locks every level of every face for reading.
void lockLevels(IDirect3DTexture9 * texture) {
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) texture->UnlockRect(level);
    }
}

void lockLevels(IDirect3DCubeTexture9 * texture) {
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level)
        for (int face = 0; face < 6; ++face) {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(texture->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr,
                                            D3DLOCK_READONLY)))
                texture->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    if (size < 4) return 0;
    UINT const width = kSizes[data[0] & 15];
    UINT const height = kSizes[data[1] & 15];
    UINT const mipLevels = kMipLevels[data[2] & 7];
    DWORD const filter = kFilters[(data[2] >> 3) & 7];
    D3DFORMAT const format = kFormats[data[3] & 15];
    DWORD const mipFilter = kMipFilters[(data[3] >> 4) & 3];
    D3DCOLOR const colourKey = (data[3] & 0x40) ? 0xFF000000 : 0;
    std::uint8_t const * file = data + 4;
    UINT const fileSize = static_cast<UINT>(size - 4);

    D3DXIMAGE_INFO info{};
    IDirect3DTexture9 * texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(headlessDevice(), file, fileSize, width, height, mipLevels,
                                                      0, format, D3DPOOL_MANAGED, filter, mipFilter, colourKey, &info,
                                                      nullptr, &texture))) {
        if (info.Width == 0 || info.Height == 0) std::abort();
        lockLevels(texture);
        texture->Release();
    }

    IDirect3DCubeTexture9 * cube = nullptr;
    if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemory(headlessDevice(), file, fileSize, &cube))) {
        lockLevels(cube);
        cube->Release();
    }
    return 0;
}
