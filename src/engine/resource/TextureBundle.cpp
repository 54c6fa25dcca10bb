/*
 * Loads 2D textures for the cache, first from the volume of the cache's directory and then from
 * disk, and keeps an estimated byte count of what is loaded. A failed load of any other name falls
 * back to "default_texture.dds", fetched through the same cache and stored again under the missing
 * name with a reference of its own. mSubstituted remembers those names so that their release does
 * not subtract the default's bytes a second time. init replaces the process-wide instance, resets
 * the count and registers the texture fetcher for preloading.
 */
#include "engine/resource/TextureBundle.h"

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
#include <dxerr9.h>

#include <cstdio>
#include <memory>

namespace {

char const kDefaultTexture[] = "default_texture.dds";
char const kLoadedTexturesStatistic[] = "loaded_textures";

// Preloading calls this for each 'T' entry; loading goes through the cache, so the texture stays
// cached afterwards.
void fetchTexture(CResourceId const & id) {
    CTextureBundle::instance().getResourceById(id);
}

bool isMissingFile(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

std::string kilobytes(unsigned bytes) {
    char text[32];
    // Bytes as kilobytes with two decimals: 3072 gives "3.00".
    std::snprintf(text, sizeof text, "%0.2f", bytes / 1024.0);
    return text;
}

}  // namespace

// Shared by every instance, and reset by init.
int CTextureBundle::mLoadedTextureMemory = 0;

CTextureBundle::CTextureBundle(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub)
    : mDiskPrefix(dir + sub), mVolumePrefix(sub), mDevice(&device), mVolume(resource::volumeOfDirectory(dir)) {}

CTextureBundle::~CTextureBundle() {
    // Called here rather than left to the base, so that this class's clearResource still runs and
    // releases each entry's reference.
    clear();
    con::getChannel("resource") << "texture bundle destroyed" << con::endl;
}

void CTextureBundle::init(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub) {
    std::unique_ptr<CTextureBundle> fresh(new CTextureBundle(device, dir, sub));
    // The earlier cache's destructor runs inside the replacement and subtracts its textures, so
    // the count is zeroed only afterwards.
    resource::replaceInstance(CSingleton<CTextureBundle>::mSingleInstance, std::move(fresh));
    // After the earlier cache has released its textures.
    mLoadedTextureMemory = 0;
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_TEXTURE, &fetchTexture);
}

CTextureBundle & CTextureBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CTextureBundle>::mSingleInstance, "CTextureBundle");
}

com_ptr<IDirect3DTexture9> CTextureBundle::createTexture(std::string const & id, std::string const & path) {
    com_ptr<IDirect3DTexture9> texture;
    HRESULT hr = E_FAIL;
    bool inVolume = false;
    // The volume is tried first under sub + id; when it has no copy hr stays E_FAIL and the disk
    // file is read.
    if (auto bytes = resource::readFromVolume(mVolume, mVolumePrefix + id)) {
        inVolume = true;
        // The full mip chain, in the managed pool, in the format the file holds.
        hr = D3DXCreateTextureFromFileInMemoryEx(mDevice, bytes->data(), static_cast<UINT>(bytes->size()),
                                                 D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                 texture.put());
    }
    if (FAILED(hr)) {
        HRESULT const fromVolume = hr;
        hr = D3DXCreateTextureFromFileExA(mDevice, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                          nullptr, texture.put());
        // A copy in the volume that failed to decode is the better reason
        // than the disk copy that is not there.
        if (FAILED(hr) && inVolume && isMissingFile(hr)) hr = fromVolume;
        if (FAILED(hr))
            THROW_DX_ERROR(hr, "failed to load texture `" + path + "'");
    }
    return texture;
}

IDirect3DTexture9 * CTextureBundle::loadResource(CResourceId const & id) {
    CResourcePreload::instance().loading(CResourcePreload::TYPE_TEXTURE, id.getId());
    std::string const path = resource::diskPath(mDiskPrefix, id.getId());
    std::string reason;
    try {
        com_ptr<IDirect3DTexture9> texture = createTexture(id.getId(), path);

        // Estimated from the created texture's format, size and level count.
        unsigned const estimate = estimateTextureMemory(texture.get());
        con::getChannel("resource") << "texture loaded '" << path << "'"
                                    << " tex. mem: " << mDevice->GetAvailableTextureMem()
                                    << " estimated size: " << kilobytes(estimate) << " kb" << con::endl;
        mLoadedTextureMemory += static_cast<int>(estimate);
        con::getChannel("debug") << "texture memory loaded: " << mLoadedTextureMemory << con::endl;
        debug::processCounted(kLoadedTexturesStatistic, estimate);
        debug::CStatistics::createInstance()->flush(2);

        // The creation reference passes to the table entry, and clearResource releases it.
        return texture.detach();  // the cache's reference
    } catch (EDXError const & e) {
        // The default itself has nothing to fall back on, so its error reaches the caller of
        // getResourceById.
        if (id.getId() == kDefaultTexture)
            throw;
        // A file that is there but does not decode says why beside the warning.
        HRESULT const hr = static_cast<HRESULT>(e.getDXResult());
        // A missing file logs only the "not found" warning below, with no reason.
        if (!isMissingFile(hr))
            reason = std::string(DXGetErrorString9A(hr)) + ": " + DXGetErrorDescription9A(hr);
    } catch (vfs::EVFSError const & e) {
        if (id.getId() == kDefaultTexture)
            throw;
        reason = e.what();
    }
    con::getChannel("warning") << "Texture `" << path << "' not found" << con::endl;
    if (!reason.empty())
        con::getChannel("warning") << "Texture `" << path << "' could not be read: " << reason << con::endl;
    // Re-enters this cache: the default is loaded on its first miss and shared afterwards, with
    // its own entry holding one reference.
    IDirect3DTexture9 * const fallback = getResourceById(CResourceId(kDefaultTexture));
    mSubstituted.insert(id.getId());
    fallback->AddRef();  // the reference of the entry under the missing name
    return fallback;
}

void CTextureBundle::clearResource(IDirect3DTexture9 * texture, CResourceId const & id) {
    // Only what a load added is taken off again: a substituted entry shares
    // the default's texture, which the default's own entry accounts for.
    if (mSubstituted.erase(id.getId()) == 0)
        mLoadedTextureMemory -= static_cast<int>(estimateTextureMemory(texture));
    // Each entry owns exactly one reference, the creation one or a substitute's AddRef, so one
    // Release per entry balances them.
    texture->Release();
}

IDirect3DTexture9 * getTexture(std::string const & name) {
    // Loads on first use; a name with no readable texture yields the default texture.
    return CTextureBundle::instance().getResourceById(CResourceId(name));
}
