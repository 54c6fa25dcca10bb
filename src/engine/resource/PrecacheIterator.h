#pragma once
// Walks a recorded preload list and loads its entries one at a time through
// the caches, so that a loading screen can show the progress:
//
//     CResourcePreload::PrecacheIterator it(listFile);
//     while (!it.done()) { it.fetch(); it.step(); showProgress(it.progress()); }
//
// The walk runs from the last entry to the first, so a sorted list is loaded
// kind by kind from textures back to volumes.
#include "engine/resource/ResourceId.h"
#include "engine/resource/ResourcePreload.h"

#include <cstddef>
#include <iosfwd>
#include <vector>

class CResourcePreload::PrecacheIterator {
public:
    // Requests one id from the cache of a kind.
    typedef void (*Fetcher)(CResourceId const & id);

    explicit PrecacheIterator(std::istream & list);

    // Loads the entry just before the current position; nothing once the
    // first entry is reached. A letter that names no kind is logged on
    // "error"; a kind whose cache has not been created throws EBaseError.
    // Load failures reach the caller.
    void fetch();
    // Moves one entry towards the first.
    void step();
    // True once every entry has been fetched (the first entry is reached).
    bool done() const { return mCurrent == 0; }
    // Share of the list passed so far, from 0 to 1; 1 for an empty list.
    float progress() const;

    std::vector<Entry> const & getEntries() const { return mEntries; }

    // Each cache's init tells the iterator how to request its kind (one of
    // the kinds of Type; any other letter throws EBaseError).
    static void setFetcher(Type type, Fetcher fetcher);

private:
    std::vector<Entry> mEntries;
    std::size_t mCurrent;  // entries before it are still to be fetched
};
