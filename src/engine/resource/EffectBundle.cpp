/*
 * Caches compiled effects from files under a prefix. The constructor fixes, once per device, the
 * shader-profile macros and compile flags, and it creates the pool all effects share. compile
 * builds each effect with these and selects its first valid technique. loadResource wraps compile:
 * a failed effect is logged and replaced by the error effect through substitute, unless the
 * failing effect is the error effect itself or memory ran out. init swaps in the singleton and
 * registers the precache fetcher for effects.
 */
#include "engine/resource/EffectBundle.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/resource/BundleInstance.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePath.h"
#include "engine/resource/ResourcePreload.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

char const kErrorEffect[] = "error.fx";

void fetchEffect(CResourceId const & id) {
    CEffectBundle::instance().getResourceById(id);
}

struct ProfileMacros {
    char const * profile;
    char const * ps2x;
    char const * nv3x;
    char const * ati;
    DWORD flags;
};

// Cards of the "ps_2_a" kind run faster at partial precision; "ps_1_4"
// cards get the ATI paths of the shaders.
ProfileMacros const kProfiles[] = {
    {"ps_3_0", "ps_2_0", "0", "0", 0},
    {"ps_2_a", "ps_2_a", "1", "0", D3DXSHADER_PARTIALPRECISION},
    {"ps_2_b", "ps_2_b", "0", "1", 0},
    {"ps_1_4", "ps_2_0", "0", "1", 0},
};
ProfileMacros const kOtherProfile = {nullptr, "ps_2_0", "0", "0", 0};

}  // namespace

CEffectBundle::CEffectBundle(IDirect3DDevice9 & device, std::string const & prefix)
    : mPrefix(prefix), mDevice(&device), mFlags(0) {
    // A device with no pixel-shader profile leaves the macros empty and the flags 0, and an
    // unknown profile takes kOtherProfile. For example, "ps_2_a" gives NV3X "1", ATI "0", PS_2_X
    // "ps_2_a" and partial precision.
    if (char const * profile = D3DXGetPixelShaderProfile(mDevice)) {
        ProfileMacros const * chosen = &kOtherProfile;
        for (ProfileMacros const & candidate : kProfiles)
            if (std::strcmp(candidate.profile, profile) == 0)
                chosen = &candidate;
        mMacros["NV3X"] = chosen->nv3x;
        mMacros["ATI"] = chosen->ati;
        mMacros["PS_2_X"] = chosen->ps2x;
        mFlags = chosen->flags;
    }
    ID3DXEffectPool * pool = nullptr;
    HRESULT const hr = D3DXCreateEffectPool(&pool);
    // Throwing here aborts construction, so init never reaches replaceInstance and an earlier
    // cache stays in place.
    if (FAILED(hr))
        THROW_DX_ERROR(hr, "failed to create global effect pool");
    mPool = com_ptr<ID3DXEffectPool>(pool);
}

CEffectBundle::~CEffectBundle() {
    // Effects are released before the pool they were created with.
    clear();
    mPool = com_ptr<ID3DXEffectPool>();
    con::getChannel("resource") << "effect bundle destroyed" << con::endl;
}

void CEffectBundle::init(IDirect3DDevice9 & device, std::string const & prefix) {
    std::unique_ptr<CEffectBundle> fresh(new CEffectBundle(device, prefix));
    resource::replaceInstance(CSingleton<CEffectBundle>::mSingleInstance, std::move(fresh));
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_EFFECT, &fetchEffect);
}

CEffectBundle & CEffectBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CEffectBundle>::mSingleInstance, "CEffectBundle");
}

ID3DXEffect * CEffectBundle::compile(std::string const & id) {
    std::string const path = resource::diskPath(mPrefix, id);
    con::getChannel("resource") << "Loading effect `" << path << "'" << con::endl;

    std::vector<D3DXMACRO> macros;
    for (auto const & macro : mMacros)
        macros.push_back(D3DXMACRO{macro.first.c_str(), macro.second.c_str()});
    // D3DX reads the macro array up to this null pair. The name and definition pointers stay valid
    // because mMacros is not changed during the call.
    macros.push_back(D3DXMACRO{nullptr, nullptr});

    com_ptr<ID3DXEffect> effect;
    com_ptr<ID3DXBuffer> errors;
    HRESULT hr = D3DXCreateEffectFromFileA(mDevice, path.c_str(), macros.data(), nullptr, mFlags, mPool.get(),
                                           effect.put(), errors.put());
    if (FAILED(hr)) {
        // A size of 1 or less holds at most the terminator. strnlen bounds the text by the buffer
        // size in case it is not terminated.
        if (errors && errors->GetBufferSize() > 1) {
            char const * text = static_cast<char const *>(errors->GetBufferPointer());
            con::getChannel("error") << std::string(text, strnlen(text, errors->GetBufferSize())) << con::endl;
        }
        THROW_DX_ERROR(hr, "failed to compile effect '" + path + "'");
    }

    D3DXHANDLE technique = nullptr;
    hr = effect->FindNextValidTechnique(nullptr, &technique);
    if (FAILED(hr)) {
        std::string const message = "no valid techniques found for '" + id + "'";
        con::getChannel("error") << message << con::endl;
        THROW_DX_ERROR(hr, message);
    }
    effect->SetTechnique(technique);
    return effect.detach();  // the cache's reference
}

ID3DXEffect * CEffectBundle::substitute() {
    ID3DXEffect * const fallback = getResourceById(CResourceId(kErrorEffect));
    // The cache will hold error.fx under both names and clearResource releases each entry once, so
    // each entry needs its own reference. If error.fx is not cached yet, getResourceById loads it
    // first through loadResource.
    fallback->AddRef();  // the reference of the entry under the failed name
    return fallback;
}

ID3DXEffect * CEffectBundle::loadResource(CResourceId const & id) {
    CResourcePreload::instance().loading(CResourcePreload::TYPE_EFFECT, id.getId());
    try {
        return compile(id.getId());
    } catch (EDXError const & e) {
        con::getChannel("error") << e.what() << con::endl;
        // Rethrowing when error.fx itself fails stops substitute from asking for it again in an
        // endless loop.
        if (id.getId() == kErrorEffect)
            throw;
    } catch (std::bad_alloc const &) {
        // Out of memory is no broken effect: substituting would hide it.
        throw;
    } catch (...) {
        con::getChannel("error") << "unknown exception, probably dx9beta3 bug (Track ID: 397487876)" << con::endl;
        if (id.getId() == kErrorEffect)
            throw;
    }
    return substitute();
}

void CEffectBundle::clearResource(ID3DXEffect * effect, CResourceId const &) {
    effect->Release();
}

ID3DXEffect * getEffect(std::string const & name) {
    return CEffectBundle::instance().getResourceById(CResourceId(name));
}
