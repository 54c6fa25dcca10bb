/*
 * Caches level data read from files named prefix plus id. Entries are reference counted, so both a
 * failed load and clearing end with release rather than delete. init swaps in the singleton and,
 * unlike the other caches, registers no precache fetcher.
 */
#include "engine/resource/LevelBundle.h"

#include "brelix/magic_file.h"
#include "engine/console/Console.h"
#include "engine/resource/BundleInstance.h"
#include "engine/resource/LevelData.h"
#include "engine/resource/LevelDataReader.h"

#include <memory>

CLevelBundle::~CLevelBundle() {
    clear();
    con::getChannel("resource") << "level bundle destroyed" << con::endl;
}

void CLevelBundle::init(std::string const & prefix) {
    std::unique_ptr<CLevelBundle> fresh(new CLevelBundle(prefix));
    resource::replaceInstance(CSingleton<CLevelBundle>::mSingleInstance, std::move(fresh));
}

CLevelBundle & CLevelBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CLevelBundle>::mSingleInstance, "CLevelBundle");
}

data::CLevelData * CLevelBundle::loadResource(CResourceId const & id) {
    // The deleter calls release, dropping the count of 1 from construction, so a level abandoned
    // by a throwing read is freed the same way the cache frees it later.
    std::unique_ptr<data::CLevelData, void (*)(data::CLevelData *)> level(new data::CLevelData,
                                                                       [](data::CLevelData * l) { l->release(); });
    CLevelDataReader reader(brelix::open_input_file(mPrefix + id.getId()));
    reader.read(*level);
    con::getChannel("resource") << "level data loaded '" << id.getId() << "'" << con::endl;
    return level.release();
}

void CLevelBundle::clearResource(data::CLevelData * level) {
    level->release();
}
