#pragma once
// The cache of 2D textures, read from the volume of their directory or from
// disk. A missing texture is answered with "default_texture.dds", which is
// then cached under the missing name as well.
//
// Process-wide: made by the static init, on the game's main thread (after
// CVFSBundle::init), which owns it; a later init replaces and destroys it,
// and it is not destroyed at exit. Main thread only: the device it loads
// into is not shared with other threads. Tests reset it by deleting
// CSingleton<CTextureBundle>::mSingleInstance and setting it to null, or by init.
#include "engine/com_ptr.h"
#include "engine/resource/BundleVolume.h"
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <d3d9.h>

#include <string>
#include <unordered_set>

class CTextureBundle : public CStorageResourceBundle<IDirect3DTexture9 *> {
public:
    // Releases every texture.
    ~CTextureBundle() override;

    // Creates the cache for the textures under dir + sub (on disk) and sub
    // (in the volume of dir, when there is one) and makes it the process-wide
    // instance, destroying an earlier one. The loaded-texture byte count
    // starts again at 0. CVFSBundle::init must have run.
    static void init(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub);
    // The process-wide instance; EBaseError when init has not run.
    static CTextureBundle & instance();

    IDirect3DDevice9 * getDevice() const { return mDevice; }

    // Estimated bytes of the textures loaded and not yet released, over the
    // whole process.
    static int getLoadedTextureMemory() { return mLoadedTextureMemory; }

protected:
    IDirect3DTexture9 * loadResource(CResourceId const & id) override;
    void onResourceAccess(IDirect3DTexture9 *) override {}
    void clearResource(IDirect3DTexture9 * texture, CResourceId const & id) override;

private:
    CTextureBundle(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub);

    // The texture of the id, created from the volume or the disk file.
    com_ptr<IDirect3DTexture9> createTexture(std::string const & id, std::string const & path);

    std::string mDiskPrefix;
    std::string mVolumePrefix;
    IDirect3DDevice9 * mDevice;
    resource::BundleVolume * mVolume;
    // Names holding a reference to "default_texture.dds" in place of their
    // own texture: their release does not count against the loaded bytes.
    std::unordered_set<std::string, resource_names::Hash, resource_names::Equal> mSubstituted;

    static int mLoadedTextureMemory;
};

// The texture of that name from the process-wide cache.
IDirect3DTexture9 * getTexture(std::string const & name);
