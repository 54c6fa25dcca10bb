/*
 * Drives a preload list through a table of kinds, each holding the function that its cache's init
 * registers through setFetcher. The iterator keeps the parsed entries and a position that starts
 * past the last one. fetch requests the entry before the position and step moves the position
 * down, so the two alternate until done.
 */
#include "engine/resource/PrecacheIterator.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"

#include <string>

namespace {

typedef CResourcePreload::PrecacheIterator::Fetcher Fetcher;

// Every kind a list may name, with the request of its cache once the cache's
// init has set it. A new cache is one entry here and one setFetcher call.
struct Kind {
    CResourcePreload::Type type;
    Fetcher fetcher;
};

// All fetchers start null; a kind used before its cache's init makes fetch throw.
Kind kinds[] = {
    {CResourcePreload::TYPE_VOLUME, nullptr},        {CResourcePreload::TYPE_ANIMATION_SET, nullptr},
    {CResourcePreload::TYPE_CUBE_TEXTURE, nullptr},  {CResourcePreload::TYPE_EFFECT, nullptr},
    {CResourcePreload::TYPE_MESH, nullptr},          {CResourcePreload::TYPE_SOUND, nullptr},
    {CResourcePreload::TYPE_PVS, nullptr},           {CResourcePreload::TYPE_SKINNED_CHARACTER, nullptr},
    {CResourcePreload::TYPE_TEXTURE, nullptr},
};

Kind * findKind(int type) {
    for (Kind & kind : kinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

}  // namespace

CResourcePreload::PrecacheIterator::PrecacheIterator(std::istream & list)
    : mEntries(CResourcePreload::read(list)), mCurrent(mEntries.size()) {}

void CResourcePreload::PrecacheIterator::fetch() {
    if (mCurrent == 0)
        return;
    Entry const & entry = mEntries[mCurrent - 1];
    Kind const * kind = findKind(entry.type);
    if (!kind) {
        // An unknown letter is logged and skipped without throwing.
        con::getChannel("error") << "preload: unknown type for resource: " << entry.id << con::endl;
        return;
    }
    if (!kind->fetcher)
        THROW_BASE_ERROR(std::string("preload: the cache of type '") + static_cast<char>(entry.type) +
                         "' used before its init, for resource: " + entry.id);
    kind->fetcher(CResourceId(entry.id));
}

void CResourcePreload::PrecacheIterator::step() {
    if (mCurrent > 0)
        --mCurrent;
}

float CResourcePreload::PrecacheIterator::progress() const {
    if (mEntries.empty())
        return 1.0f;
    // For example, with 4 entries and mCurrent 1: (4 - 1) / 4 = 0.75.
    return static_cast<float>(mEntries.size() - mCurrent) / static_cast<float>(mEntries.size());
}

void CResourcePreload::PrecacheIterator::setFetcher(Type type, Fetcher fetcher) {
    // Replaces any fetcher set earlier, as a later init does.
    Kind * kind = findKind(type);
    if (!kind) THROW_BASE_ERROR(std::string("preload: no kind of letter '") + static_cast<char>(type) + "'");
    kind->fetcher = fetcher;
}
