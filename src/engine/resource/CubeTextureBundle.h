#pragma once
// The cache of cube maps, read from the volume of their directory or from
// disk. There is no default cube map: a missing one is an EDXError.
//
// Process-wide: made by the static init, on the game's main thread (after
// CVFSBundle::init), which owns it; a later init replaces and destroys it,
// and it is not destroyed at exit. Main thread only: the device it loads
// into is not shared with other threads. Tests reset it by deleting
// CSingleton<CCubeTextureBundle>::mSingleInstance and setting it to null, or by init.
#include "engine/resource/BundleVolume.h"
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <d3d9.h>

#include <string>

class CCubeTextureBundle : public CStorageResourceBundle<IDirect3DCubeTexture9 *> {
public:
    // Releases every cube map.
    ~CCubeTextureBundle() override;

    // Creates the cache for the cube maps under dir + sub (on disk) and sub
    // (in the volume of dir, when there is one) and makes it the process-wide
    // instance, destroying an earlier one. CVFSBundle::init must have run.
    static void init(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub);
    // The process-wide instance; EBaseError when init has not run.
    static CCubeTextureBundle & instance();

protected:
    IDirect3DCubeTexture9 * loadResource(CResourceId const & id) override;
    void onResourceAccess(IDirect3DCubeTexture9 *) override {}
    void clearResource(IDirect3DCubeTexture9 * texture, CResourceId const & id) override;

private:
    CCubeTextureBundle(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub);

    std::string mDiskPrefix;
    std::string mVolumePrefix;
    IDirect3DDevice9 * mDevice;
    resource::BundleVolume * mVolume;
};

// The estimated bytes of a cube map's surfaces, counted like a texture's
// (the levels of one face). A null cube map counts as 0 bytes.
unsigned estimateTextureMemory(IDirect3DCubeTexture9 * texture);
