/*
 * Records a kind and an id for each resource load while recording is on, and writes and reads such
 * lists as lines of a kind letter, a separator and the id. loading appends, sort groups by kind
 * and write prints the entries; read parses a list without needing a recorder. The process-wide
 * recorder sits in Singleton's pointer: init replaces it and instance throws before the first
 * init.
 */
#include "engine/resource/ResourcePreload.h"

#include "engine/BaseError.h"

#include <algorithm>
#include <istream>
#include <ostream>

CResourcePreload::CResourcePreload(bool recording) : mRecording(recording) {}

void CResourcePreload::loading(Type type, std::string const & id) {
    // A recorder made with false ignores every call, so each loader can call this unconditionally.
    if (!mRecording || id.empty())
        return;
    mEntries.push_back(Entry{type, id});
}

void CResourcePreload::sort() {
    // Only the letter codes are compared, and std::sort does not keep the order of equal kinds, so
    // two 'T' entries may swap.
    std::sort(mEntries.begin(), mEntries.end(),
              [](Entry const & a, Entry const & b) { return a.type < b.type; });
}

void CResourcePreload::write(std::ostream & out) const {
    for (Entry const & entry : mEntries)
        out << static_cast<char>(entry.type) << ' ' << entry.id << '\n';
}

void CResourcePreload::init(bool recording) {
    Singleton<CResourcePreload>::mInstance.reset(new CResourcePreload(recording));
}

CResourcePreload & CResourcePreload::instance() {
    if (!Singleton<CResourcePreload>::mInstance)
        THROW_BASE_ERROR("preload recorder used before its init");
    return *Singleton<CResourcePreload>::mInstance;
}

std::vector<CResourcePreload::Entry> CResourcePreload::read(std::istream & in) {
    std::vector<Entry> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // The second character separates letter and id, whatever it is.
        Type const type = static_cast<Type>(static_cast<signed char>(line[0]));
        // "T" alone gives an empty id; "T grass.dds" gives "grass.dds".
        entries.push_back(Entry{type, line.size() > 2 ? line.substr(2) : std::string()});
    }
    return entries;
}
