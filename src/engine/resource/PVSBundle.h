#pragma once
// The cache of terrain visibility tables, read from disk. A table that
// cannot be read is cached empty (it answers every question "visible"), so
// a missing file is reported once.
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <d3d9.h>

#include <string>

class CTerrainPVS;

class CPVSBundle : public CStorageResourceBundle<CTerrainPVS *> {
public:
    // Releases the cache's reference of every table, then logs.
    ~CPVSBundle() override;

    // Creates the cache for the files under prefix and makes it the
    // process-wide instance, destroying an earlier one.
    static void init(IDirect3DDevice9 & device, std::string const & prefix);
    // The process-wide instance; EBaseError when init has not run.
    static CPVSBundle & instance();

protected:
    CTerrainPVS * loadResource(CResourceId const & id) override;
    void onResourceAccess(CTerrainPVS *) override {}
    void clearResource(CTerrainPVS * pvs, CResourceId const & id) override;

private:
    CPVSBundle(IDirect3DDevice9 & device, std::string const & prefix) : mPrefix(prefix), mDevice(&device) {}

    std::string mPrefix;
    [[maybe_unused]] IDirect3DDevice9 * mDevice;  // kept for the game; tables need no device
};
