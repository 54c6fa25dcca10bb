// Streaming sounds: the ring refilled by the worker on timer ticks, played
// to the end, looping, stopped and replayed; the Ogg streamer's positions.
#include "support/sound_fixtures.h"

#include "engine/sound/ds9_factory.h"
#include "engine/sound/dsound_context.h"
#include "engine/sound/ogg_sound_streamer.h"
#include "engine/sound/streaming_sound.h"
#include "engine/sound/wav_sound_streamer.h"

#include <atomic>
#include <chrono>

using namespace soundtest;
using namespace directsound;

namespace {

// A streamer of the test's own: a block of samples, with failing reads or
// an empty stream on demand, counting rewinds.
class ScriptedStreamer : public sound_streamer {
public:
    // A 16-bit PCM format at 44100 Hz: tag 1, 44100 × channels × 2 bytes per second and a block of
    // channels × 2 bytes.
    ScriptedStreamer(std::vector<int16_t> samples, int channels, std::atomic<int> * rewinds = nullptr)
        : mSamples(std::move(samples)), mRewinds(rewinds) {
        mFormat = {1, static_cast<WORD>(channels), 44100, static_cast<DWORD>(44100 * channels * 2),
                   static_cast<WORD>(channels * 2), 16, 0};
    }
    // Set by the test after construction; while true every read returns -1.
    bool failReads = false;

    bool is_valid() override { return true; }
    unsigned get_caps() const override { return 1; }
    // Length in frames whatever the mode: the sample count divided by channels.
    int64_t get_size(seek_mode) override { return static_cast<int64_t>(mSamples.size()) / mFormat.nChannels; }
    WAVEFORMATEX const * get_format() override { return &mFormat; }
    // Any seek goes back to the start, whatever target and mode, and bumps the shared counter when
    // one was given.
    void seek_to_position(int64_t, seek_mode) override {
        mPosition = 0;
        if (mRewinds) ++*mRewinds;
    }
    int64_t get_position(seek_mode) override { return 0; }
    // Copies at most size bytes from the current position and advances past the samples copied; at
    // the end, or for an empty block, it returns 0.
    int64_t read(char * buffer, unsigned size) override {
        if (failReads) return -1;
        size_t bytesLeft = (mSamples.size() - mPosition) * 2;
        size_t n = std::min<size_t>(size, bytesLeft);
        if (n > 0) std::memcpy(buffer, mSamples.data() + mPosition, n);
        mPosition += n / 2;
        return static_cast<int64_t>(n);
    }

private:
    std::vector<int16_t> mSamples;
    size_t mPosition = 0;
    WAVEFORMATEX mFormat;
    std::atomic<int> * mRewinds;
};

// Same setup as the static tests; TearDown also checks that no timer outlives the sounds and the
// factory.
class StreamingSoundTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        factory.reset(new ds9_factory);
        context = factory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY);
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        factory.reset();
        EXPECT_EQ(platform::testing::activeTimers(), 0u);
        SoundTest::TearDown();
    }

    std::string wavFile(std::vector<int16_t> const & samples, int channels, char const * name) {
        return dir.write(name, wavImage(samples, static_cast<uint16_t>(channels), 44100));
    }

    // Runs the clock (and the worker's ticks) until the sound stops, at most `limit` seconds.
    static double playOut(streaming_sound & sound, double limit) {
        double elapsed = 0;
        // Each 0.1 s step fires the timers, so the result is the stop time rounded up to a tick: a
        // 0.6 s sound returns about 0.7.
        while (sound.is_playing() && elapsed < limit) {
            platform::testing::advanceTestClockAndTimers(0.1);
            elapsed += 0.1;
        }
        return elapsed;
    }

    std::unique_ptr<ds9_factory> factory;
    dsound_context * context = nullptr;
};

}  // namespace

TEST_F(StreamingSoundTest, NonLoopingWavePlaysToTheEndAndStopsRewound) {
    // Shorter than the ring, longer than it, and ending exactly at the ring's end once or twice.
    for (size_t frames : {26460u, 101430u, 44100u, 88200u}) {
        SCOPED_TRACE(frames);
        platform::testing::clearCapturedSound();
        std::vector<int16_t> samples = rampSamples(frames, 2, static_cast<int>(frames));
        auto * streamer = new wav_sound_streamer(wavFile(samples, 2, "music.wav"));
        streaming_sound sound(*context, *streamer);
        sound.play(false);
        EXPECT_TRUE(sound.is_playing());
        // The 10 s limit is far past the longest case, 2.3 s.
        double took = playOut(sound, 10);
        EXPECT_FALSE(sound.is_playing());
        // It stops within a tick or two of its end.
        EXPECT_LE(took, frames / 44100.0 + 0.25);
        std::vector<int16_t> mix = captured();
        ASSERT_GE(mix.size(), samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), mix.begin()));
        EXPECT_TRUE(allZero(mix, samples.size(), mix.size()));
        // Rewound at its natural end: the next play starts from the beginning.
        std::vector<char> first(4);
        // 4 bytes are one stereo 16-bit frame, the first of the source.
        EXPECT_EQ(streamer->read(first.data(), 4), 4);
        EXPECT_EQ(std::memcmp(first.data(), samples.data(), 4), 0);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The ring holds 176400 bytes for this stereo 16-bit format; advanceTestClock fires no timers, so
// no refill happens and only the first fill plays.
TEST_F(StreamingSoundTest, RingIsOneSecondOfTheStreamsFormat) {
    std::vector<int16_t> samples = rampSamples(44100 * 3, 2);
    streaming_sound sound(*context, *new wav_sound_streamer(wavFile(samples, 2, "ring.wav")));
    sound.play(false);
    // Before any refill only the first quarter second is in the ring: 44,100 bytes.
    platform::testing::advanceTestClock(0.3);
    std::vector<int16_t> mix = captured();
    // 22050 values are the 11025 stereo frames of a quarter second; after them the capture is
    // silent.
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 22050, mix.begin()));
    EXPECT_TRUE(allZero(mix, 22050, mix.size()));
    sound.stop();
    EXPECT_FALSE(sound.is_playing());
}

TEST_F(StreamingSoundTest, LoopingWaveRepeatsAcrossRefills) {
    // Far shorter than one refill: each refill wraps it several times.
    std::vector<int16_t> samples = rampSamples(1500, 2);
    streaming_sound sound(*context, *new wav_sound_streamer(wavFile(samples, 2, "loop.wav")));
    sound.play(true);
    // 2.5 s is 110250 frames, 220500 values, with each refill wrapping the 1500-frame source
    // several times.
    platform::testing::advanceTestClockAndTimers(2.5);
    EXPECT_TRUE(sound.is_playing());
    std::vector<int16_t> mix = captured();
    ASSERT_EQ(mix.size(), 110250u * 2);
    // Each value matches the source modulo its 3000 values, so no gap or shift appears at a wrap.
    for (size_t i = 0; i < mix.size(); ++i) ASSERT_EQ(mix[i], samples[i % samples.size()]) << i;
    sound.stop();
    EXPECT_EQ(platform::testing::activeTimers(), 0u);
}

TEST_F(StreamingSoundTest, OggStreamsOfAnyRateAndChannelCountPlayAndLoopAsDecoded) {
    // A quarter second of 22,050 Hz sound ends in the middle of a frame.
    struct Case {
        int rate, channels;
        double seconds;
    };
    for (Case c : {Case{22050, 1, 1.3}, Case{22050, 2, 0.9}, Case{44100, 1, 0.8}, Case{44100, 2, 1.6}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        size_t const frames = static_cast<size_t>(c.seconds * c.rate);
        std::string path = dir.write("music.ogg", oggImage(toneSamples(frames, c.channels, c.rate), c.channels, c.rate));
        std::vector<int16_t> decoded = asStereo(decodeOgg(path), c.channels);
        // asStereo widens mono to stereo, so the value count is twice the frames.
        ASSERT_EQ(decoded.size(), frames * 2);
        // Mixed at the sound's own rate, so the capture holds its frames one for one.
        factory.reset();
        platform::testing::setMixRate(static_cast<DWORD>(c.rate));
        factory.reset(new ds9_factory);
        context = factory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY);
        // Cleared after the new device opens, so the capture holds only this case's sound.
        platform::testing::clearCapturedSound();

        streaming_sound once(*context, *new ogg_sound_streamer(path));
        once.play(false);
        double took = playOut(once, 10);
        EXPECT_FALSE(once.is_playing());
        EXPECT_GT(took, c.seconds - 0.05);  // not cut short
        std::vector<int16_t> mix = captured();
        ASSERT_GE(mix.size(), decoded.size());
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), mix.begin()));
        // After the last decoded frame only silence is captured.
        EXPECT_TRUE(allZero(mix, decoded.size(), mix.size()));

        // Looping: lap after lap of the same frames, none of them shifted.
        platform::testing::clearCapturedSound();
        streaming_sound looping(*context, *new ogg_sound_streamer(path));
        looping.play(true);
        // 2.5 laps plus half a second leaves at least two whole laps in the capture; for the 1.3 s
        // case that is 3.75 s.
        platform::testing::advanceTestClockAndTimers(2.5 * c.seconds + 0.5);
        looping.stop();
        mix = captured();
        ASSERT_GE(mix.size(), 2 * decoded.size());
        for (size_t i = 0; i < mix.size(); ++i) ASSERT_EQ(mix[i], decoded[i % decoded.size()]) << i;
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(StreamingSoundTest, EightBitStreamEndsInSilenceNotAClick) {
    // Unsigned 8-bit mono made by sox; silence is 0x80 there, so the fill
    // after the last sample must mix to zero.
    std::string raw;
    // 9000 bytes swing 25 steps either side of 0x80; at 22050 Hz mono they last about 0.41 s, well
    // within playOut's 3 s.
    for (int i = 0; i < 9000; ++i) raw += static_cast<char>(0x80 + ((i % 50) - 25));
    std::string wav = soxWav(dir.write("tick.raw", raw), dir / "tick.wav", 22050, 1, 8, "unsigned");
    ASSERT_FALSE(wav.empty());
    factory.reset();
    platform::testing::setMixRate(22050);
    factory.reset(new ds9_factory);
    context = factory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY);
    platform::testing::clearCapturedSound();

    streaming_sound sound(*context, *new wav_sound_streamer(wav));
    sound.play(false);
    playOut(sound, 3);
    EXPECT_FALSE(sound.is_playing());
    std::vector<int16_t> mix = captured();
    ASSERT_GT(mix.size(), 2 * raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        ASSERT_EQ(mix[2 * i], (static_cast<unsigned char>(raw[i]) - 128) * 256) << i;
    EXPECT_TRUE(allZero(mix, 2 * raw.size(), mix.size()));
}

TEST_F(StreamingSoundTest, StopThenImmediatePlayLeavesOneWorkerFillingTheRing) {
    std::vector<int16_t> samples = rampSamples(44100 * 4, 2);
    streaming_sound sound(*context, *new wav_sound_streamer(wavFile(samples, 2, "replay.wav")));
    sound.play(false);
    platform::testing::advanceTestClockAndTimers(0.55);
    auto start = std::chrono::steady_clock::now();
    sound.stop();
    sound.play(false);
    // Stop followed at once by play must return within 900 ms and leave exactly one timer running.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(platform::testing::activeTimers(), 1u);
    // The capture's length before the second play marks where its sound begins.
    size_t before = captured().size();
    platform::testing::advanceTestClockAndTimers(1.5);
    std::vector<int16_t> mix = captured();
    // The second play continues where the streamer was: one unbroken stretch of the source.
    auto found = std::search(samples.begin(), samples.end(), mix.begin() + before, mix.begin() + before + 64);
    ASSERT_NE(found, samples.end());
    // From where the first 64 values of the second play are found in the source, every later value
    // must follow the source without a break.
    size_t offset = static_cast<size_t>(found - samples.begin());
    for (size_t i = before; i < mix.size(); ++i) ASSERT_EQ(mix[i], samples[offset + i - before]) << i;
    sound.stop();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(StreamingSoundTest, StoppingAtAnyMomentLogsNothing) {
    // Right after play, while the worker starts, and while it refills.
    std::vector<int16_t> samples = rampSamples(44100, 2);
    streaming_sound sound(*context, *new wav_sound_streamer(wavFile(samples, 2, "stop.wav")));
    // Looping play runs until stop; every round must leave the sound stopped, with no timer and no
    // error line at the end.
    for (int round = 0; round < 40; ++round) {
        sound.play(true);
        if (round % 2) platform::testing::advanceTestClockAndTimers(0.1);
        sound.stop();
        EXPECT_FALSE(sound.is_playing());
    }
    EXPECT_EQ(platform::testing::activeTimers(), 0u);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Reads fail from the first fill, so only silence is mixed and the sound still stops within
// playOut's 3 s.
TEST_F(StreamingSoundTest, FailedReadsEndTheStreamInSilence) {
    auto * streamer = new ScriptedStreamer(rampSamples(20000, 2), 2);
    streaming_sound sound(*context, *streamer);
    streamer->failReads = true;
    sound.play(false);
    playOut(sound, 3);
    EXPECT_FALSE(sound.is_playing());
    std::vector<int16_t> mix = captured();
    EXPECT_TRUE(allZero(mix, 0, mix.size()));

    // Looping: a failing stream is rewound once per refill and gives up.
    std::atomic<int> rewinds{0};
    auto * failing = new ScriptedStreamer(rampSamples(100, 2), 2, &rewinds);
    failing->failReads = true;
    // The counter is shared with the streamer, which bumps it on every seek.
    streaming_sound looping(*context, *failing);
    looping.play(true);
    EXPECT_EQ(rewinds, 1);
    looping.stop();
}

TEST_F(StreamingSoundTest, LoopingOverAnEmptyStreamRewindsOncePerRefill) {
    std::atomic<int> rewinds{0};
    streaming_sound sound(*context, *new ScriptedStreamer({}, 2, &rewinds));
    // An empty stream reads 0 at once, so the first fill rewinds once.
    sound.play(true);
    EXPECT_EQ(rewinds, 1);
    platform::testing::advanceTestClockAndTimers(0.1);
    EXPECT_EQ(rewinds, 3);  // the refill came in two parts
    sound.stop();
}

// With the worker's timer failing to start, play logs the timeSetEvent error, leaves the sound
// stopped and keeps no buffer.
TEST_F(StreamingSoundTest, StartFailuresAreLoggedAndLeaveTheSoundStopped) {
    std::string path = wavFile(rampSamples(44100, 2), 2, "fail.wav");
    streaming_sound sound(*context, *new wav_sound_streamer(path));
    platform::testing::failNextTimerEvent();
    sound.play(false);
    EXPECT_FALSE(sound.is_playing());
    EXPECT_TRUE(logged("error> timeSetEvent in streaming_sound::create_buffer() failed with error "));
    EXPECT_EQ(platform::testing::liveSoundBuffers(), 0u);

    // A failed DirectSound play throws with static_sound::play's message and leaves no timer
    // running.
    platform::testing::failNextSoundPlay(DSERR_BUFFERLOST);
    EXPECT_THROW(sound.play(false), std::runtime_error);
    EXPECT_TRUE(logged("error> static_sound::play: Failed (DSERR_BUFFERLOST"));
    EXPECT_FALSE(sound.is_playing());
    EXPECT_EQ(platform::testing::activeTimers(), 0u);

    // A missing file gives an invalid streamer, and looping play does nothing.
    streaming_sound invalid(*context, *new wav_sound_streamer(dir / "none.wav"));
    invalid.play(true);
    EXPECT_FALSE(invalid.is_playing());
}

TEST_F(StreamingSoundTest, VolumeAppliesToThePlayingRing) {
    std::vector<int16_t> samples(88200, 12000);
    streaming_sound sound(*context, *new wav_sound_streamer(wavFile(samples, 2, "volume.wav")));
    sound.set_volume(-10000);  // nothing plays yet: no effect
    sound.play(false);
    // Once playing, -10000 silences the ring, and 1, above the maximum of 0, throws.
    sound.set_volume(-10000);
    platform::testing::advanceTestClockAndTimers(0.2);
    std::vector<int16_t> mix = captured();
    EXPECT_TRUE(allZero(mix, 0, mix.size()));
    EXPECT_THROW(sound.set_volume(1), std::runtime_error);
    sound.stop();
}

// Three seconds of 22050 Hz mono: 66150 frames, 3000 ms, a block of 2 and 44100 bytes per second.
// An unknown mode such as 3 reports 0.
TEST_F(StreamingSoundTest, OggStreamerReportsLengthAndPositionInFramesAndMilliseconds) {
    std::string path = dir.write("three.ogg", oggImage(toneSamples(3 * 22050, 1, 22050), 1, 22050));
    ogg_sound_streamer s(path);
    ASSERT_TRUE(s.is_valid());
    ASSERT_NE(s.get_format(), nullptr);
    WAVEFORMATEX f = *s.get_format();
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nBlockAlign, 2);
    EXPECT_EQ(f.nAvgBytesPerSec, 44100u);
    EXPECT_EQ(s.get_size(sound_streamer::samples), 3 * 22050);
    EXPECT_EQ(s.get_size(sound_streamer::milliseconds), 3000);
    EXPECT_EQ(s.get_size(static_cast<sound_streamer::seek_mode>(3)), 0);

    // 1500 ms is 1.5 × 22050 = 33075 frames; 11025 frames is 500 ms.
    s.seek_to_position(1500, sound_streamer::milliseconds);
    EXPECT_EQ(s.get_position(sound_streamer::samples), 33075);
    EXPECT_EQ(s.get_position(sound_streamer::milliseconds), 1500);
    s.seek_to_position(11025, sound_streamer::samples);
    EXPECT_EQ(s.get_position(sound_streamer::milliseconds), 500);
    // A seek in an unknown mode leaves the position where it was.
    s.seek_to_position(7, static_cast<sound_streamer::seek_mode>(9));
    EXPECT_EQ(s.get_position(sound_streamer::samples), 11025);

    std::vector<int16_t> all = decodeOgg(path);
    s.seek_to_position(0, sound_streamer::samples);
    std::vector<int16_t> read(all.size());
    // One read for the whole stream returns every decoded byte, and the next read returns 0.
    EXPECT_EQ(s.read(reinterpret_cast<char *>(read.data()), static_cast<unsigned>(read.size() * 2)),
              static_cast<int64_t>(read.size() * 2));
    EXPECT_EQ(read, all);
    char more[8];
    EXPECT_EQ(s.read(more, 8), 0);
}

// An empty file, a fake OggS header and a wave image are all rejected: invalid, no format, reads
// of 0 and size 0.
TEST_F(StreamingSoundTest, FilesThatAreNotOggAreInvalidAndHoldNothing) {
    for (std::string const & content : {std::string(), std::string("OggS but not really"),
                                        wavImage(rampSamples(100, 2), 2, 44100)}) {
        ogg_sound_streamer s(dir.write("bad.ogg", content));
        EXPECT_FALSE(s.is_valid());
        EXPECT_EQ(s.get_format(), nullptr);
        char buffer[16];
        EXPECT_EQ(s.read(buffer, 16), 0);
        EXPECT_EQ(s.get_size(sound_streamer::samples), 0);
    }
    EXPECT_FALSE(ogg_sound_streamer(dir / "missing.ogg").is_valid());
}
