// Secondary buffers of the layer: locking, cursors on the clock, the mix.
#include "support/sound_fixtures.h"

#include <dsound.h>

using namespace soundtest;

namespace {

// Each test gets a DirectSound8 object at priority level, and TearDown expects the last release to
// bring its count to zero.
class BufferTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(reinterpret_cast<HWND>(1), DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override {
        // ds stays null if SetUp failed before creating it.
        if (ds) {
            EXPECT_EQ(ds->Release(), 0u);
        }
        SoundTest::TearDown();
    }

    // Builds 16-bit PCM buffers. For stereo at 44100 Hz, the block align is 4 bytes and the byte
    // rate is 176400 per second. A failed create is recorded and returns null.
    IDirectSoundBuffer * make(DWORD bytes, WORD channels = 2, DWORD rate = 44100, DWORD flags = DSBCAPS_CTRLVOLUME) {
        WAVEFORMATEX f = {};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = 16;
        f.nBlockAlign = static_cast<WORD>(channels * 2);
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        DSBUFFERDESC d = {};
        d.dwSize = sizeof(d);
        d.dwFlags = flags;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = &f;
        IDirectSoundBuffer * b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        return b;
    }

    IDirectSound8 * ds = nullptr;
};

}  // namespace

TEST_F(BufferTest, LockSplitsAtTheEndOfTheRing) {
    IDirectSoundBuffer * b = make(400);
    void *p1, *p2;
    DWORD n1, n2;
    // In a 400-byte ring, 300 bytes plus 200 splits into 100 bytes up to the end and 100 from the
    // start. The second pointer is the buffer start, 300 bytes before the first.
    ASSERT_EQ(b->Lock(300, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    EXPECT_EQ(static_cast<char *>(p1) - static_cast<char *>(p2), 300);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

    // A range that fits before the end gives no second part.
    ASSERT_EQ(b->Lock(100, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);

    // DSBLOCK_ENTIREBUFFER ignores the offset and size and hands back all 400 bytes.
    ASSERT_EQ(b->Lock(396, 8, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 400u);
    EXPECT_EQ(n2, 0u);

    // An offset equal to the size, or a size beyond the buffer, is invalid.
    EXPECT_EQ(b->Lock(400, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 404, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(BufferTest, PlayCursorFollowsTheClockAndWrapsWhileLooping) {
    IDirectSoundBuffer * b = make(44100 * 4);  // one second
    DWORD play = 1, write = 0;
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    platform::testing::advanceTestClock(0.25);
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    // 0.25 s at 176400 bytes per second is 44100 bytes.
    EXPECT_EQ(play, 44100u);
    EXPECT_GT(write, play);
    platform::testing::advanceTestClock(1.0);
    b->GetCurrentPosition(&play, nullptr);
    // At 1.25 s the looping cursor has wrapped once and sits at 44100 again.
    EXPECT_EQ(play, 44100u);
    DWORD status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));

    b->Stop();
    platform::testing::advanceTestClock(0.5);
    b->GetCurrentPosition(&play, nullptr);
    // Stop freezes the cursor while the clock runs, and SetCurrentPosition moves it directly.
    EXPECT_EQ(play, 44100u);
    EXPECT_EQ(b->SetCurrentPosition(8), DS_OK);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 8u);
    b->Release();
}

TEST_F(BufferTest, NonLoopingBufferStopsAtItsEnd) {
    // 17640 bytes at 176400 per second is 100 ms: still playing at 99 ms, and at 101 ms stopped
    // with status 0.
    IDirectSoundBuffer * b = make(4410 * 4);  // 100 ms
    b->Play(0, 0, 0);
    platform::testing::advanceTestClock(0.099);
    DWORD status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING));
    platform::testing::advanceTestClock(0.002);
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    b->Release();
}

TEST_F(BufferTest, MixAddsPlayingBuffersWithTheirVolumes) {
    std::vector<int16_t> a = rampSamples(1000, 2, 1);
    std::vector<int16_t> m = rampSamples(1000, 1, 2);
    IDirectSoundBuffer * stereo = make(4000);
    IDirectSoundBuffer * mono = make(2000, 1);
    // Each buffer is filled whole: 4000 stereo bytes and 2000 mono bytes both hold 1000 frames.
    for (auto [buffer, samples] : {std::make_pair(stereo, &a), std::make_pair(mono, &m)}) {
        void *p1, *p2;
        DWORD n1, n2;
        ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        std::memcpy(p1, samples->data(), n1);
        buffer->Unlock(p1, n1, nullptr, 0);
    }
    ASSERT_EQ(mono->SetVolume(-600), DS_OK);  // about half
    LONG volume = 0;
    mono->GetVolume(&volume);
    EXPECT_EQ(volume, -600);
    stereo->Play(0, 0, 0);
    mono->Play(0, 0, 0);
    platform::testing::advanceTestClock(0.05);
    std::vector<int16_t> mix = captured();
    // 0.05 s at 44100 Hz is 2205 frames of two channels.
    ASSERT_EQ(mix.size(), 2205u * 2);
    // The expected gain is 10^(-600/2000), about 0.501, in 16.16 fixed point. Each mono sample is
    // scaled by it, added to both stereo channels and clamped to 16 bits.
    int32_t const gain = static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, -600 / 2000.0)));
    for (size_t f = 0; f < 1000; ++f) {
        int32_t half = static_cast<int32_t>((static_cast<int64_t>(m[f]) * gain) >> 16);
        ASSERT_EQ(mix[2 * f], std::clamp(a[2 * f] + half, -32768, 32767)) << f;
        ASSERT_EQ(mix[2 * f + 1], std::clamp(a[2 * f + 1] + half, -32768, 32767)) << f;
    }
    // After the 1000 frames, that is from sample 2000 on, the mix is silent.
    EXPECT_TRUE(allZero(mix, 2000, mix.size()));

    std::string path = dir / "mix.wav";
    ASSERT_TRUE(platform::testing::writeCapturedSound(path));
    std::string file = readAll(path);
    // The file is a 44-byte header followed by the captured samples, unchanged.
    EXPECT_EQ(file.size(), 44u + mix.size() * 2);
    EXPECT_EQ(file.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(std::memcmp(file.data() + 44, mix.data(), mix.size() * 2), 0);
    stereo->Release();
    mono->Release();
}

TEST_F(BufferTest, LostBufferRefusesPlayAndLockUntilRestored) {
    IDirectSoundBuffer * b = make(400);
    b->Play(0, 0, DSBPLAY_LOOPING);
    platform::testing::loseSoundBuffers();
    DWORD status = 0;
    b->GetStatus(&status);
    // A lost buffer reports only DSBSTATUS_BUFFERLOST; its playing and looping flags are gone.
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_BUFFERLOST));
    void *p1, *p2;
    DWORD n1, n2;
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    // One failed restore is injected, so the first Restore fails and the second succeeds, after
    // which Play works again.
    platform::testing::setSoundRestoreFailures(1);
    EXPECT_EQ(b->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DS_OK);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    b->Release();
}

TEST_F(BufferTest, ReferencesAndDuplicates) {
    IDirectSoundBuffer * b = make(400);
    IDirectSoundBuffer8 * b8 = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void **>(&b8)), DS_OK);
    // QueryInterface added a reference, so releasing the original leaves a count of 1.
    EXPECT_EQ(b->Release(), 1u);
    IDirectSoundBuffer * copy = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(b8, &copy), DS_OK);
    // The duplicate is a second live buffer, and each one is released down to zero.
    EXPECT_EQ(platform::testing::liveSoundBuffers(), 2u);
    EXPECT_EQ(b8->Release(), 0u);
    EXPECT_EQ(copy->Release(), 0u);
    EXPECT_EQ(platform::testing::liveSoundBuffers(), 0u);
}
