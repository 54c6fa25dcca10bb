/*
 * Caches cube maps created on the device, loading each from the volume of the resource directory
 * when possible and from disk otherwise. init swaps in the singleton and registers the precache
 * fetcher for cube textures. The cache holds one COM reference per entry: loadResource returns it
 * and clearResource releases it. Each load logs its estimated size and adds it to the
 * loaded-textures statistic.
 */
#include "engine/resource/CubeTextureBundle.h"

#include "engine/BaseError.h"
#include "engine/com_ptr.h"
#include "engine/console/Console.h"
#include "engine/resource/BundleInstance.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePath.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureMemory.h"
#include "engine/stats/Statistics.h"

#include <d3dx9.h>

#include <cstdio>
#include <memory>

namespace {

char const kLoadedTexturesStatistic[] = "loaded_textures";

void fetchCubeTexture(CResourceId const & id) {
    CCubeTextureBundle::instance().getResourceById(id);
}

}  // namespace

// Measures level 0 and passes its format and size, with the level count, to the format-based
// overload; a failed GetLevelDesc also counts as 0 bytes.
unsigned estimateTextureMemory(IDirect3DCubeTexture9 * texture) {
    if (texture == nullptr)
        return 0;
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(0, &desc)))
        return 0;
    return estimateTextureMemory(desc.Format, desc.Width, desc.Height, texture->GetLevelCount());
}

// The volume is looked up once, here, with dir alone. Disk paths use dir + sub and volume paths
// use sub; a null volume sends every load to disk.
CCubeTextureBundle::CCubeTextureBundle(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub)
    : mDiskPrefix(dir + sub), mVolumePrefix(sub), mDevice(&device), mVolume(resource::volumeOfDirectory(dir)) {}

CCubeTextureBundle::~CCubeTextureBundle() {
    // A cache replaced by a later init must not keep its device alive.
    clear();
}

void CCubeTextureBundle::init(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub) {
    std::unique_ptr<CCubeTextureBundle> fresh(new CCubeTextureBundle(device, dir, sub));
    resource::replaceInstance(CSingleton<CCubeTextureBundle>::mSingleInstance, std::move(fresh));
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_CUBE_TEXTURE, &fetchCubeTexture);
}

CCubeTextureBundle & CCubeTextureBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CCubeTextureBundle>::mSingleInstance, "CCubeTextureBundle");
}

IDirect3DCubeTexture9 * CCubeTextureBundle::loadResource(CResourceId const & id) {
    CResourcePreload::instance().loading(CResourcePreload::TYPE_CUBE_TEXTURE, id.getId());

    com_ptr<IDirect3DCubeTexture9> texture;
    // Starts as a failure so that the disk branch below runs when there is no volume or no such
    // file in it. A volume file that D3DX cannot decode also falls back to disk.
    HRESULT hr = E_FAIL;
    if (auto bytes = resource::readFromVolume(mVolume, mVolumePrefix + id.getId()))
        hr = D3DXCreateCubeTextureFromFileInMemory(mDevice, bytes->data(), static_cast<UINT>(bytes->size()),
                                                   texture.put());
    if (FAILED(hr)) {
        std::string const path = resource::diskPath(mDiskPrefix, id.getId());
        hr = D3DXCreateCubeTextureFromFileA(mDevice, path.c_str(), texture.put());
        if (FAILED(hr))
            THROW_DX_ERROR(hr, "failed to load cube texture '" + path + "'");
    }

    unsigned const estimate = estimateTextureMemory(texture.get());
    char size[32];
    // Kilobytes with two decimals: an estimate of 6144 bytes prints as 6.00.
    std::snprintf(size, sizeof size, "%0.2f", estimate / 1024.0);
    con::getChannel("resource") << "cube texture loaded '" << id.getId() << "'"
                                << " tex. mem: " << mDevice->GetAvailableTextureMem()
                                << " estimated size: " << size << " kb" << con::endl;
    debug::processCounted(kLoadedTexturesStatistic, estimate);
    debug::CStatistics::createInstance()->flush(2);

    return texture.detach();  // the cache's reference
}

void CCubeTextureBundle::clearResource(IDirect3DCubeTexture9 * texture, CResourceId const &) {
    texture->Release();
}
