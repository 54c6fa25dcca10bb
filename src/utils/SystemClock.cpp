/*
 * Keeps the process clock as float seconds. tick() divides the performance counter by its
 * frequency, which is read once and cached, and tick(seconds) overrides the value. getClock
 * creates the single instance lazily.
 */
#include "utils/SystemClock.h"

#include <windows.h>

IFrameSynchronized::~IFrameSynchronized() = default;

CSystemClock * CSystemClock::mSingleInstance = nullptr;

namespace {

double counterFrequency() {
    // The frequency is fixed while the system runs: read it once.
    static double const frequency = [] {
        LARGE_INTEGER f;
        f.QuadPart = 0;
        QueryPerformanceFrequency(&f);
        // A failed or zero frequency becomes 1.0, so tick always divides by a positive number.
        return f.QuadPart > 0 ? static_cast<double>(f.QuadPart) : 1.0;
    }();
    return frequency;
}

}  // namespace

CSystemClock & CSystemClock::getClock() {
    if (!mSingleInstance) mSingleInstance = new CSystemClock;
    return *mSingleInstance;
}

CSystemClock::CSystemClock() : mValue(0.0f) { tick(); }

CSystemClock::~CSystemClock() = default;

void CSystemClock::tick() {
    LARGE_INTEGER counter;
    counter.QuadPart = 0;
    QueryPerformanceCounter(&counter);
    mValue = static_cast<float>(static_cast<double>(counter.QuadPart) / counterFrequency());
}

void CSystemClock::tick(float seconds) { mValue = seconds; }
