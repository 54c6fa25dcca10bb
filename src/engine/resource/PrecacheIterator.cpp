#include "engine/resource/PrecacheIterator.h"

#include "engine/BaseError.h"
#include "engine/Console.h"

#include <map>
#include <string>

namespace {

bool isKnownType(int type) {
    switch (type) {
    case CResourcePreload::TYPE_VOLUME:
    case CResourcePreload::TYPE_ANIMATION_SET:
    case CResourcePreload::TYPE_CUBE_TEXTURE:
    case CResourcePreload::TYPE_EFFECT:
    case CResourcePreload::TYPE_MESH:
    case CResourcePreload::TYPE_SOUND:
    case CResourcePreload::TYPE_PVS:
    case CResourcePreload::TYPE_SKINNED_CHARACTER:
    case CResourcePreload::TYPE_TEXTURE:
        return true;
    default:
        return false;
    }
}

std::map<int, CResourcePreload::PrecacheIterator::Fetcher> & fetchers() {
    static std::map<int, CResourcePreload::PrecacheIterator::Fetcher> table;
    return table;
}

}  // namespace

CResourcePreload::PrecacheIterator::PrecacheIterator(std::istream & list)
    : mEntries(CResourcePreload::read(list)), mCurrent(mEntries.size()) {}

void CResourcePreload::PrecacheIterator::fetch() {
    if (mCurrent == 0)
        return;
    Entry const & entry = mEntries[mCurrent - 1];
    if (!isKnownType(entry.type)) {
        con::getChannel("error") << "preload: unknown type for resource: " << entry.id << con::endl;
        return;
    }
    std::map<int, Fetcher>::const_iterator it = fetchers().find(entry.type);
    if (it == fetchers().end() || !it->second)
        THROW_BASE_ERROR(std::string("preload: the cache of type '") + static_cast<char>(entry.type) +
                         "' used before its init, for resource: " + entry.id);
    it->second(CResourceId(entry.id));
}

void CResourcePreload::PrecacheIterator::step() {
    if (mCurrent > 0)
        --mCurrent;
}

float CResourcePreload::PrecacheIterator::progress() const {
    if (mEntries.empty())
        return 1.0f;
    return static_cast<float>(mEntries.size() - mCurrent) / static_cast<float>(mEntries.size());
}

void CResourcePreload::PrecacheIterator::setFetcher(Type type, Fetcher fetcher) {
    fetchers()[type] = fetcher;
}
