#pragma once
// The cache of the volumes themselves: one volume per resource directory,
// cached under its file name (directory + ".vfs"). Every other user of
// volumes asks it, so CVFSBundle::init runs before them all.
//
// Process-wide: made by init on the game's main thread, which owns it; a
// later init replaces and destroys it, and it is not destroyed at exit. Main
// thread only. Tests reset it by deleting CSingleton<CVFSBundle>::mSingleInstance
// and setting it to null (or save and restore the pointer), or by init.
#include <string>

#include "engine/resource/StorageResourceBundle.h"
#include "engine/resource/vfs/Volume.h"
#include "utils/CSingleton.h"

class CVFSBundle : public CStorageResourceBundle<vfs::CVolume<vfs::CBlowIFStream, vfs::CCompressedFile> *> {
public:
    typedef vfs::CVolume<vfs::CBlowIFStream, vfs::CCompressedFile> Volume;

    ~CVFSBundle() override;

    // Creates the cache with the key string of every volume (empty: volumes
    // are not enciphered) and makes it the process-wide instance; an earlier
    // instance is destroyed. Volumes opened by it stay open.
    static void init(std::string key);
    // The process-wide instance; EBaseError when init has not run.
    static CVFSBundle & instance();

    // The volume of a directory ("textures" and "textures/" alike), or null
    // for an empty dir. A missing volume is vfs::EVFSFileNotFound.
    virtual Volume * getResourceByDir(std::string dir);

    // When false, volumes not yet opened are refused; cached ones stay available.
    void setUseVFS(bool use) { mUseVFS = use; }

protected:
    Volume * loadResource(CResourceId const & id) override;
    void onResourceAccess(Volume *) override {}

private:
    explicit CVFSBundle(std::string key);

    std::string mKey;
    bool mUseVFS = true;
};
