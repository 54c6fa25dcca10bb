/*
 * Caches skinned characters and loads each one on first request by building it from its X file,
 * either through the directory's volume or directly from disk. init replaces the process-wide
 * instance and registers a preload fetcher that loads by id through it. loadResource refuses a
 * character that did not become valid, logs why, and otherwise hands the builder's reference to
 * the cache. clearResource drops that reference.
 */
#include "engine/resource/BonedCharacterBundle.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/resource/BonedCharacter.h"
#include "engine/resource/BundleInstance.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/xfile/BonedCharacterBuilder.h"

#include <dxerr9.h>

#include <cstdio>
#include <memory>

namespace {

void fetchCharacter(CResourceId const & id) {
    // Asking for the id loads the character into the cache if it is not there; the returned
    // pointer is not kept.
    CBonedCharacterBundle::instance().getResourceById(id);
}

}  // namespace

CBonedCharacterBundle::CBonedCharacterBundle(IDirect3DDevice9 & device, std::string const & dir,
                                             std::string const & sub)
    : mDevice(&device), mPaletteSize(kDefaultPaletteSize), mVolume(resource::volumeOfDirectory(dir)) {
    // For example, dir "data/" and sub "chars/" without a volume give the prefix "data/chars/", to
    // which each file name is appended.
    mPrefix = mVolume ? sub : dir + sub;
}

CBonedCharacterBundle::~CBonedCharacterBundle() {
    // Each cached character passes through clearResource and loses the cache's reference.
    clear();
}

void CBonedCharacterBundle::init(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub) {
    // The new cache is fully constructed before the old one is replaced, so a throwing constructor
    // leaves the earlier instance in place.
    std::unique_ptr<CBonedCharacterBundle> fresh(new CBonedCharacterBundle(device, dir, sub));
    resource::replaceInstance(CSingleton<CBonedCharacterBundle>::mSingleInstance, std::move(fresh));
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_SKINNED_CHARACTER, &fetchCharacter);
}

CBonedCharacterBundle & CBonedCharacterBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CBonedCharacterBundle>::mSingleInstance, "CBonedCharacterBundle");
}

CBonedCharacter * CBonedCharacterBundle::loadResource(CResourceId const & id) {
    std::string const & name = id.getId();
    con::getChannel("resource") << "Loading boned character '" << name << "' " << con::endl;
    CResourcePreload::instance().loading(CResourcePreload::TYPE_SKINNED_CHARACTER, name);

    std::unique_ptr<CBonedCharacterBuilder> builder;
    if (mVolume)
        builder.reset(new CVFSBonedCharacterBuilder(*mVolume, mPrefix + name, *mDevice));
    else
        builder.reset(new CBonedCharacterBuilder(mPrefix + name, *mDevice));
    // The builder fills the character as far as the file allows; whether that succeeded shows in
    // isValid and getOpenResult below.
    builder->build();

    // Owned from here on: a character that is refused below is deleted.
    std::unique_ptr<CBonedCharacter, void (*)(CBonedCharacter *)> character(
        builder->takeBonedCharacter(), [](CBonedCharacter * c) { c->release(); });
    if (!character)
        THROW_DX_ERROR(0, "failed to load boned character '" + name + "'");
    // An invalid character is released by the deleter when the throw leaves this scope.
    if (!character->isValid()) {
        // The build reads what it can silently: say which part was missing.
        HRESULT const opened = builder->getOpenResult();
        std::string reason = "no skinned mesh of the file reached it (meshes outside a frame or without skin information are skipped)";
        // A failed open is described by its HRESULT; otherwise the file opened but yielded no
        // skinned mesh.
        if (FAILED(opened)) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(opened));
            reason = std::string("the file cannot be read as an X file (") + code + " " + DXGetErrorString9A(opened) +
                     ": " + DXGetErrorDescription9A(opened) + ")";
        }
        con::getChannel("error") << "boned character '" << name << "' is not valid: " << reason << con::endl;
        THROW_DX_ERROR(0, "failed to load boned character. boned character '" + name + "' is not valid");
    }

    char influences[64];
    std::snprintf(influences, sizeof influences, "%uwpv/%uwpf, ", character->getMaxVertexInfluences(),
                  character->getMaxFaceInfluences());
    con::getChannel("resource") << "boned character '" << name << "' loaded. " << influences
                                << std::to_string(character->getBoneContainer().size()) << " bones" << con::endl;
    // The reference moves to the cache, and clearResource releases it.
    return character.release();
}

void CBonedCharacterBundle::clearResource(CBonedCharacter * character, CResourceId const &) {
    // A count of 1 means only the cache's reference is left, so this release is the last one.
    if (character->getRefCount() == 1)
        con::getChannel("resource") << "releasing boned character" << con::endl;
    character->release();
}
