#pragma once
// The cache of compiled effects, read from disk. Every effect shares the
// cache's effect pool and is compiled with macros describing the card's
// pixel shaders ("PS_2_X", "NV3X", "ATI"). An effect that fails is answered
// with "error.fx", which is then cached under the failed name as well.
//
// Process-wide: made by the static init, on the game's main thread (after
// CVFSBundle::init), which owns it; a later init replaces and destroys it,
// and it is not destroyed at exit. Main thread only: the device it loads
// into is not shared with other threads. Tests reset it by deleting
// CSingleton<CEffectBundle>::mSingleInstance and setting it to null, or by init.
#include "engine/com_ptr.h"
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <map>
#include <string>

class CEffectBundle : public CStorageResourceBundle<ID3DXEffect *> {
public:
    // Releases every effect, then the pool.
    ~CEffectBundle() override;

    // Creates the cache for the effects under prefix and makes it the
    // process-wide instance, destroying an earlier one. A pool that cannot
    // be created is an EDXError, and no cache is stored then.
    static void init(IDirect3DDevice9 & device, std::string const & prefix);
    // The process-wide instance; EBaseError when init has not run.
    static CEffectBundle & instance();

    // Macro name to definition; empty for a device without pixel shaders.
    std::map<std::string, std::string> const & getMacros() const { return mMacros; }
    // 0, or D3DXSHADER_PARTIALPRECISION on cards that prefer it.
    DWORD getCompileFlags() const { return mFlags; }

protected:
    ID3DXEffect * loadResource(CResourceId const & id) override;
    void onResourceAccess(ID3DXEffect *) override {}
    void clearResource(ID3DXEffect * effect, CResourceId const & id) override;

private:
    CEffectBundle(IDirect3DDevice9 & device, std::string const & prefix);

    // The compiled effect with its first valid technique made current.
    ID3DXEffect * compile(std::string const & id);
    ID3DXEffect * substitute();

    std::string mPrefix;
    IDirect3DDevice9 * mDevice;
    DWORD mFlags;
    com_ptr<ID3DXEffectPool> mPool;
    std::map<std::string, std::string> mMacros;
};

// The effect of that name from the process-wide cache.
ID3DXEffect * getEffect(std::string const & name);
