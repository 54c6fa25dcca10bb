// The caches of animation sets, level data and sounds: each wires an id to
// its reader, records what the preload list needs and keeps what it loaded.
#include "support/caches_fixture.h"

#include "brelix/anim_data.h"
#include "brelix/anim_writer.h"
#include "brelix/errors.h"
#include "brelix/magic_file.h"
#include "engine/resource/LevelData.h"
#include "engine/resource/LevelDataWriter.h"
#include "engine/sound/sound_interface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

using cachestest::EngineCacheTest;

// The shared cache fixture under a suite name of its own; recorded(), writeFile and readAll come
// from it.
typedef EngineCacheTest MediaBundles;

// A set of one character with one clip of the given length.
void writeAnimationSet(std::string const & path, float length, int type) {
    // The set is built in memory and written once; the character and the clip are moved into it as
    // unique_ptrs, so the test keeps no pointer to them.
    brelix::anim_character_set set;
    std::unique_ptr<brelix::anim_character> character(new brelix::anim_character);
    std::unique_ptr<brelix::anim_clip> clip(new brelix::anim_clip);
    clip->set_length(length);
    character->add_clip("walk", std::move(clip));
    set.add("peasant", std::move(character));
    // The writer opens the path itself, so parent folders such as "anims/" are made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The type picks plain_file or compressed_file, so one helper serves both encodings the first
    // test reads back.
    brelix::anim_writer(brelix::open_output_file(path, type)).write_set(set);
}

void writeLevel(std::string const & path, std::string const & name) {
    data::CLevelData level;
    level.setName(name);
    // One list1 entry named "gate" lets the test check that the list survives the write and the
    // read, not just the name.
    level.list1.emplace_back();
    level.list1.back().name = "gate";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Levels are only ever written compressed in these tests.
    CLevelDataWriter(brelix::open_output_file(path, brelix::compressed_file)).write(level);
}

TEST_F(MediaBundles, AnimationSetsLoadFromPlainAndCompressedFiles) {
    writeAnimationSet("anims/plain.brl", 2.5f, brelix::plain_file);
    writeAnimationSet("anims/packed.brl", 4.0f, brelix::compressed_file);
    // The capture is opened before any lookup, because loading happens on the first
    // getResourceById and not at init.
    ChannelCapture resource("resource");
    CBrelixBundle::init("anims/");

    // Each pair is an id and the clip length written for it: 2.5 for the plain file and 4.0 for
    // the compressed one.
    for (auto const & c : {std::make_pair("plain.brl", 2.5f), std::make_pair("packed.brl", 4.0f)}) {
        brelix::anim_character_set * set = CBrelixBundle::instance().getResourceById(CResourceId(c.first));
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->characters().size(), 1u);
        EXPECT_EQ(set->characters()[0].first, "peasant");
        EXPECT_FLOAT_EQ(set->characters()[0].second->clips()[0].second->length(), c.second);
        // A second lookup must return the same pointer, so the set was cached and not read again.
        EXPECT_EQ(CBrelixBundle::instance().getResourceById(CResourceId(c.first)), set);
    }
    // Each set adds one "A <id>" line in load order; the repeated lookups add nothing.
    EXPECT_EQ(recorded(), "A plain.brl\nA packed.brl\n");
    EXPECT_TRUE(resource.contains("resource> anim 'packed.brl' loaded\n")) << resource.text();
}

TEST_F(MediaBundles, BrokenAnimationSetsReachTheCallerAndAreNotCached) {
    writeFile("anims/junk.brl", "not a data file");
    writeAnimationSet("anims/tmp.brl", 1, brelix::plain_file);
    std::string const whole = readAll("anims/tmp.brl");
    // Cutting the last 3 bytes of a valid set gives a truncated file, the third kind of failure
    // beside a missing file and a file that is not data.
    writeFile("anims/cut.brl", whole.substr(0, whole.size() - 3));
    CBrelixBundle::init("anims/");
    for (char const * id : {"missing.brl", "junk.brl", "cut.brl"}) {
        // Every failure throws brelix_error to the caller and leaves no entry, so findResource
        // still finds nothing afterwards.
        EXPECT_THROW(CBrelixBundle::instance().getResourceById(CResourceId(id)), brelix::brelix_error) << id;
        EXPECT_EQ(CBrelixBundle::instance().findResource(CResourceId(id)), nullptr) << id;
    }
}

TEST_F(MediaBundles, LevelDataAreSharedAndNeverRecorded) {
    writeLevel("levels/one.lvl", "first level");
    ChannelCapture resource("resource");
    CLevelBundle::init("levels/");
    data::CLevelData * level = CLevelBundle::instance().getResourceById(CResourceId("one.lvl"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getName(), "first level");
    ASSERT_EQ(level->list1.size(), 1u);
    EXPECT_EQ(level->list1.front().name, "gate");
    // Ids match without regard to case: "ONE.lvl" returns the object loaded as "one.lvl".
    EXPECT_EQ(CLevelBundle::instance().getResourceById(CResourceId("ONE.lvl")), level);
    // Level data adds no line to the preload record.
    EXPECT_EQ(recorded(), "");
    EXPECT_TRUE(resource.contains("resource> level data loaded 'one.lvl'\n"));

    // A level the game still holds outlives its rejection.
    level->incRef();
    CLevelBundle::instance().rejectResource(CResourceId("one.lvl"));
    // The reject dropped only the cache's reference; the one taken by incRef keeps the level alive
    // with a count of 1 until the release below.
    EXPECT_EQ(level->getRefCount(), 1);
    level->release();

    // A missing level throws std::runtime_error, not brelix_error as animations do, and is not
    // cached either.
    EXPECT_THROW(CLevelBundle::instance().getResourceById(CResourceId("none.lvl")), std::runtime_error);
    EXPECT_EQ(CLevelBundle::instance().findResource(CResourceId("none.lvl")), nullptr);
}

TEST_F(MediaBundles, WithoutASoundDeviceEverySoundIsEmpty) {
    writeFile("sfx/click.wav", soundtest::wavImage(soundtest::rampSamples(100, 1), 1, 22050));
    // With a null device, every sound lookup gives an empty Sound instead of throwing.
    CDirectSoundBundle::init(nullptr, "sfx/");
    EXPECT_FALSE(CDirectSoundBundle::instance().getResourceById(CResourceId("click.wav")));
    EXPECT_FALSE(CDirectSoundBundle::instance().getStreaming(CResourceId("click.wav")));
    // Nothing is recorded; the empty entry stays and a reject leaves it.
    EXPECT_EQ(recorded(), "");
    CDirectSoundBundle::instance().rejectResource(CResourceId("click.wav"));
    // The stored Sound is empty, so findResource compares equal to nullptr whether or not the
    // entry is still there.
    EXPECT_EQ(CDirectSoundBundle::instance().findResource(CResourceId("click.wav")), nullptr);
}

TEST_F(MediaBundles, StaticSoundsAreCachedAndShared) {
    // 2205 stereo frames, 0.05 s at 44100 Hz; these are the samples the captured mix is compared
    // with.
    std::vector<int16_t> const samples = soundtest::rampSamples(2205, 2);
    writeFile("sfx/click.wav", soundtest::wavImage(samples, 2, 44100));
    writeFile("sfx/horn.ogg", soundtest::oggImage(soundtest::toneSamples(4410, 2, 44100), 2, 44100));
    // The sound system must open first; the device handed to init comes from its factory.
    ASSERT_NE(openSound(), nullptr);
    CDirectSoundBundle::init(soundFactory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY), "sfx/");
    ChannelCapture resource("resource");

    CDirectSoundBundle::Sound click = CDirectSoundBundle::instance().getResourceById(CResourceId("click.wav"));
    ASSERT_TRUE(click);
    // Lookups ignore case, and a second lookup returns the cached object.
    EXPECT_EQ(CDirectSoundBundle::instance().getResourceById(CResourceId("CLICK.wav")), click);
    EXPECT_EQ(click.use_count(), 2);  // the cache's share and click
    EXPECT_TRUE(CDirectSoundBundle::instance().getResourceById(CResourceId("horn.ogg")));
    // Static sounds add "N <id>" lines in load order; the repeated click lookup adds none.
    EXPECT_EQ(recorded(), "N click.wav\nN horn.ogg\n");
    EXPECT_TRUE(resource.contains("resource> Loading static sound `sfx/click.wav'\n")) << resource.text();

    click->play(false);
    // Advancing 0.2 s covers the 0.05 s click several times over, so the whole sound should be in
    // the mix.
    platform::testing::advanceTestClock(0.2);
    std::vector<int16_t> const mix = platform::testing::capturedSound();
    ASSERT_GE(mix.size(), samples.size());
    // The mix must begin with exactly the file's samples, which checks that the data was loaded
    // unaltered.
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), mix.begin()));

    // Clearing drops the cache's share only.
    CDirectSoundBundle::instance().clear();
    // The caller's Sound stays valid after clear, now as its only owner.
    EXPECT_EQ(click.use_count(), 1);
}

TEST_F(MediaBundles, SoundTypeIsTheFileSuffix) {
    // The name ends in ".wav", so it loads as WAV even with ".ogg" inside it.
    writeFile("sfx/a.ogg.wav", soundtest::wavImage(soundtest::rampSamples(100, 1), 1, 22050));
    writeFile("sfx/v.ogg.d/b.ogg", soundtest::oggImage(soundtest::toneSamples(4410, 1, 22050), 1, 22050));
    writeFile("sfx/LOUD.OGG", soundtest::oggImage(soundtest::toneSamples(4410, 1, 22050), 1, 22050));
    writeFile("sfx/noise.wav", "RIFF but not really");
    ASSERT_NE(openSound(), nullptr);
    CDirectSoundBundle::init(soundFactory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY), "sfx/");
    CDirectSoundBundle & cache = CDirectSoundBundle::instance();

    EXPECT_TRUE(cache.getResourceById(CResourceId("a.ogg.wav")));
    // A directory whose name holds ".ogg" does not make the file unknown.
    EXPECT_TRUE(cache.getResourceById(CResourceId("v.ogg.d/b.ogg")));
    // Suffix matching is case-sensitive: ".OGG" is unknown and throws runtime_error with the full
    // path in the message.
    try {
        cache.getResourceById(CResourceId("LOUD.OGG"));
        ADD_FAILURE() << "an upper-case suffix was taken";
    } catch (std::runtime_error const & e) {
        EXPECT_STREQ(e.what(), "Attempting to load audio file of unknown type, file sfx/LOUD.OGG");
    }
    // The failed lookup caches nothing.
    EXPECT_EQ(cache.findResource(CResourceId("LOUD.OGG")), nullptr);

    // The error channel is captured only around the bad file, so its one line can be compared
    // exactly.
    ChannelCapture errors("error");
    // A known suffix with bad content does not throw: it gives an empty Sound and logs one error.
    EXPECT_FALSE(cache.getResourceById(CResourceId("noise.wav")));
    EXPECT_EQ(errors.text(), "error> Unable to create sound resource: sfx/noise.wav\n");
}

TEST_F(MediaBundles, EveryStreamingRequestMakesANewSound) {
    writeFile("music/theme.ogg", soundtest::oggImage(soundtest::toneSamples(44100, 2, 44100), 2, 44100));
    ASSERT_NE(openSound(), nullptr);
    CDirectSoundBundle::init(soundFactory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY), "music/");
    ChannelCapture resource("resource");
    CDirectSoundBundle::Sound first = CDirectSoundBundle::instance().getStreaming(CResourceId("theme.ogg"));
    CDirectSoundBundle::Sound second = CDirectSoundBundle::instance().getStreaming(CResourceId("theme.ogg"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Each getStreaming call builds a new sound, so two calls give two distinct objects.
    EXPECT_NE(first, second);
    EXPECT_EQ(first.use_count(), 1);
    // Streaming sounds are held only by the caller (use count 1); nothing is cached and nothing is
    // recorded.
    EXPECT_EQ(CDirectSoundBundle::instance().findResource(CResourceId("theme.ogg")), nullptr);
    EXPECT_EQ(recorded(), "");
    EXPECT_TRUE(resource.contains("resource> Loading streaming sound `music/theme.ogg'\n"));

    first->play(false);
    EXPECT_TRUE(first->is_playing());
    // Playing one stream leaves the other stopped, so the two share no playback state.
    EXPECT_FALSE(second->is_playing());
    first->stop();
}

}  // namespace
