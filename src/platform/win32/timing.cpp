/*
 * Implements the Win32 timing calls (performance counter, tick counts, system and local time,
 * Sleep) on std::chrono and POSIX clocks, with hooks that let tests drive time. Monotonic readings
 * measure from processStart, which is fixed when the file is loaded. A single TestClock, when
 * enabled, replaces the monotonic seconds, read under its mutex, and the wall-clock milliseconds,
 * read atomically. Wall-clock milliseconds become a SYSTEMTIME by plain arithmetic, and local time
 * goes through localtime_r only while the test clock is off.
 */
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
    // A function-local static: the first call fixes the origin, and C++ makes that first
    // initialisation thread-safe.
    static SteadyClock::time_point start = SteadyClock::now();
    return start;
}
// Taken at load time so the counter starts near zero.
[[maybe_unused]] SteadyClock::time_point const startAtLoad = processStart();

// enabled switches both the monotonic and the wall-clock readings to the values held here.
struct TestClock {
    std::atomic<bool> enabled{false};
    std::mutex lock;
    double seconds = 0.0;
    // Milliseconds since 1970 (UTC), read without a lock: the crash filter
    // asks for the time from inside a signal handler.
    std::atomic<std::int64_t> systemMilliseconds{1231027200000};  // 2009-01-04 00:00
};

TestClock & testClock() {
    // Never deleted, so the clock stays usable during static destruction.
    static TestClock * instance = new TestClock;
    return *instance;
}

double secondsSinceStart() {
    TestClock & t = testClock();
    // Enabling does not reset seconds: readings jump to whatever was last set or advanced.
    if (t.enabled) {
        std::lock_guard<std::mutex> guard(t.lock);
        return t.seconds;
    }
    return std::chrono::duration<double>(SteadyClock::now() - processStart()).count();
}

// The calendar date of a count of milliseconds since 1970, worked out here
// rather than by gmtime_r, which may take a lock.
void fillSystemTime(std::int64_t milliseconds, LPSYSTEMTIME out) {
    // Floors rather than truncating: -1 ms gives seconds -1 and rest 999, not 0 and -1.
    std::int64_t seconds = milliseconds / 1000, rest = milliseconds % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    std::int64_t days = seconds / 86400, secondOfDay = seconds % 86400;
    // The same floor for the day: second -1 becomes day -1 at second 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // days % 7 lies in -6..6, so adding 11 keeps it positive; day 0 gives 4 and day -1 gives 3.
    out->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Days to a proleptic Gregorian date, eras of 400 years from 0000-03-01.
    std::int64_t const z = days + 719468;
    // Floor division for negative z; 146097 is the number of days in one 400-year era.
    std::int64_t const era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t const dayOfEra = z - era * 146097;
    // The subtracted terms remove the leap days so far in the era, giving the year counted from
    // March.
    std::int64_t const yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t const dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, 0 for March to 11 for February, so the leap day falls last; day 0
    // gives z 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and shiftedMonth 10.
    std::int64_t const shiftedMonth = (5 * dayOfYear + 2) / 153;
    std::int64_t const month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February belong to the next calendar year: for day 0, month is 1, the year is
    // 369 + 1600 + 1 = 1970, and the day is 306 - 306 + 1 = 1.
    out->wYear = static_cast<WORD>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    out->wMonth = static_cast<WORD>(month);
    out->wDay = static_cast<WORD>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    out->wHour = static_cast<WORD>(secondOfDay / 3600);
    out->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    out->wSecond = static_cast<WORD>(secondOfDay % 60);
    out->wMilliseconds = static_cast<WORD>(rest);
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
        // Test seconds become ticks by rounding: 1.5 s gives 1500000000.
        count->QuadPart = static_cast<LONGLONG>(std::llround(t.seconds * static_cast<double>(kFrequency)));
    } else {
        // A nanosecond count equals the tick count because kFrequency is 10^9.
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
    // Milliseconds are truncated, then cut to 32 bits, so the value wraps after 2^32 ms, as the
    // Windows call does.
    return static_cast<DWORD>(static_cast<uint64_t>(secondsSinceStart() * 1000.0));
}

DWORD GetTickCount() { return timeGetTime(); }

// Safe in a signal handler: no lock, no allocation.
void GetSystemTime(LPSYSTEMTIME time) {
    if (!time) return;
    TestClock & t = testClock();
    // Loaded on every call; the real clock replaces it when the test clock is off.
    std::int64_t milliseconds = t.systemMilliseconds.load();
    if (!t.enabled) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // clock_gettime is async-signal-safe in POSIX, which keeps this path usable from a signal
        // handler.
        milliseconds = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
    fillSystemTime(milliseconds, time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    TestClock & t = testClock();
    if (t.enabled) {
        // With the test clock on, local time equals the test system time, with no zone offset
        // applied.
        GetSystemTime(time);
        return;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the same reading as the seconds, so the two agree.
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    fillSystemTime(tm, ms, time);
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        // 0 gives up the rest of the time slice instead of sleeping.
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace platform {
namespace testing {

// Switching on keeps the stored seconds and system time; set them as needed around this call.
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
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads tm as UTC and normalises out-of-range fields: month 13 becomes January of the
    // next year.
    std::time_t const secs = timegm(&tm);  // normalises
    // millisecond is added afterwards, so 1500 carries one second into the stored time.
    testClock().systemMilliseconds.store(static_cast<std::int64_t>(secs) * 1000 + millisecond);
}

}  // namespace testing
}  // namespace platform
