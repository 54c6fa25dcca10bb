#include "engine/app/DXUtil.h"

#include <windows.h>

#include <vector>

namespace {

// "D3D" in a 12 x 5 pixel font, column 0 in bit 15: marks the cursor as the
// device's own rather than the system's.
WORD const kWatermark[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};

// The bitmap's rows as a 32-bit bottom-up DIB.
bool readBitmap(HDC dc, HBITMAP bitmap, int width, int height, std::vector<DWORD> * pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels->data(), &info, DIB_RGB_COLORS) == height;
}

}  // namespace

HRESULT setDeviceCursor(IDirect3DDevice9 * device, HCURSOR cursor, bool addWatermark) {
    if (!device) return E_INVALIDARG;
    ICONINFO iconInfo{};
    if (!GetIconInfo(cursor, &iconInfo)) return E_FAIL;

    HRESULT result = E_FAIL;
    HDC dc = nullptr;
    IDirect3DSurface9 * surface = nullptr;
    do {
        BITMAP mask{};
        if (GetObject(iconInfo.hbmMask, sizeof(mask), &mask) == 0) break;
        int const width = mask.bmWidth;
        bool const colour = iconInfo.hbmColor != nullptr;
        // Without a colour bitmap the colour is the lower half of a mask of double height.
        int const maskHeight = mask.bmHeight;
        int const height = colour ? maskHeight : maskHeight / 2;
        if (width <= 0 || height <= 0) break;

        result = device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                                     D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr);
        if (FAILED(result)) break;

        result = E_FAIL;
        dc = CreateCompatibleDC(nullptr);
        if (!dc) break;
        std::vector<DWORD> maskPixels, colourPixels;
        if (!readBitmap(dc, iconInfo.hbmMask, width, maskHeight, &maskPixels)) break;
        if (colour && !readBitmap(dc, iconInfo.hbmColor, width, height, &colourPixels)) break;

        D3DLOCKED_RECT locked{};
        result = surface->LockRect(&locked, nullptr, 0);
        if (FAILED(result)) break;
        for (int y = 0; y < height; ++y) {
            // DIB rows run from the bottom; in a monochrome mask the bottom
            // half (the first rows) holds the colour, the top half the mask.
            size_t const dibRow = static_cast<size_t>(height - 1 - y);
            DWORD const * maskRow = maskPixels.data() + (dibRow + (colour ? 0 : height)) * width;
            DWORD const * colourRow = colour ? colourPixels.data() + dibRow * width : maskPixels.data() + dibRow * width;
            auto * out = reinterpret_cast<DWORD *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < width; ++x) {
                DWORD pixel = (maskRow[x] & 0x00FFFFFF) ? 0 : ((colourRow[x] & 0x00FFFFFF) | 0xFF000000);
                if (addWatermark && y < 5 && x < 12 && (kWatermark[y] & (0x8000 >> x))) pixel |= 0xFF808080;
                out[x] = pixel;
            }
        }
        surface->UnlockRect();

        result = device->SetCursorProperties(iconInfo.xHotspot, iconInfo.yHotspot, surface);
    } while (false);

    if (surface) surface->Release();
    if (dc) DeleteDC(dc);
    if (iconInfo.hbmMask) DeleteObject(iconInfo.hbmMask);
    if (iconInfo.hbmColor) DeleteObject(iconInfo.hbmColor);
    return result;
}
