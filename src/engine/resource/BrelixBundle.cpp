/*
 * Caches animation character sets read from files named prefix plus id; the storage-bundle base it
 * derives from drives loadResource and clearResource. init builds a fresh cache and swaps it into
 * the singleton slot, destroying the old one. It also registers a fetcher so that precaching
 * animation sets goes through instance() and getResourceById.
 */
#include "engine/resource/BrelixBundle.h"

#include "brelix/anim_data.h"
#include "brelix/anim_reader.h"
#include "brelix/magic_file.h"
#include "engine/console/Console.h"
#include "engine/resource/BundleInstance.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePreload.h"

#include <memory>

namespace {

void fetchAnimationSet(CResourceId const & id) {
    CBrelixBundle::instance().getResourceById(id);
}

}  // namespace

CBrelixBundle::~CBrelixBundle() {
    clear();
}

void CBrelixBundle::init(std::string const & prefix) {
    std::unique_ptr<CBrelixBundle> fresh(new CBrelixBundle(prefix));
    resource::replaceInstance(CSingleton<CBrelixBundle>::mSingleInstance, std::move(fresh));
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_ANIMATION_SET, &fetchAnimationSet);
}

CBrelixBundle & CBrelixBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CBrelixBundle>::mSingleInstance, "CBrelixBundle");
}

// Reports the load to the preload list, then reads the whole set. The unique_ptr deletes a
// half-read set if read_set throws; release hands the cache an ownership that clearResource ends
// with delete.
brelix::anim_character_set * CBrelixBundle::loadResource(CResourceId const & id) {
    CResourcePreload::instance().loading(CResourcePreload::TYPE_ANIMATION_SET, id.getId());
    brelix::anim_reader reader(brelix::open_input_file(mPrefix + id.getId()));
    reader.verbose = false;
    std::unique_ptr<brelix::anim_character_set> set(new brelix::anim_character_set);
    reader.read_set(*set);
    con::getChannel("resource") << "anim '" << id.getId() << "' loaded" << con::endl;
    return set.release();
}

void CBrelixBundle::clearResource(brelix::anim_character_set * set, CResourceId const &) {
    delete set;
}
