#pragma once
// The caches of engine objects set up as the game does it: a device, the
// preload recorder and the volume cache over a scratch working directory,
// the sound layer on the test clock with its mix captured.
#include "support/cache_fixture.h"
#include "support/character_fixture.h"
#include "support/sound_fixtures.h"

#include "engine/resource/BonedCharacterBundle.h"
#include "engine/resource/BrelixBundle.h"
#include "engine/resource/DirectSoundBundle.h"
#include "engine/resource/LevelBundle.h"
#include "engine/sound/ds9_factory.h"
#include "engine/sound/dsound_context.h"

#include <platform/testing.h>

#include <memory>
#include <string>
#include <vector>

namespace cachestest {

class EngineCacheTest : public cachetest::CacheTest {
protected:
    void SetUp() override {
        cachetest::CacheTest::SetUp();
        platform::testing::useTestClock(true);
        platform::testing::setTestClockSeconds(0);
        platform::testing::resetSound();
        platform::testing::setSoundSink(platform::testing::SoundSink::Capture);
    }

    void TearDown() override {
        cachetest::destroyInstance<CDirectSoundBundle>();
        soundFactory.reset();
        platform::testing::resetSound();
        platform::testing::useTestClock(false);
        cachetest::CacheTest::TearDown();
    }

    void destroyCaches() override {
        cachetest::destroyInstance<CBonedCharacterBundle>();
        cachetest::destroyInstance<CBrelixBundle>();
        cachetest::destroyInstance<CLevelBundle>();
    }

    // The sound device the game opens before its sound cache.
    directsound::dsound_context * openSound() {
        soundFactory.reset(new directsound::ds9_factory);
        return soundFactory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY);
    }

    // A character file of a strip skinned to `bones` bones.
    static std::string characterText(int bones) {
        return xwrite::textFile(chartest::characterFile(chartest::Strip(bones)));
    }

    // The recorded preload list.
    static std::string recorded() {
        std::ostringstream list;
        CResourcePreload::instance().write(list);
        return list.str();
    }

    std::unique_ptr<directsound::ds9_factory> soundFactory;
};

}  // namespace cachestest
