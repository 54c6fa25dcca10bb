#pragma once
// Performance-counter stopwatch. Elapsed milliseconds are
// (now - start) * 1000 / frequency.
#include <windows.h>

class CStopwatch {
public:
    CStopwatch();
    // Reads the frequency and the counter into start.
    void restart();
    // Reads the counter into now.
    void update();

    LARGE_INTEGER start;
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
};
