/*
 * Implements the statistic kinds that the registry feeds. processValue folds one frame's value
 * into the figures, nextFrame closes the frame, and toString prints the name followed by either
 * the figures or " no data.". The counted kinds keep a single value, with -1 as the no-data
 * marker; the memory counter adds contributions instead and never drops below 0. The standard kind
 * tracks the minimum, maximum and current value, plus an average over each period. Its subclasses
 * reuse that fold and change only the units in the text.
 */
#include "engine/stats/StatisticData.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace debug {

namespace {

// Output longer than 255 characters is cut off, because vsnprintf always stops at the buffer and
// ends it with a terminator.
std::string format(char const * pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Sums of long runs wrap instead of overflowing.
std::int64_t add(std::int64_t a, std::int64_t b) {
    // Unsigned addition is defined to wrap modulo 2^64, whereas signed overflow is not; for
    // example, INT64_MAX + 1 comes back as INT64_MIN.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

double ticksPerMillisecond() {
    // This is computed once, on the first call. It turns counter ticks per second into ticks per
    // millisecond; for example, a 10,000,000 Hz counter gives 10,000.
    static double const perMillisecond = [] {
        LARGE_INTEGER frequency;
        frequency.QuadPart = 0;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) * 0.001;
    }();
    return perMillisecond;
}

char const * const kNoData = " no data.";

}  // namespace

IStatisticData::~IStatisticData() {}

// mValue stays at -1 (no data) until the first value of 0 or more arrives.
CCountedStatisticData::CCountedStatisticData(std::string const & name) : mName(name), mValue(-1) {}

void CCountedStatisticData::reset() { mValue = -1; }

std::string CCountedStatisticData::toString() {
    if (mValue < 0)
        return mName + kNoData;
    return mName + format("%lld", static_cast<long long>(mValue));
}

void CCountedStatisticData::nextFrame() {}

// A negative value, such as the registry's -1 for a frame with nothing, leaves the last value
// shown.
void CCountedStatisticData::processValue(std::int64_t value) {
    if (value >= 0)
        mValue = value;
}

CCountedMemoryStatisticData::CCountedMemoryStatisticData(std::string const & name) : CCountedStatisticData(name) {}

std::string CCountedMemoryStatisticData::toString() {
    if (mValue < 0)
        return mName + kNoData;
    // 1048576 bytes make one Mb; for example, 3145728 prints as " 3.0000 Mb".
    return mName + format(" %5.4f Mb", static_cast<double>(mValue) / 1048576.0);
}

void CCountedMemoryStatisticData::processValue(std::int64_t value) {
    // "No data" counts as nothing held: freeing from an empty counter leaves
    // it empty, and the marker never takes part in a sum.
    if (mValue < 0) {
        if (value >= 0)
            mValue = value;
        return;
    }
    // A freed amount larger than what is held clamps to 0; for example, 100 plus -300 gives -200,
    // which becomes 0.
    mValue = add(mValue, value);
    if (mValue < 0)
        mValue = 0;
}

CStandardStatisticData::CStandardStatisticData(std::string const & name, int averagePeriod)
    : mStarted(false), mName(name), mCurrent(0), mTotal(0), mMinimum(0), mMaximum(0), mAverage(0.0f),
      mFrameCount(0), mAveragePeriod(averagePeriod) {}

// Only the flag is cleared. The next value of 0 or more reseeds the minimum, maximum, total and
// period in processValue.
void CStandardStatisticData::reset() { mStarted = false; }

std::string CStandardStatisticData::describe(std::string const & figures) const {
    return mName + (mStarted ? figures : std::string(kNoData));
}

std::string CStandardStatisticData::toString() {
    return describe(format(" Min: %lld  Max: %lld  Average: %5.3f  Current: %lld", static_cast<long long>(mMinimum),
                  static_cast<long long>(mMaximum), static_cast<double>(mAverage), static_cast<long long>(mCurrent)));
}

void CStandardStatisticData::nextFrame() {
    if (!mStarted)
        return;
    // Frames count only after the first value. Frames that brought nothing still count, so they
    // lower the average.
    ++mFrameCount;
    if (mFrameCount >= mAveragePeriod) {
        // The average is the period's total over its frames; for example, with a period of 30 and
        // a total of 600, it is 20.0. It then holds until the next period closes.
        mAverage = static_cast<float>(mTotal) / static_cast<float>(mFrameCount);
        mFrameCount = 0;
        mTotal = 0;
    }
}

void CStandardStatisticData::processValue(std::int64_t value) {
    // Nothing this frame: current shows 0, while the total, minimum and maximum keep their values.
    if (value < 0) {
        if (mStarted)
            mCurrent = 0;
        return;
    }
    if (!mStarted) {
        // The first value seeds both extremes, so a lone value is at once the minimum and the
        // maximum.
        mMinimum = mMaximum = value;
        mCurrent = mTotal = mFrameCount = 0;
        mAverage = 0.0f;
        mStarted = true;
    }
    mTotal = add(mTotal, value);
    mCurrent = value;
    if (value < mMinimum)
        mMinimum = value;
    if (value > mMaximum)
        mMaximum = value;
}

CPerformanceCountedStatisticData::CPerformanceCountedStatisticData(std::string const & name, int averagePeriod)
    : CStandardStatisticData(name, averagePeriod) {}

std::string CPerformanceCountedStatisticData::toString() {
    // Values are counter ticks; for example, 25,000 ticks at 10,000 per millisecond prints 2.500
    // ms.
    double const scale = ticksPerMillisecond();
    return describe(format(" Min: %5.3f ms  Max: %5.3f ms  Average: %5.3f ms  Current: %5.3f ms",
                  static_cast<double>(mMinimum) / scale, static_cast<double>(mMaximum) / scale,
                  static_cast<double>(mAverage) / scale, static_cast<double>(mCurrent) / scale));
}

CMemoryStatisticData::CMemoryStatisticData(std::string const & name, int averagePeriod)
    : CStandardStatisticData(name, averagePeriod) {}

std::string CMemoryStatisticData::toString() {
    // Bytes are divided by 1024; for example, 1536 prints as 1.50 kb.
    return describe(format(" Min: %5.2f kb  Max: %5.2f kb  Average: %5.2f kb  Current: %5.2f kb",
                  static_cast<double>(mMinimum) / 1024.0, static_cast<double>(mMaximum) / 1024.0,
                  static_cast<double>(mAverage) / 1024.0, static_cast<double>(mCurrent) / 1024.0));
}

CFrameRateStatisticData::CFrameRateStatisticData(std::string const & name, int averagePeriod)
    : CStandardStatisticData(name, averagePeriod) {}

std::string CFrameRateStatisticData::toString() {
    // Values are thousandths; for example, 60000 prints as 60.00 FPS.
    return describe(format(" Min: %5.2f FPS  Max: %5.2f FPS  Average: %5.2f FPS  Current: %5.2f FPS",
                  static_cast<double>(mMinimum) * 0.001, static_cast<double>(mMaximum) * 0.001,
                  static_cast<double>(mAverage) * 0.001, static_cast<double>(mCurrent) * 0.001));
}

}  // namespace debug
