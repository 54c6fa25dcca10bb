// Reads arbitrary bytes as a preload list and walks it; writes the entries
// back and reads them again; caches every id and finds it under other case.
// Errors are fine; crashes, hangs and out-of-bounds reads are not.
#include "engine/BaseError.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/StorageResourceBundle.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// A bundle whose loader returns the address of one static string for every id, so any id can be
// cached without a real resource; the access hook does nothing.
class IdCache : public CStorageResourceBundle<std::string const *> {
protected:
    std::string const * loadResource(CResourceId const &) override { return &kLoaded; }
    void onResourceAccess(std::string const *) override {}
    static std::string const kLoaded;
};
std::string const IdCache::kLoaded = "loaded";

// Only ASCII 'a' to 'z' are shifted, by 32 (for example 'a', 97, becomes 'A', 65); every other
// byte, non-ASCII ones included, stays as it is.
std::string upper(std::string s) {
    for (char & c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<char const *>(data), size));
    CResourcePreload::PrecacheIterator it(in);
    // A fetch that throws is caught and step still runs, so one bad entry does not stop the walk.
    while (!it.done()) {
        try {
            it.fetch();
        } catch (EBaseError const &) {
        }
        it.step();
    }
    // This fetch, made after the walk is done, sits outside the try, so it must not throw there;
    // after it, progress must be exactly 1.
    it.fetch();
    if (it.progress() != 1.0f) std::abort();

    CResourcePreload recorder(true);
    for (CResourcePreload::Entry const & e : it.getEntries())
        if (e.id.empty() || e.id.back() != '\r') recorder.loading(e.type, e.id);
    std::ostringstream out;
    recorder.write(out);
    std::istringstream back(out.str());
    std::vector<CResourcePreload::Entry> const again = CResourcePreload::read(back);
    if (again.size() != recorder.getEntries().size()) std::abort();
    for (std::size_t i = 0; i < again.size(); ++i)
        if (again[i].id != recorder.getEntries()[i].id || again[i].type != recorder.getEntries()[i].type) std::abort();

    IdCache cache;
    // Every id is cached first, so each must then be found under its upper-case spelling.
    for (CResourcePreload::Entry const & e : it.getEntries())
        cache.getResourceById(CResourceId(e.id));
    for (CResourcePreload::Entry const & e : it.getEntries())
        if (!cache.findResource(CResourceId(upper(e.id)))) std::abort();
    cache.clear();
    return 0;
}
