#pragma once
// The cache of skinned characters from X files, read from the volume of
// their directory when it has one and otherwise from disk. There is no
// default character: a file that fails to build reaches the caller.
#include "engine/resource/BundleVolume.h"
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <d3d9.h>

#include <string>

class CBonedCharacter;

class CBonedCharacterBundle : public CStorageResourceBundle<CBonedCharacter *> {
public:
    // Releases the cache's reference of every character.
    ~CBonedCharacterBundle() override;

    // Creates the cache for the characters of dir + sub and makes it the
    // process-wide instance, destroying an earlier one. When dir has a
    // volume the prefix is sub alone. CVFSBundle::init must have run.
    static void init(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub);
    // The process-wide instance; EBaseError when init has not run.
    static CBonedCharacterBundle & instance();
    // The instance, or null before init.
    static CBonedCharacterBundle * instanceOrNull() { return CSingleton<CBonedCharacterBundle>::mSingleInstance; }

    // The palette size of every cache: the bone matrices a vertex shader 2.0
    // holds beside the other constants of the skinning effects.
    static int const kDefaultPaletteSize = 24;

    // Most bone matrices one draw of a character may use.
    int getPaletteSize() const { return mPaletteSize; }
    std::string const & getPrefix() const { return mPrefix; }
    resource::BundleVolume * getVolume() const { return mVolume; }

protected:
    CBonedCharacter * loadResource(CResourceId const & id) override;
    void onResourceAccess(CBonedCharacter *) override {}
    void clearResource(CBonedCharacter * character, CResourceId const & id) override;

private:
    CBonedCharacterBundle(IDirect3DDevice9 & device, std::string const & dir, std::string const & sub);

    IDirect3DDevice9 * mDevice;
    std::string mPrefix;
    int mPaletteSize;
    resource::BundleVolume * mVolume;
};
