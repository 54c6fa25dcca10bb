/*
 * Caches opened VFS volumes by the name of their ".vfs" file, opening each with the key given to
 * init. The volumes are owned by a function-local list that outlives every cache, so the cache
 * holds only pointers and neither clearing nor replacing it closes a volume. init replaces the
 * process-wide instance and registers the volume fetcher for preloading.
 */
#include "engine/resource/VFSBundle.h"

#include <memory>
#include <vector>

#include "engine/resource/BundleInstance.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePreload.h"

namespace {

void fetchVolume(CResourceId const & id) {
    // Preloading calls this for each '!' entry, opening the volume through the cache.
    CVFSBundle::instance().getResourceById(id);
}

// Volumes live to the end of the process: other caches keep plain pointers
// to them, so neither clearing the cache nor a new cache closes one.
std::vector<std::unique_ptr<CVFSBundle::Volume>> & openVolumes() {
    // Built on first use and destroyed at exit, after every cache entry pointing into it.
    static std::vector<std::unique_ptr<CVFSBundle::Volume>> volumes;
    return volumes;
}

} // namespace

CVFSBundle::CVFSBundle(std::string key) : mKey(std::move(key)) {}

CVFSBundle::~CVFSBundle() = default;

void CVFSBundle::init(std::string key) {
    resource::replaceInstance(CSingleton<CVFSBundle>::mSingleInstance,
                              std::unique_ptr<CVFSBundle>(new CVFSBundle(std::move(key))));
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_VOLUME, &fetchVolume);
}

CVFSBundle & CVFSBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CVFSBundle>::mSingleInstance, "CVFSBundle");
}

CVFSBundle::Volume * CVFSBundle::getResourceByDir(std::string dir) {
    // An empty directory has no volume; null is returned without a lookup.
    if (dir.empty())
        return nullptr;
    // "data/" and "data" both give "data.vfs"; only one trailing slash is dropped.
    if (dir.back() == '/')
        dir.pop_back();
    return getResourceById(CResourceId(dir + ".vfs"));
}

CVFSBundle::Volume * CVFSBundle::loadResource(CResourceId const & id) {
    // With VFS use off, every volume load throws as a missing file, before anything is recorded.
    if (!mUseVFS)
        THROW_VFS_FILE_NOT_FOUND("VFS file usage is disabled!");
    CResourcePreload::instance().loading(CResourcePreload::TYPE_VOLUME, id.getId());
    auto volume = vfs::openVolume(id.getId(), mKey);
    // The list only grows: a volume opened again after its entry was rejected gets a new element.
    openVolumes().push_back(std::move(volume));
    return openVolumes().back().get();
}
