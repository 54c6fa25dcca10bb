#pragma once
// Painting a window. The headless desktop keeps no pixels for windows:
// BeginPaint hands out a DC for the whole client area and settles the
// WM_PAINT that was owed; what is drawn into it is not kept.
#include "platform/win32/types.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT * LPPAINTSTRUCT;

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, PAINTSTRUCT const * paint);
// Checks the icon and the DC; the image is not kept either.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
