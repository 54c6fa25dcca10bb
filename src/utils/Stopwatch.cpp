/*
 * Samples the Windows performance counter: the constructor fills all three fields, restart
 * refreshes frequency and start, and update refreshes now.
 */
#include "utils/Stopwatch.h"

CStopwatch::CStopwatch() {
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    now = start;
}

void CStopwatch::restart() {
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
}

void CStopwatch::update() { QueryPerformanceCounter(&now); }
