#pragma once
// The cache of static meshes from X files, read from the volume of their
// directory or from disk, optimised for the vertex cache. A mesh that fails
// is answered with "error.x", which is then cached under the failed name as
// well.
//
// Process-wide: made by the static init, on the game's main thread (after
// CVFSBundle::init), which owns it; a later init replaces and destroys it,
// and it is not destroyed at exit. Main thread only: the device it loads
// into is not shared with other threads. Tests reset it by deleting
// CSingleton<CMeshBundle>::mSingleInstance and setting it to null, or by init.
#include "engine/resource/BundleVolume.h"
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <string>

class CMeshBundle : public CStorageResourceBundle<ID3DXMesh *> {
public:
    // Releases every mesh.
    ~CMeshBundle() override;

    // Creates the cache for the meshes of dir + sub and makes it the
    // process-wide instance, destroying an earlier one. When dir has a volume
    // the prefix is sub alone, for the volume and the disk alike (the disk
    // files then lie under sub relative to the working directory).
    // CVFSBundle::init must have run.
    static void init(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub);
    // The process-wide instance; EBaseError when init has not run.
    static CMeshBundle & instance();

protected:
    ID3DXMesh * loadResource(CResourceId const & id) override;
    void onResourceAccess(ID3DXMesh *) override {}
    void clearResource(ID3DXMesh * mesh, CResourceId const & id) override;

private:
    CMeshBundle(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub);

    // The optimised mesh of the id, from the volume or the disk file.
    ID3DXMesh * loadMesh(std::string const & id);

    std::string mPrefix;
    IDirect3DDevice9 * mDevice;
    resource::BundleVolume * mVolume;
};
