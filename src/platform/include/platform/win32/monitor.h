#pragma once
// Display monitors. The list comes from the tests (platform/testing/console.h);
// by default there is one primary monitor of 1920x1080.
#include "platform/win32/types.h"

#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002

#define MONITORINFOF_PRIMARY 0x00000001

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO * LPMONITORINFO;

typedef BOOL (CALLBACK * MONITORENUMPROC)(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);

// The monitor that shares the most area with the window (its normal
// rectangle while minimised); for a window on none, the flags decide.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
// Calls back once per monitor in list order until the callback returns FALSE.
// Only a null device context is supported; the clip rectangle, when given,
// leaves out the monitors it does not meet.
BOOL EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data);
// Needs cbSize of at least sizeof(MONITORINFO) (40).
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);
