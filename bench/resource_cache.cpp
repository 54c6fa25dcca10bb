// Cache hits for ids that differ from the cached names in letter case, the
// way scripts and data files spell the same resource.
#include "engine/resource/StorageResourceBundle.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

struct Resource {
    int payload = 0;
};

class ResourceCache : public CStorageResourceBundle<Resource *> {
public:
    ~ResourceCache() override { clear(); }

protected:
    Resource * loadResource(CResourceId const &) override { return new Resource; }
    void onResourceAccess(Resource *) override {}
    void clearResource(Resource * resource, CResourceId const &) override { delete resource; }
};

std::string nameOf(int i) {
    return "textures/terrain/ground_set_" + std::to_string(i % 7) + "/Grass_Detail_" + std::to_string(i) + ".dds";
}

// Every other letter upper-cased, shifted by i, so no request matches its
// entry byte for byte.
std::string mixedCase(std::string name, int i) {
    for (std::size_t c = 0; c < name.size(); ++c) {
        unsigned char const ch = static_cast<unsigned char>(name[c]);
        name[c] = static_cast<char>(((c + i) % 2) ? std::toupper(ch) : std::tolower(ch));
    }
    return name;
}

void BM_MixedCaseHits(benchmark::State & state) {
    int const count = static_cast<int>(state.range(0));
    ResourceCache cache;
    std::vector<CResourceId> requests;
    for (int i = 0; i < count; ++i) {
        cache.getResourceById(CResourceId(nameOf(i)));
        requests.emplace_back(mixedCase(nameOf(i), i));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.getResourceById(requests[next]));
        if (++next == requests.size())
            next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MixedCaseHits)->Arg(16)->Arg(1000)->Arg(20000);

void BM_HashOnly(benchmark::State & state) {
    std::string const name = mixedCase(nameOf(4711), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ResourceCache::icase_hash(name.c_str()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashOnly);

}  // namespace
