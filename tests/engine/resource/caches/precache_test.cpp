// A recorded list of every kind of engine object is fetched back through
// the caches.
#include "support/caches_fixture.h"

#include "brelix/anim_data.h"
#include "brelix/anim_writer.h"
#include "brelix/magic_file.h"
#include "engine/resource/PrecacheIterator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cachestest::EngineCacheTest;

typedef EngineCacheTest EnginePrecache;

TEST_F(EnginePrecache, ARecordedListLoadsEveryKindAgain) {
    writeFile("c/knight.x", characterText(3));
    // The anim writer opens its path directly, so the folder is made first.
    makeParent("a/knight.brl");
    // An empty set is enough: the test only checks the "A" line and the cache entry.
    brelix::anim_writer(brelix::open_output_file("a/knight.brl", brelix::plain_file))
        .write_set(brelix::anim_character_set());
    writeFile("s/step.wav", soundtest::wavImage(soundtest::rampSamples(100, 1), 1, 22050));
    ASSERT_NE(openSound(), nullptr);

    // One lambda, so the second run re-creates the same three caches with the same prefixes.
    auto initCaches = [&] {
        CBonedCharacterBundle::init(*device, "c/", "");
        CBrelixBundle::init("a/");
        CDirectSoundBundle::init(soundFactory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY), "s/");
    };
    initCaches();
    CBonedCharacterBundle::instance().getResourceById(CResourceId("knight.x"));
    CBrelixBundle::instance().getResourceById(CResourceId("knight.brl"));
    CDirectSoundBundle::instance().getResourceById(CResourceId("step.wav"));
    // After sort, the record reads in the order below, with the "!" line first.
    CResourcePreload::instance().sort();
    std::string const list = recorded();
    EXPECT_EQ(list, "! c.vfs\nA knight.brl\nN step.wav\nS knight.x\n");

    // The next run: fresh caches, the list fetched from the last entry back
    // (without its volume line: c/ has no volume to open).
    CResourcePreload::init(false);
    initCaches();
    // Everything after the first newline, which skips the "! c.vfs" line.
    std::istringstream in(list.substr(list.find('\n') + 1));
    CResourcePreload::PrecacheIterator it(in);
    // fetch loads the current entry through its cache and step moves on; after the last entry
    // done() is true and progress() is 1.
    while (!it.done()) {
        it.fetch();
        it.step();
    }
    EXPECT_NE(CBonedCharacterBundle::instance().findResource(CResourceId("knight.x")), nullptr);
    EXPECT_NE(CBrelixBundle::instance().findResource(CResourceId("knight.brl")), nullptr);
    EXPECT_TRUE(CDirectSoundBundle::instance().findResource(CResourceId("step.wav")));
    EXPECT_EQ(it.progress(), 1.0f);
}

TEST_F(EnginePrecache, AFetchThatFailsReachesTheCaller) {
    CBonedCharacterBundle::init(*device, "c/", "");
    std::istringstream in("S ghost.x\n");
    CResourcePreload::PrecacheIterator it(in);
    // The fetch does not swallow the character cache's error: a missing file reaches the caller as
    // EDXError.
    EXPECT_THROW(it.fetch(), EDXError);
}

}  // namespace
