#pragma once
// The statistics registry: named per-frame values in groups, flushed once a
// frame per group and printed as text lines on channel "info".
//
// Statistics are keyed by the address of their name, not its text: every
// call for one statistic passes the same string constant.
//
// Process-wide: CSingleton<CStatistics> holds the registry, created by the
// first createInstance and kept to the end of the process. The frame loop
// and the caches use it on the game's main thread only. Tests remove the
// statistics they added.
#include "engine/stats/StatisticData.h"
#include "utils/CSingleton.h"

#include <cstdint>
#include <map>
#include <memory>

namespace debug {

class CStatistics {
    friend class CSingleton<CStatistics>;

public:
    // The process-wide registry, created on first use and kept to the end.
    static CStatistics * createInstance();

    // Registers data, which must come from new: the registry owns it from
    // now on. An entry under the same name is replaced and its data deleted,
    // unless it is this very object.
    void addStatistic(char const * name, IStatisticData & data, int group, bool visible);
    // Removes the entry and deletes its data; an unknown name does nothing.
    void removeStatistic(char const * name);
    // Adds a contribution to this frame's value; several are summed.
    void processValue(char const * name, std::int64_t value);
    void setVisibility(char const * name, bool visible);
    // Closes the frame of every statistic of the group.
    void flush(int group);
    // One "info" line for each visible statistic.
    void render();

private:
    CStatistics() = default;
    static int deleteInstance(CStatistics & instance);

    struct Entry {
        std::int64_t pending;  // this frame's sum, valid when contributed
        bool contributed;
        std::shared_ptr<IStatisticData> data;
        int group;
        bool visible;
    };
    std::map<char const *, Entry> mEntries;
};

// Marks a counted value; counting is not collected.
inline void processCounted(char const *, std::int64_t) {}

// Marks a timed block; it measures nothing.
class CTimeBlock {
public:
    explicit CTimeBlock(bool start) : mStart(0) {
        if (start)
            this->start();
    }
    void start() { mStart = 0; }
    void end(char const *) {}

private:
    [[maybe_unused]] std::int64_t mStart;
};

}  // namespace debug
