// Static sounds: decoded whole into a buffer and played into the mix.
#include "support/sound_fixtures.h"

#include "engine/sound/ds9_factory.h"
#include "engine/sound/dsound_context.h"
#include "engine/sound/ogg_sound_streamer.h"
#include "engine/sound/static_sound.h"
#include "engine/sound/wav_sound_streamer.h"

#include <stdexcept>

using namespace soundtest;
using namespace directsound;

namespace {

// Each test gets a fresh factory and the default device's context; TearDown drops the factory
// before the base class's TearDown runs.
class StaticSoundTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        factory.reset(new ds9_factory);
        context = factory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY);
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        factory.reset();
        SoundTest::TearDown();
    }

    // Writes the samples as a 44100 Hz wave file in the test directory and builds a static_sound
    // over a new wav_sound_streamer for it; the streamer is passed by reference and the test never
    // deletes it.
    std::unique_ptr<static_sound> wavSound(std::vector<int16_t> const & samples, int channels, char const * name) {
        std::string path = dir.write(name, wavImage(samples, static_cast<uint16_t>(channels), 44100));
        return std::make_unique<static_sound>(*context, *new wav_sound_streamer(path));
    }

    std::unique_ptr<ds9_factory> factory;
    dsound_context * context = nullptr;
};

}  // namespace

// 44100 stereo frames last one second: still playing at 0.999 s, stopped by 1.099 s. The buffer
// exists from construction and is gone once the sound is destroyed.
TEST_F(StaticSoundTest, OneSecondStereoWaveFillsABufferOfOneSecond) {
    std::vector<int16_t> samples = rampSamples(44100, 2);
    auto sound = wavSound(samples, 2, "second.wav");
    EXPECT_EQ(platform::testing::liveSoundBuffers(), 1u);
    sound->play(false);
    platform::testing::advanceTestClock(0.999);
    EXPECT_TRUE(sound->is_playing());
    platform::testing::advanceTestClock(0.1);
    EXPECT_FALSE(sound->is_playing());
    std::vector<int16_t> mix = captured();
    ASSERT_GT(mix.size(), samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), mix.begin()));
    // After the last sample only silence is mixed, so nothing stale plays past the end.
    EXPECT_TRUE(allZero(mix, samples.size(), mix.size()));
    sound.reset();
    EXPECT_EQ(platform::testing::liveSoundBuffers(), 0u);
}

TEST_F(StaticSoundTest, PlaysSampleExactThenFallsSilentAndStops) {
    // 5000 frames last about 0.113 s at 44100 Hz, so 0.2 s is past the end for mono and stereo
    // alike; asStereo puts the source in the stereo layout the capture is compared in.
    for (int channels : {1, 2}) {
        platform::testing::clearCapturedSound();
        std::vector<int16_t> samples = rampSamples(5000, channels, channels);
        auto sound = wavSound(samples, channels, "exact.wav");
        sound->play(false);
        EXPECT_TRUE(sound->is_playing());
        platform::testing::advanceTestClock(0.2);
        EXPECT_FALSE(sound->is_playing());
        std::vector<int16_t> mix = captured();
        std::vector<int16_t> expected = asStereo(samples, channels);
        ASSERT_GE(mix.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), mix.begin())) << channels;
        EXPECT_TRUE(allZero(mix, expected.size(), mix.size()));
    }
}

// 50 ms at 44100 Hz is 2205 frames, 4410 stereo values: that much plays, then 4410 values of
// silence while stopped, then the whole sound from its first sample at offset 2 × played.
TEST_F(StaticSoundTest, StopThenPlayStartsFromTheBeginning) {
    std::vector<int16_t> samples = rampSamples(8820, 2);  // 200 ms
    auto sound = wavSound(samples, 2, "restart.wav");
    sound->play(false);
    platform::testing::advanceTestClock(0.05);
    sound->stop();
    EXPECT_FALSE(sound->is_playing());
    platform::testing::advanceTestClock(0.05);
    sound->play(false);
    platform::testing::advanceTestClock(0.3);
    std::vector<int16_t> mix = captured();
    size_t played = 2205 * 2;
    ASSERT_GE(mix.size(), 2 * played + samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + played, mix.begin()));
    EXPECT_TRUE(allZero(mix, played, 2 * played));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), mix.begin() + 2 * played));
}

// Every captured value, across all rounds, equals the source value at the same index modulo the
// 2000 values of one round.
TEST_F(StaticSoundTest, LoopingRepeatsTheSound) {
    std::vector<int16_t> samples = rampSamples(1000, 2);
    auto sound = wavSound(samples, 2, "loop.wav");
    sound->play(true);
    platform::testing::advanceTestClock(0.1);  // 4410 frames: four rounds and a bit
    EXPECT_TRUE(sound->is_playing());
    std::vector<int16_t> mix = captured();
    for (size_t i = 0; i < mix.size(); ++i) ASSERT_EQ(mix[i], samples[i % samples.size()]) << i;
}

// -10000 is the DirectSound minimum volume, so the loud samples mix to silence; 100 is above the
// maximum of 0, so set_volume logs and throws.
TEST_F(StaticSoundTest, VolumeScalesTheMixAndABadVolumeRaises) {
    std::vector<int16_t> samples(2000, 20000);
    auto sound = wavSound(samples, 2, "loud.wav");
    sound->set_volume(-10000);
    sound->play(false);
    platform::testing::advanceTestClock(0.02);
    EXPECT_TRUE(allZero(captured(), 0, 2000));
    EXPECT_THROW(sound->set_volume(100), std::runtime_error);
    EXPECT_TRUE(logged("Error setting volume (E_INVALIDARG"));
}

// loseSoundBuffers marks the buffers lost and setSoundRestoreFailures makes that many restores
// fail first; play gets past three failed restores and plays the original bytes.
TEST_F(StaticSoundTest, LostBufferIsRestoredBeforePlaying) {
    std::vector<int16_t> samples = rampSamples(1000, 2);
    auto sound = wavSound(samples, 2, "lost.wav");
    platform::testing::loseSoundBuffers();
    platform::testing::setSoundRestoreFailures(3);
    sound->play(false);
    EXPECT_TRUE(sound->is_playing());
    platform::testing::advanceTestClock(0.05);
    std::vector<int16_t> mix = captured();
    // The bytes are kept across the loss.
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), mix.begin()));

    platform::testing::loseSoundBuffers();
    // After a hundred failed restores play gives up: it throws the BUFFERLOST message and the
    // sound stays stopped.
    platform::testing::setSoundRestoreFailures(100);
    try {
        sound->play(false);
        ADD_FAILURE() << "a buffer that stays lost cannot play";
    } catch (std::runtime_error const & e) {
        EXPECT_EQ(std::string(e.what()),
                  "static_sound::play: Failed (DSERR_BUFFERLOST: The buffer memory has been lost and must be restored. )");
    }
    EXPECT_FALSE(sound->is_playing());
}

// 22050 frames is half a second, so 0.6 s covers it. The mix is compared with the decoder's output
// rather than the source, as Vorbis is lossy; only the lengths must agree.
TEST_F(StaticSoundTest, OggSoundPlaysWhatTheDecoderDelivers) {
    std::vector<int16_t> source = toneSamples(22050, 2, 44100);
    std::string path = dir.write("tone.ogg", oggImage(source, 2, 44100));
    std::vector<int16_t> decoded = decodeOgg(path);
    ASSERT_EQ(decoded.size(), source.size());
    static_sound sound(*context, *new ogg_sound_streamer(path));
    sound.play(false);
    platform::testing::advanceTestClock(0.6);
    std::vector<int16_t> mix = captured();
    ASSERT_GE(mix.size(), decoded.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), mix.begin()));
    EXPECT_FALSE(sound.is_playing());
}

// A missing file gives a sound with no format: play and set_volume do nothing and throw nothing. A
// sound whose buffer could not be made likewise never plays and leaves no buffer behind.
TEST_F(StaticSoundTest, SoundWithoutFormatOrBufferStaysSilent) {
    static_sound invalid(*context, *new wav_sound_streamer(dir / "missing.wav"));
    invalid.play(true);
    invalid.set_volume(-100);
    EXPECT_FALSE(invalid.is_playing());

    platform::testing::failNextSoundBuffer(DSERR_OUTOFMEMORY);
    auto unbuffered = wavSound(rampSamples(100, 2), 2, "nobuffer.wav");
    unbuffered->play(false);
    EXPECT_FALSE(unbuffered->is_playing());
    EXPECT_EQ(platform::testing::liveSoundBuffers(), 0u);
}
