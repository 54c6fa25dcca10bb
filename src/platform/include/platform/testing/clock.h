#pragma once
// Test control of the layer's clocks.
#include "platform/testing/under_test.h"
#include <cstdint>

namespace platform {
namespace testing {

// While set, QueryPerformanceCounter, timeGetTime, GetTickCount and
// GetSystemTime report the test clock instead of the real one.
void useTestClock(bool enable);
bool usingTestClock();
// Seconds since process start reported by the counter and timeGetTime.
void setTestClockSeconds(double seconds);
void advanceTestClock(double seconds);
double testClockSeconds();
// UTC wall time reported by GetSystemTime while the test clock is used.
void setTestSystemTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

}  // namespace testing
}  // namespace platform
