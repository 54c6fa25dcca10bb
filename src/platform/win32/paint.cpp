// Painting on the headless desktop: a DC for the client area, no pixels kept.
#include "windows.h"
#include "win32/resource_internals.h"

// Reports the whole client area as needing paint and erase, then validates the window so nothing
// stays pending; the DC comes from GetDC, and EndPaint releases it.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!paint || !IsWindow(window)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    GetClientRect(window, &paint->rcPaint);
    paint->hdc = GetDC(window);
    paint->fErase = TRUE;
    ValidateRect(window, nullptr);
    return paint->hdc;
}

BOOL EndPaint(HWND window, PAINTSTRUCT const * paint) {
    if (!paint || !paint->hdc) return FALSE;
    ReleaseDC(window, paint->hdc);
    return TRUE;
}

// Checks only that there is a DC and that the icon handle was handed out; nothing is drawn.
BOOL DrawIcon(HDC dc, int, int, HICON icon) {
    if (!dc || !platform::win32::iconImage(icon, nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
