#pragma once
// One named statistic: per-frame values folded into the figures its text
// shows. The registry (debug::CStatistics) feeds it once per flush of its
// group; a negative value there means the frame brought nothing.
#include <cstdint>
#include <string>

namespace debug {

class IStatisticData {
public:
    virtual ~IStatisticData();
    virtual void reset() = 0;
    virtual std::string toString() = 0;
    virtual void nextFrame() = 0;
    virtual void processValue(std::int64_t value) = 0;
};

// The latest value of 0 or more.
class CCountedStatisticData : public IStatisticData {
public:
    explicit CCountedStatisticData(std::string const & name);

    void reset() override;
    std::string toString() override;
    void nextFrame() override;
    void processValue(std::int64_t value) override;

protected:
    std::string mName;
    std::int64_t mValue;  // -1: no data
};

// A byte count kept up to date by contributions: positive ones add
// allocated bytes, negative ones subtract freed bytes.
class CCountedMemoryStatisticData : public CCountedStatisticData {
public:
    explicit CCountedMemoryStatisticData(std::string const & name);

    std::string toString() override;
    void processValue(std::int64_t value) override;
};

// Minimum, maximum, current value and an average over each period of
// averagePeriod frames.
class CStandardStatisticData : public IStatisticData {
public:
    CStandardStatisticData(std::string const & name, int averagePeriod);

    void reset() override;
    std::string toString() override;
    void nextFrame() override;
    void processValue(std::int64_t value) override;

protected:
    // The name followed by figures, or by " no data." before the first value.
    std::string describe(std::string const & figures) const;

    bool mStarted;
    std::string mName;
    std::int64_t mCurrent;
    std::int64_t mTotal;
    std::int64_t mMinimum;
    std::int64_t mMaximum;
    float mAverage;
    std::int64_t mFrameCount;
    int mAveragePeriod;
};

// Values are performance-counter ticks, shown in milliseconds.
class CPerformanceCountedStatisticData : public CStandardStatisticData {
public:
    CPerformanceCountedStatisticData(std::string const & name, int averagePeriod);

    std::string toString() override;
};

// Values are bytes, shown in kilobytes.
class CMemoryStatisticData : public CStandardStatisticData {
public:
    CMemoryStatisticData(std::string const & name, int averagePeriod);

    std::string toString() override;
};

// Values are thousandths of frames per second.
class CFrameRateStatisticData : public CStandardStatisticData {
public:
    CFrameRateStatisticData(std::string const & name, int averagePeriod);

    std::string toString() override;
};

}  // namespace debug
