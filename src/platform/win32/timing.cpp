#include "windows.h"
#include "platform/testing/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Counter ticks are nanoseconds: fine enough for any frame timing and far
// from overflowing 64 bits.
constexpr LONGLONG kFrequency = 1000000000LL;

SteadyClock::time_point processStart() {
    static SteadyClock::time_point start = SteadyClock::now();
    return start;
}
// Taken at load time so the counter starts near zero.
[[maybe_unused]] SteadyClock::time_point const startAtLoad = processStart();

struct TestClock {
    std::atomic<bool> enabled{false};
    std::mutex lock;
    double seconds = 0.0;
    SYSTEMTIME systemTime{2009, 1, 4, 1, 0, 0, 0, 0};
};

TestClock & testClock() {
    static TestClock * instance = new TestClock;
    return *instance;
}

double secondsSinceStart() {
    TestClock & t = testClock();
    if (t.enabled) {
        std::lock_guard<std::mutex> guard(t.lock);
        return t.seconds;
    }
    return std::chrono::duration<double>(SteadyClock::now() - processStart()).count();
}

void fillSystemTime(std::tm const & tm, int milliseconds, LPSYSTEMTIME out) {
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(milliseconds);
}

}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER * count) {
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TestClock & t = testClock();
    if (t.enabled) {
        std::lock_guard<std::mutex> guard(t.lock);
        count->QuadPart = static_cast<LONGLONG>(std::llround(t.seconds * static_cast<double>(kFrequency)));
    } else {
        count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - processStart()).count();
    }
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER * frequency) {
    if (!frequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = kFrequency;
    return TRUE;
}

DWORD timeGetTime() {
    return static_cast<DWORD>(static_cast<uint64_t>(secondsSinceStart() * 1000.0));
}

DWORD GetTickCount() { return timeGetTime(); }

void GetSystemTime(LPSYSTEMTIME time) {
    if (!time) return;
    TestClock & t = testClock();
    if (t.enabled) {
        std::lock_guard<std::mutex> guard(t.lock);
        *time = t.systemTime;
        return;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    fillSystemTime(tm, ms, time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    TestClock & t = testClock();
    if (t.enabled) {
        GetSystemTime(time);
        return;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    fillSystemTime(tm, ms, time);
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace platform {
namespace testing {

void useTestClock(bool enable) { testClock().enabled = enable; }
bool usingTestClock() { return testClock().enabled; }

void setTestClockSeconds(double seconds) {
    TestClock & t = testClock();
    std::lock_guard<std::mutex> guard(t.lock);
    t.seconds = seconds;
}

void advanceTestClock(double seconds) {
    TestClock & t = testClock();
    std::lock_guard<std::mutex> guard(t.lock);
    t.seconds += seconds;
}

double testClockSeconds() {
    TestClock & t = testClock();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.seconds;
}

void setTestSystemTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    TestClock & t = testClock();
    std::lock_guard<std::mutex> guard(t.lock);
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    std::time_t secs = timegm(&tm);  // normalises and fills the weekday
    std::tm normal{};
    gmtime_r(&secs, &normal);
    fillSystemTime(normal, millisecond, &t.systemTime);
}

}  // namespace testing
}  // namespace platform
