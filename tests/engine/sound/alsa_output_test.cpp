// The system audio output: ALSA's file plugin over its null device stands in
// for a sound card, so the device sink and the mixer's real-time pump thread
// run on any machine, and what reached ALSA can be read back.
#include "support/sound_fixtures.h"

#include "engine/sound/ds9_factory.h"
#include "engine/sound/dsound_context.h"
#include "engine/sound/static_sound.h"
#include "engine/sound/wav_sound_streamer.h"

#include <cstdlib>

using namespace soundtest;
using namespace directsound;
using platform::testing::SoundSink;

namespace {

class AlsaOutputTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        output = dir / "alsa-output.raw";
        std::string config = dir.write("asound.conf", "pcm.!default {\n"
                                                      "    type file\n"
                                                      "    slave.pcm \"nowhere\"\n"
                                                      "    file \"" + output + "\"\n"
                                                      "    format \"raw\"\n"
                                                      "}\n"
                                                      "pcm.nowhere {\n"
                                                      "    type null\n"
                                                      "}\n");
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ALSA_CONFIG_PATH");
        SoundTest::TearDown();
    }

    // Two sounds, one quieter, played over 0.8 s of the test clock, the
    // device opened and closed around them; the mix the capture sink holds.
    std::vector<int16_t> play(SoundSink sink, bool * pumped) {
        platform::testing::setTestClockSeconds(0);
        platform::testing::setSoundSink(sink);
        std::unique_ptr<ds9_factory> factory(new ds9_factory);
        dsound_context * context = factory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY);
        EXPECT_NE(context, nullptr);
        if (!context) return {};
        std::string music = dir.write("music.wav", wavImage(toneSamples(22050, 2, 44100), 2, 44100));
        std::string voice = dir.write("voice.wav", wavImage(rampSamples(30000, 1), 1, 44100));
        static_sound first(*context, *new wav_sound_streamer(music));
        static_sound second(*context, *new wav_sound_streamer(voice));
        second.set_volume(-600);
        first.play(false);
        platform::testing::advanceTestClock(0.25);
        second.play(true);
        // From here on nothing on this thread mixes: only the pump can.
        platform::testing::advanceTestClock(0.55);
        *pumped = platform::testing::waitForSoundPump(10000);
        std::vector<int16_t> mix = captured();
        factory.reset();
        return mix;
    }

    std::string output;
};

}  // namespace

TEST_F(AlsaOutputTest, DeviceSinkWritesTheMixTheCaptureSinkSees) {
    bool pumped = true;
    std::vector<int16_t> expected = play(SoundSink::Capture, &pumped);
    EXPECT_FALSE(pumped);  // no device sink, no pump
    ASSERT_EQ(expected.size(), 2u * 35280);

    std::vector<int16_t> none = play(SoundSink::Device, &pumped);
    EXPECT_TRUE(pumped);
    EXPECT_TRUE(none.empty());
    std::string written = readAll(output);
    ASSERT_EQ(written.size(), expected.size() * 2);
    EXPECT_EQ(written, pcmBytes(expected));
    EXPECT_TRUE(errors.empty()) << errors.front();
}
