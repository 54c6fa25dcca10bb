// The character cache: characters built from the volume of their directory
// or from disk, recorded for the preload list, refused when they do not
// build, and released through their reference count.
#include "support/caches_fixture.h"

#include "engine/BaseError.h"
#include "engine/resource/BonedCharacter.h"

#include <gtest/gtest.h>

namespace {

using cachestest::EngineCacheTest;
using vfs_test::VolumeWriter;

typedef EngineCacheTest CharacterBundle;

TEST_F(CharacterBundle, LoadsFromDiskOnceWhateverTheCase) {
    // The character file has four bones, and getBoneContainer reports all of them.
    writeFile("chars/units/soldier.x", characterText(4));
    ChannelCapture resource("resource");
    // There is no chars.vfs, so the cache reads from disk, and its prefix is the root and the
    // sub-directory joined.
    CBonedCharacterBundle::init(*device, "chars/", "units/");
    EXPECT_EQ(CBonedCharacterBundle::instance().getPrefix(), "chars/units/");
    EXPECT_EQ(CBonedCharacterBundle::instance().getVolume(), nullptr);

    CBonedCharacter * soldier = CBonedCharacterBundle::instance().getResourceById(CResourceId("soldier.x"));
    ASSERT_NE(soldier, nullptr);
    EXPECT_TRUE(soldier->isValid());
    EXPECT_EQ(soldier->getBoneContainer().size(), 4u);
    // The lookup folds case and returns the same cached pointer.
    EXPECT_EQ(CBonedCharacterBundle::instance().getResourceById(CResourceId("SOLDIER.X")), soldier);
    EXPECT_EQ(soldier->getRefCount(), 1);  // a hit adds no reference

    // The preload record lists the volume name and then soldier.x once, though it was requested
    // twice.
    EXPECT_EQ(recorded(), "! chars.vfs\nS soldier.x\n");
    EXPECT_TRUE(resource.contains("resource> Loading boned character 'soldier.x' \n")) << resource.text();
    EXPECT_TRUE(resource.contains("resource> boned character 'soldier.x' loaded. 2wpv/3wpf, 4 bones\n"))
        << resource.text();
}

TEST_F(CharacterBundle, ReadsFromTheVolumeOfItsDirectory) {
    VolumeWriter().dir("units").file("archer.x", characterText(3)).write("chars.vfs");
    // The root is given without a trailing slash and chars.vfs is still found.
    CBonedCharacterBundle::init(*device, "chars", "units/");
    // With a volume the prefix is the sub-directory alone.
    EXPECT_EQ(CBonedCharacterBundle::instance().getPrefix(), "units/");
    EXPECT_NE(CBonedCharacterBundle::instance().getVolume(), nullptr);

    CBonedCharacter * archer = CBonedCharacterBundle::instance().getResourceById(CResourceId("archer.x"));
    ASSERT_NE(archer, nullptr);
    EXPECT_EQ(archer->getBoneContainer().size(), 3u);
    // A character missing from the volume is not looked for on disk.
    writeFile("units/scout.x", characterText(3));
    // units/scout.x exists on disk but not in the volume, so the request throws.
    EXPECT_THROW(CBonedCharacterBundle::instance().getResourceById(CResourceId("scout.x")), std::exception);
}

TEST_F(CharacterBundle, FilesThatDoNotBuildAreErrorsAndNotCached) {
    // frames.x is a valid X file with nested frames but no mesh, noise.x is not an X file, and
    // ghost.x does not exist.
    writeFile("c/frames.x", xwrite::textFile({xwrite::frame("A", {xwrite::frame("B")})}));
    writeFile("c/noise.x", "this is no X file");
    CBonedCharacterBundle::init(*device, "c/", "");
    struct Case {
        char const * id;
        char const * message;
        char const * reason;  // the console line beside it
    } const cases[] = {
        {"ghost.x", "failed to load boned character. boned character 'ghost.x' is not valid",
         "the file cannot be read as an X file (0x88760389 D3DXFERR_FILENOTFOUND: The file was not found.)"},
        {"noise.x", "failed to load boned character. boned character 'noise.x' is not valid",
         "the file cannot be read as an X file (0x8876038C D3DXFERR_BADFILETYPE: The file is not an X file.)"},
        {"frames.x", "failed to load boned character. boned character 'frames.x' is not valid",
         "no skinned mesh of the file reached it (meshes outside a frame or without skin information are skipped)"},
    };
    for (Case const & c : cases) {
        ChannelCapture error("error");
        try {
            CBonedCharacterBundle::instance().getResourceById(CResourceId(c.id));
            ADD_FAILURE() << c.id << " loaded";
        } catch (EDXError const & e) {
            EXPECT_STREQ(e.what(), c.message);
            // The thrown EDXError carries result 0 even when the console reason names a D3DX code.
            EXPECT_EQ(e.getDXResult(), 0);
        }
        // Each failure writes one console error line that gives the reason after the id.
        EXPECT_EQ(error.text(), "error> boned character '" + std::string(c.id) + "' is not valid: " + c.reason + "\n");
        // A failed build leaves no entry in the cache.
        EXPECT_EQ(CBonedCharacterBundle::instance().findResource(CResourceId(c.id)), nullptr) << c.id;
    }
    // Each failed request reached the loader and was recorded.
    EXPECT_EQ(recorded(), "! c.vfs\nS ghost.x\nS noise.x\nS frames.x\n");
}

TEST_F(CharacterBundle, RejectAndClearReleaseTheCachesReference) {
    writeFile("c/a.x", characterText(3));
    writeFile("c/b.x", characterText(3));
    CBonedCharacterBundle::init(*device, "c/", "");
    CBonedCharacterBundle & cache = CBonedCharacterBundle::instance();
    CBonedCharacter * a = cache.getResourceById(CResourceId("a.x"));
    cache.getResourceById(CResourceId("b.x"));

    a->incRef();  // the game keeps a
    {
        ChannelCapture resource("resource");
        // Rejecting with a different case still drops the entry and the cache's reference; a stays
        // alive with the game's one reference, and no release is logged.
        cache.rejectResource(CResourceId("A.X"));
        EXPECT_FALSE(resource.contains("releasing boned character"));
        EXPECT_EQ(a->getRefCount(), 1);
        EXPECT_EQ(cache.findResource(CResourceId("a.x")), nullptr);
    }
    {
        ChannelCapture resource("resource");
        cache.clear();  // b's last reference
        // clear drops b's only reference and logs one release; a was already rejected, so it adds
        // no line.
        EXPECT_EQ(resource.text(), "resource> releasing boned character\n");
    }
    // The game's reference to a is given back here.
    a->release();
    // After the clear a request builds the character again.
    EXPECT_NE(cache.getResourceById(CResourceId("b.x")), nullptr);
}

TEST_F(CharacterBundle, CombinationsKeepToTheCachesPalette) {
    // The strip character has 60 bones, more than the palette holds, so it is split into several
    // combinations.
    writeFile("c/crowd.x", xwrite::textFile(chartest::characterFile(chartest::Strip(60))));
    CBonedCharacterBundle::init(*device, "c/", "");
    ASSERT_EQ(CBonedCharacterBundle::instance().getPaletteSize(), 24);
    CBonedCharacter * crowd = CBonedCharacterBundle::instance().getResourceById(CResourceId("crowd.x"));
    EXPECT_EQ(crowd->getBoneContainer().size(), 60u);
    ASSERT_GT(crowd->getBoneCombsCount(), 1u);
    // Each bone combination holds no more bones than the cache's palette of 24.
    for (CBonedCharacter::CBoneComb const * comb : crowd->getBoneCombContainer())
        EXPECT_LE(comb->bones.size(), 24u);
}

}  // namespace
