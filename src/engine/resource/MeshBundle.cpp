/*
 * Loads X-file meshes into a process-wide cache. Each id is read from the directory's volume when
 * there is one, otherwise from its disk path, and is then optimised for the vertex cache. init
 * builds the cache, installs it as the singleton and registers fetchMesh so a preload list can
 * request meshes. A mesh that fails to load is answered with the error mesh, and the failed name
 * holds its own reference to it.
 */
#include "engine/resource/MeshBundle.h"

#include "engine/BaseError.h"
#include "engine/com_ptr.h"
#include "engine/console/Console.h"
#include "engine/resource/BundleInstance.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePath.h"
#include "engine/resource/ResourcePreload.h"

#include <memory>

namespace {

char const kErrorMesh[] = "error.x";

// Requests the mesh only to fill the cache; the returned pointer is dropped.
void fetchMesh(CResourceId const & id) {
    CMeshBundle::instance().getResourceById(id);
}

}  // namespace

CMeshBundle::CMeshBundle(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub)
    : mDevice(&device), mVolume(resource::volumeOfDirectory(dir)) {
    // Without a volume, the disk files are found under dir + sub.
    mPrefix = mVolume ? sub : dir + sub;
}

CMeshBundle::~CMeshBundle() {
    clear();
    con::getChannel("resource") << "mesh bundle destroyed" << con::endl;
}

void CMeshBundle::init(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub) {
    std::unique_ptr<CMeshBundle> fresh(new CMeshBundle(device, dir, sub));
    resource::replaceInstance(CSingleton<CMeshBundle>::mSingleInstance, std::move(fresh));
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_MESH, &fetchMesh);
}

CMeshBundle & CMeshBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CMeshBundle>::mSingleInstance, "CMeshBundle");
}

ID3DXMesh * CMeshBundle::loadMesh(std::string const & id) {
    std::string const path = resource::diskPath(mPrefix, id);
    con::getChannel("resource") << "Loading mesh `" << path << "'" << con::endl;

    // What a load hands back besides the mesh is owned here and not kept.
    com_ptr<ID3DXBuffer> adjacency, materials, effectInstances;
    com_ptr<ID3DXMesh> mesh;
    DWORD materialCount = 0;
    HRESULT hr = E_FAIL;
    // hr stays E_FAIL when the volume yields no bytes, which sends the load to the disk file
    // below; a failed load from memory does the same.
    if (auto bytes = resource::readFromVolume(mVolume, mPrefix + id))
        hr = D3DXLoadMeshFromXInMemory(bytes->data(), static_cast<DWORD>(bytes->size()), D3DXMESH_MANAGED, mDevice,
                                       adjacency.put(), materials.put(), effectInstances.put(), &materialCount,
                                       mesh.put());
    if (FAILED(hr)) {
        hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, mDevice, adjacency.put(), materials.put(),
                                effectInstances.put(), &materialCount, mesh.put());
        if (FAILED(hr))
            THROW_DX_ERROR(hr, "failed to load mesh '" + path + "'");
    }

    // Without an adjacency buffer, the optimisation runs with no face adjacency.
    DWORD const * const faceAdjacency =
        adjacency ? static_cast<DWORD const *>(adjacency->GetBufferPointer()) : nullptr;
    hr = mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, faceAdjacency, nullptr, nullptr, nullptr);
    if (FAILED(hr))
        THROW_DX_ERROR(hr, "failed to optimize mesh '" + path + "'");

    return mesh.detach();  // the cache's reference
}

ID3DXMesh * CMeshBundle::loadResource(CResourceId const & id) {
    CResourcePreload::instance().loading(CResourcePreload::TYPE_MESH, id.getId());
    // Only EDXError is caught here; any other error reaches the caller.
    try {
        return loadMesh(id.getId());
    } catch (EDXError const & e) {
        con::getChannel("warning") << e.what() << con::endl;
        // A failure of the error mesh itself is rethrown, since asking the cache for it again
        // would load it again without end.
        if (id.getId() == kErrorMesh)
            throw;
    }
    // Loaded on its first use, otherwise taken from the cache.
    ID3DXMesh * const fallback = getResourceById(CResourceId(kErrorMesh));
    fallback->AddRef();  // the reference of the entry under the failed name
    return fallback;
}

// Each entry, including each name that shares the error mesh, gives back one reference.
void CMeshBundle::clearResource(ID3DXMesh * mesh, CResourceId const &) {
    mesh->Release();
}
