/*
 * Caches terrain visibility tables read from mPrefix + id. init installs a fresh cache as the
 * singleton and registers fetchPVS for preloading. loadResource caches a table whether or not its
 * file loaded, and clearResource drops the cache's reference.
 */
#include "engine/resource/PVSBundle.h"

#include "engine/console/Console.h"
#include "engine/resource/BundleInstance.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/terrain/TerrainPVS.h"

#include <memory>

namespace {

void fetchPVS(CResourceId const & id) {
    CPVSBundle::instance().getResourceById(id);
}

}  // namespace

CPVSBundle::~CPVSBundle() {
    clear();
    con::getChannel("resource") << "PVS bundle destroyed" << con::endl;
}

void CPVSBundle::init(IDirect3DDevice9 & device, std::string const & prefix) {
    std::unique_ptr<CPVSBundle> fresh(new CPVSBundle(device, prefix));
    resource::replaceInstance(CSingleton<CPVSBundle>::mSingleInstance, std::move(fresh));
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_PVS, &fetchPVS);
}

CPVSBundle & CPVSBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CPVSBundle>::mSingleInstance, "CPVSBundle");
}

CTerrainPVS * CPVSBundle::loadResource(CResourceId const & id) {
    CResourcePreload::instance().loading(CResourcePreload::TYPE_PVS, id.getId());
    // The deleter calls release, not delete, so a throw from load drops the table the same way the
    // cache would.
    std::unique_ptr<CTerrainPVS, void (*)(CTerrainPVS *)> pvs(new CTerrainPVS, [](CTerrainPVS * p) { p->release(); });
    if (pvs->load(CResourceId(mPrefix + id.getId())))
        con::getChannel("resource") << "PVS file '" << id.getId() << "' loaded successfully" << con::endl;
    else
        con::getChannel("resource") << "Failed to load PVS file " << mPrefix << id.getId()
                                    << ", will generate pvs data automatically..." << con::endl;
    // Cached either way: an unreadable file gives an empty table.
    return pvs.release();
}

void CPVSBundle::clearResource(CTerrainPVS * pvs, CResourceId const &) {
    pvs->release();
}
