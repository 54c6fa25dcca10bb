#pragma once
// Small Direct3D helpers the framework uses and the game may use: the
// application timer, format names, the device cursor and a bounded copy.
#include <d3d9.h>

enum TIMER_COMMAND {
    TIMER_RESET = 0,
    TIMER_START = 1,
    TIMER_STOP = 2,
    TIMER_ADVANCE = 3,
    TIMER_GETABSOLUTETIME = 4,
    TIMER_GETAPPTIME = 5,
    TIMER_GETELAPSEDTIME = 6
};

// One process-wide timer. Reset, start and stop return 0; advance moves a
// stopped timer on by 0.1 s; the three queries return seconds; any other
// command gives -1. The timer's state is the library's, created on first use
// and never destroyed; the frame loop uses it on the game's main thread only.
// Tests reset it with TIMER_RESET (and TIMER_STOP for a frozen clock).
float DXUtil_Timer(TIMER_COMMAND command);

// The name of a format ("D3DFMT_X8R8G8B8", or "X8R8G8B8" without the
// prefix); "Unknown format" for anything else.
char const * D3DUtil_D3DFormatToString(D3DFORMAT format, bool withPrefix = true);

// Copies at most capacity characters and always terminates the destination
// at capacity - 1. E_INVALIDARG for a null pointer or a capacity below 1.
HRESULT copyString(char * destination, char const * source, int capacity);

// Makes the device's hardware cursor look like a Windows cursor; the
// watermark marks it as the device's own.
HRESULT setDeviceCursor(IDirect3DDevice9 * device, HCURSOR cursor, bool addWatermark);
