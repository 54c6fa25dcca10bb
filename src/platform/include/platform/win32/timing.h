#pragma once
// Clocks: the performance counter counts from process start; all clocks can
// be driven by a test clock (see platform/testing/clock.h).
#include "platform/win32/types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER * count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER * frequency);
DWORD GetTickCount();
DWORD timeGetTime();
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
void Sleep(DWORD milliseconds);
