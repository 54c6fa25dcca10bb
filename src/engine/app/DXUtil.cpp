/*
 * The timer keeps one lazily built TimerState reached through timerState(). Each DXUtil_Timer call
 * first picks "now", either from the clock or from the frozen stop time, and then applies the
 * command to the base, stop and last-elapsed times. All times stay in raw ticks and become seconds
 * only when returned. The format-name lookup stringizes each enumerator into a static string, and
 * copyString wraps strncpy with forced termination.
 */
#include "engine/app/DXUtil.h"

#include <windows.h>

#include <cstring>

// ---------------------------------------------------------------- timer

namespace {

struct TimerState {
    bool initialised = false;
    bool usingCounter = false;
    // 1000 matches timeGetTime's milliseconds, the fallback when no performance counter is found.
    double ticksPerSecond = 1000.0;
    // The zero point of app time; starting after a stop moves it forward by the paused span.
    double baseTime = 0;
    double stopTime = 0;
    bool frozen = false;   // stopTime holds the time
    double lastElapsedTime = 0;
    // Starts true, so a TIMER_START before any reset adds now - 0 to a base of 0; the base becomes
    // now and app time begins at 0.
    bool stopped = true;
};

TimerState & timerState() {
    // A function-local static, built on the first call and living until the process ends.
    static TimerState state;
    return state;
}

// The clock in ticks of the counter (or milliseconds without one).
double clockTicks(TimerState const & state) {
    if (state.usingCounter) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart);
    }
    return static_cast<double>(timeGetTime());
}

}  // namespace

float DXUtil_Timer(TIMER_COMMAND command) {
    TimerState & t = timerState();
    if (!t.initialised) {
        LARGE_INTEGER frequency;
        // A failed query or a zero frequency leaves usingCounter false, and the timer keeps
        // counting timeGetTime milliseconds.
        if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
            t.usingCounter = true;
            t.ticksPerSecond = static_cast<double>(frequency.QuadPart);
        }
        t.initialised = true;
    }

    // While stopped, time stands at the stop time; starting and the absolute
    // time always read the clock.
    double now = t.frozen && command != TIMER_START && command != TIMER_GETABSOLUTETIME ? t.stopTime : clockTicks(t);
    switch (command) {
    case TIMER_RESET:
        t.baseTime = now;
        t.lastElapsedTime = now;
        // Stop time 0 is the value a later START measures the paused span from.
        t.stopTime = 0;
        t.frozen = false;
        t.stopped = false;
        return 0.0f;
    case TIMER_START:
        // Example: stopped at tick 5000 and started at 8000, the base moves by 3000, so app time
        // leaves out the pause. A start on a running timer only restarts elapsed time.
        if (t.stopped) t.baseTime += now - t.stopTime;
        t.stopTime = 0;
        t.frozen = false;
        t.lastElapsedTime = now;
        t.stopped = false;
        return 0.0f;
    case TIMER_STOP:
        // A second stop is ignored, so stopTime keeps the first stop's tick.
        if (!t.stopped) {
            t.stopTime = now;
            t.frozen = true;
            t.lastElapsedTime = now;
            t.stopped = true;
        }
        return 0.0f;
    // The stepped stopTime is what later queries read as now, so each advance adds 0.1 s to app
    // and elapsed time. For example, at 1000 ticks per second it adds 100 ticks.
    case TIMER_ADVANCE:
        // Only a stopped timer steps; a running one keeps following the clock.
        if (t.frozen) t.stopTime += t.ticksPerSecond / 10;
        return 0.0f;
    case TIMER_GETABSOLUTETIME:
        return static_cast<float>(now / t.ticksPerSecond);
    case TIMER_GETAPPTIME:
        return static_cast<float>((now - t.baseTime) / t.ticksPerSecond);
    case TIMER_GETELAPSEDTIME: {
        // Measured from the last reset, start, stop or elapsed query. While frozen it is 0 unless
        // advances moved the stop time.
        double elapsed = (now - t.lastElapsedTime) / t.ticksPerSecond;
        t.lastElapsedTime = now;
        return static_cast<float>(elapsed);
    }
    }
    // Reached only for a value outside the enum's listed commands.
    return -1.0f;
}

// ---------------------------------------------------------------- format names

char const * D3DUtil_D3DFormatToString(D3DFORMAT format, bool withPrefix) {
    char const * name;
    switch (format) {
// #f turns the enumerator itself into the string, so each name is spelled exactly as its constant.
#define FORMAT_NAME(f) \
    case f: name = #f; break;
        FORMAT_NAME(D3DFMT_UNKNOWN)
        FORMAT_NAME(D3DFMT_R8G8B8)
        FORMAT_NAME(D3DFMT_A8R8G8B8)
        FORMAT_NAME(D3DFMT_X8R8G8B8)
        FORMAT_NAME(D3DFMT_R5G6B5)
        FORMAT_NAME(D3DFMT_X1R5G5B5)
        FORMAT_NAME(D3DFMT_A1R5G5B5)
        FORMAT_NAME(D3DFMT_A4R4G4B4)
        FORMAT_NAME(D3DFMT_R3G3B2)
        FORMAT_NAME(D3DFMT_A8)
        FORMAT_NAME(D3DFMT_A8R3G3B2)
        FORMAT_NAME(D3DFMT_X4R4G4B4)
        FORMAT_NAME(D3DFMT_A2B10G10R10)
        FORMAT_NAME(D3DFMT_A8B8G8R8)
        FORMAT_NAME(D3DFMT_X8B8G8R8)
        FORMAT_NAME(D3DFMT_G16R16)
        FORMAT_NAME(D3DFMT_A2R10G10B10)
        FORMAT_NAME(D3DFMT_A16B16G16R16)
        FORMAT_NAME(D3DFMT_A8P8)
        FORMAT_NAME(D3DFMT_P8)
        FORMAT_NAME(D3DFMT_L8)
        FORMAT_NAME(D3DFMT_A8L8)
        FORMAT_NAME(D3DFMT_A4L4)
        FORMAT_NAME(D3DFMT_V8U8)
        FORMAT_NAME(D3DFMT_L6V5U5)
        FORMAT_NAME(D3DFMT_X8L8V8U8)
        FORMAT_NAME(D3DFMT_Q8W8V8U8)
        FORMAT_NAME(D3DFMT_V16U16)
        FORMAT_NAME(D3DFMT_A2W10V10U10)
        FORMAT_NAME(D3DFMT_UYVY)
        FORMAT_NAME(D3DFMT_YUY2)
        FORMAT_NAME(D3DFMT_DXT1)
        FORMAT_NAME(D3DFMT_DXT2)
        FORMAT_NAME(D3DFMT_DXT3)
        FORMAT_NAME(D3DFMT_DXT4)
        FORMAT_NAME(D3DFMT_DXT5)
        FORMAT_NAME(D3DFMT_D16_LOCKABLE)
        FORMAT_NAME(D3DFMT_D32)
        FORMAT_NAME(D3DFMT_D15S1)
        FORMAT_NAME(D3DFMT_D24S8)
        FORMAT_NAME(D3DFMT_D24X8)
        FORMAT_NAME(D3DFMT_D24X4S4)
        FORMAT_NAME(D3DFMT_D16)
        FORMAT_NAME(D3DFMT_L16)
        FORMAT_NAME(D3DFMT_VERTEXDATA)
        FORMAT_NAME(D3DFMT_INDEX16)
        FORMAT_NAME(D3DFMT_INDEX32)
        FORMAT_NAME(D3DFMT_Q16W16V16U16)
        FORMAT_NAME(D3DFMT_MULTI2_ARGB8)
        FORMAT_NAME(D3DFMT_R16F)
        FORMAT_NAME(D3DFMT_G16R16F)
        FORMAT_NAME(D3DFMT_A16B16G16R16F)
        FORMAT_NAME(D3DFMT_R32F)
        FORMAT_NAME(D3DFMT_G32R32F)
        FORMAT_NAME(D3DFMT_A32B32G32R32F)
        FORMAT_NAME(D3DFMT_CxV8U8)
#undef FORMAT_NAME
    default: return "Unknown format";
    }
    // Only table names reach this line, and every one starts with "D3DFMT_". Skipping its 7
    // characters turns "D3DFMT_X8R8G8B8" into "X8R8G8B8".
    return withPrefix ? name : name + std::strlen("D3DFMT_");
}

// ---------------------------------------------------------------- strings

HRESULT copyString(char * destination, char const * source, int capacity) {
    if (!destination || !source || capacity < 1) return E_INVALIDARG;
    // strncpy pads with zeros when the source is shorter but leaves no terminator when it fills
    // all capacity bytes, hence the next line. Example: capacity 4 and "hello" gives "hel".
    std::strncpy(destination, source, static_cast<size_t>(capacity));
    destination[capacity - 1] = '\0';
    return S_OK;
}
