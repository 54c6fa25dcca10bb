/*
 * Keeps statistics in a map from name pointer to Entry. processValue sums one frame's
 * contributions into the entry's pending value. flush then passes that sum, or -1 when nothing
 * came, to each entry of the group, closes its frame and clears the pending value. render prints
 * every visible entry. The data objects are held through shared_ptr, so erasing or replacing an
 * entry deletes its data once no other entry holds it.
 */
#include "engine/stats/Statistics.h"

#include "engine/console/Console.h"

#include <string>

namespace debug {

CStatistics * CStatistics::createInstance() {
    // Only the first call allocates; every later call returns that same object.
    if (!CSingleton<CStatistics>::mSingleInstance)
        CSingleton<CStatistics>::mSingleInstance = new CStatistics;
    return CSingleton<CStatistics>::mSingleInstance;
}

int CStatistics::deleteInstance(CStatistics & instance) {
    // The singleton pointer is cleared only when it points at this instance, so a stale pointer
    // never remains. The result is always 0.
    if (CSingleton<CStatistics>::mSingleInstance == &instance)
        CSingleton<CStatistics>::mSingleInstance = nullptr;
    delete &instance;
    return 0;
}

void CStatistics::addStatistic(char const * name, IStatisticData & data, int group, bool visible) {
    // An object registered already keeps its one owner, so replacing an entry
    // by itself, or registering it twice, never deletes it under a user.
    std::shared_ptr<IStatisticData> owner;
    // This is a linear search by address. Registering one object under a second name shares the
    // existing owner instead of creating a second owner that would delete it twice.
    for (auto const & item : mEntries) {
        if (item.second.data.get() == &data) {
            owner = item.second.data;
            break;
        }
    }
    if (!owner)
        owner.reset(&data);
    // Keys compare by pointer, so equal text at another address makes a separate entry. The new
    // entry starts with no contribution this frame.
    mEntries[name] = Entry{-1, false, owner, group, visible};
}

void CStatistics::removeStatistic(char const * name) { mEntries.erase(name); }

void CStatistics::processValue(char const * name, std::int64_t value) {
    auto it = mEntries.find(name);
    if (it == mEntries.end())
        return;
    Entry & entry = it->second;
    // The first contribution of a frame replaces the -1 marker with 0 before adding; for example,
    // 5 then 7 sum to 12.
    if (!entry.contributed) {
        entry.pending = 0;
        entry.contributed = true;
    }
    entry.pending = static_cast<std::int64_t>(static_cast<std::uint64_t>(entry.pending) +
                                              static_cast<std::uint64_t>(value));
}

void CStatistics::setVisibility(char const * name, bool visible) {
    auto it = mEntries.find(name);
    if (it != mEntries.end())
        it->second.visible = visible;
}

void CStatistics::flush(int group) {
    for (auto & item : mEntries) {
        Entry & entry = item.second;
        if (entry.group != group)
            continue;
        if (entry.contributed) {
            // processValue comes before nextFrame, so this frame's value counts in the period that
            // nextFrame may close.
            entry.data->processValue(entry.pending);
        } else if (!dynamic_cast<CCountedMemoryStatisticData *>(entry.data.get())) {
            // "Nothing this frame". A byte counter takes negative values as
            // freed bytes, so it is left as it was instead.
            entry.data->processValue(-1);
        }
        entry.data->nextFrame();
        // The entry is reset for the next frame.
        entry.pending = -1;
        entry.contributed = false;
    }
}

void CStatistics::render() {
    for (auto const & item : mEntries) {
        if (!item.second.visible)
            continue;
        // Lines appear in map order, which is the order of the name addresses, not the order of
        // registration.
        std::string const text = item.second.data->toString();
        con::getChannel("info") << text << con::endl;
    }
}

}  // namespace debug
