// RIFF WAVE reading: the file, memory and program resources, damaged files.
#include "support/sound_fixtures.h"

#include "engine/sound/wav_sound_streamer.h"
#include "engine/sound/wave_file.h"

using namespace soundtest;
using directsound::sound_streamer;
using directsound::wav_sound_streamer;

namespace {

class WaveTest : public SoundTest {};

// Reads chunkBytes at a time until read returns 0 or less, appending the bytes as 16-bit samples;
// 1001 stereo frames, 4004 bytes, come as four reads of 1000 and one of 4.
std::vector<int16_t> readAllSamples(sound_streamer & s, unsigned chunkBytes) {
    std::vector<int16_t> out;
    std::vector<char> buffer(chunkBytes);
    int64_t got;
    while ((got = s.read(buffer.data(), chunkBytes)) > 0) {
        size_t old = out.size();
        out.resize(old + static_cast<size_t>(got) / 2);
        std::memcpy(out.data() + old, buffer.data(), static_cast<size_t>(got));
    }
    return out;
}

}  // namespace

TEST_F(WaveTest, StreamerDeliversTheDataChunkPastOtherChunks) {
    std::vector<int16_t> samples = rampSamples(1001, 2);
    // A LIST chunk before the format and an odd-sized chunk before the data.
    std::string image = riffWave(chunk("LIST", "INFOabc") + fmtChunk(1, 2, 22050, 16) + chunk("junk", "x") +
                                 chunk("data", pcmBytes(samples)));
    // Written as Sounds/Step.wav but opened as sounds/step.WAV, so the file is found whatever the
    // case of the path.
    std::string path = dir.write("Sounds/Step.wav", image);
    wav_sound_streamer s(dir / "sounds/step.WAV");
    ASSERT_TRUE(s.is_valid());
    ASSERT_NE(s.get_format(), nullptr);
    EXPECT_EQ(s.get_format()->nSamplesPerSec, 22050u);
    EXPECT_EQ(s.get_format()->nBlockAlign, 4);
    // cbSize is 0 for plain PCM.
    EXPECT_EQ(s.get_format()->cbSize, 0);
    EXPECT_EQ(s.get_size(sound_streamer::samples), 1001);
    // This streamer reports length in frames only; in milliseconds it gives 0.
    EXPECT_EQ(s.get_size(sound_streamer::milliseconds), 0);
    EXPECT_EQ(s.get_caps(), 1u);
    EXPECT_EQ(readAllSamples(s, 1000), samples);
    char byte;
    // At the end a read returns 0; seeking to 0 then brings back the whole data chunk.
    EXPECT_EQ(s.read(&byte, 1), 0);
    s.seek_to_position(0, sound_streamer::milliseconds);
    EXPECT_EQ(readAllSamples(s, 4096), samples);
}

// A name that is no file is looked up among the program resources, upper-cased, under type WAV or
// WAVE; a name found in neither is invalid.
TEST_F(WaveTest, NameThatIsNoFileOpensFromTheProgramResources) {
    std::vector<int16_t> samples = rampSamples(300, 1);
    std::string image = wavImage(samples, 1, 11025);
    platform::resources::addData("WAV", "CLICK", std::vector<unsigned char>(image.begin(), image.end()));
    wav_sound_streamer s("click");
    ASSERT_TRUE(s.is_valid());
    EXPECT_EQ(s.get_size(sound_streamer::samples), 300);
    EXPECT_EQ(readAllSamples(s, 64), samples);

    platform::resources::addData("WAVE", "BEEP", std::vector<unsigned char>(image.begin(), image.end()));
    EXPECT_TRUE(wav_sound_streamer("beep").is_valid());
    EXPECT_FALSE(wav_sound_streamer("missing").is_valid());
}

// Each damaged image must give an invalid streamer with no format and size 0.
TEST_F(WaveTest, DamagedOrUnsupportedFilesAreInvalid) {
    std::string data = chunk("data", pcmBytes(rampSamples(10, 2)));
    struct Case {
        char const * name;
        std::string image;
    };
    std::string good = wavImage(rampSamples(10, 2), 2, 44100);
    std::string shortFmt = riffWave(chunk("fmt ", std::string(12, '\1')) + data);
    // The bytes of a good file with the form type changed to AVI.
    std::string notWave = "RIFF" + good.substr(4, 4) + "AVI " + good.substr(12);
    // compressed has format tag 2 with 32 extra bytes; the last case has 0 channels and so no
    // block size.
    Case const cases[] = {
        {"empty", ""},
        {"truncated header", good.substr(0, 10)},
        {"not a WAVE form", notWave},
        {"no format", riffWave(data)},
        {"format too short", shortFmt},
        {"no data", riffWave(fmtChunk(1, 2, 44100, 16))},
        {"compressed", riffWave(fmtChunk(2, 2, 44100, 4, std::string(32, '\0')) + data)},
        {"format without block size", riffWave(fmtChunk(1, 0, 44100, 16) + data)},
    };
    for (Case const & c : cases) {
        wav_sound_streamer s(dir.write(std::string(c.name) + ".wav", c.image));
        EXPECT_FALSE(s.is_valid()) << c.name;
        EXPECT_EQ(s.get_format(), nullptr) << c.name;
        EXPECT_EQ(s.get_size(sound_streamer::samples), 0) << c.name;
    }
}

// Cutting 40 bytes removes 10 stereo 16-bit frames, so the size follows the bytes present: 90, not
// the 100 in the header.
TEST_F(WaveTest, DataSizeIsLimitedToWhatTheFileHolds) {
    std::string image = wavImage(rampSamples(100, 2), 2, 44100);
    image.resize(image.size() - 40);  // the header still claims 100 frames
    wav_sound_streamer s(dir.write("cut.wav", image));
    ASSERT_TRUE(s.is_valid());
    EXPECT_EQ(s.get_size(sound_streamer::samples), 90);
}

// 100 bytes hold 50 mono samples: a read of 60 bytes, then the 40 left, then 0; reset_file goes
// back to the first sample.
TEST_F(WaveTest, MemoryOpenedWaveAdvancesAsItIsRead) {
    std::vector<int16_t> samples = rampSamples(50, 1);
    WAVEFORMATEX format = {1, 1, 8000, 16000, 2, 16, 0};
    directsound::wave_file file;
    ASSERT_TRUE(file.open_memory(reinterpret_cast<BYTE const *>(samples.data()), 100, format));
    std::vector<int16_t> first(30), second(30);
    EXPECT_EQ(file.read(reinterpret_cast<BYTE *>(first.data()), 60), 60);
    EXPECT_EQ(file.read(reinterpret_cast<BYTE *>(second.data()), 60), 40);
    EXPECT_EQ(file.read(reinterpret_cast<BYTE *>(second.data()), 60), 0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), samples.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.begin() + 20, samples.begin() + 30));
    ASSERT_TRUE(file.reset_file());
    EXPECT_EQ(file.read(reinterpret_cast<BYTE *>(first.data()), 2), 2);
    EXPECT_EQ(first[0], samples[0]);
}

TEST(Mmio, DescendFindsChunksWithinTheirParentOnly) {
    std::string image = riffWave(chunk("fmt ", std::string(16, 'f')) + chunk("abc ", "odd")) + chunk("data", "zz");
    MMIOINFO info = {};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = image.data();
    info.cchBuffer = static_cast<LONG>(image.size());
    HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    // The RIFF chunk's data starts after its 8-byte header.
    EXPECT_EQ(riff.dwDataOffset, 8u);
    MMCKINFO ck = {};
    ck.ckid = mmioFOURCC('a', 'b', 'c', ' ');
    ASSERT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    // Descending with riff as parent finds abc with its unpadded size, 3.
    EXPECT_EQ(ck.cksize, 3u);
    char text[4] = {};
    EXPECT_EQ(mmioRead(h, text, 3), 3);
    EXPECT_STREQ(text, "odd");
    // Ascending skips the pad byte after the odd chunk, which closes the RIFF chunk, so the
    // position is its data offset plus its size.
    ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(riff.dwDataOffset + riff.cksize));
    // The data chunk lies after the RIFF chunk, outside it.
    mmioSeek(h, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET);
    ck.ckid = mmioFOURCC('d', 'a', 't', 'a');
    // The search starts just past the WAVE form type and is bounded by riff, so data is not found.
    EXPECT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), static_cast<MMRESULT>(MMIOERR_CHUNKNOTFOUND));
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

    MMIOINFO missing = {};
    char name[] = "/nonexistent/file.wav";
    // A missing file opens as null, with FILENOTFOUND in wErrorRet.
    EXPECT_EQ(mmioOpenA(name, &missing, MMIO_READ), nullptr);
    EXPECT_EQ(missing.wErrorRet, static_cast<UINT>(MMIOERR_FILENOTFOUND));
}

// wave_file writes each case; sox must report its format and frame count and return its bytes, and
// wav_sound_streamer must read the same bytes back.
TEST_F(WaveTest, CreatedFilesReadBackInSoxWithTheirFormatAndSamples) {
    struct Case {
        int rate, channels, bits;
        size_t frames;
        char const * encoding;
    };
    // 8-bit data of odd length ends in a pad byte.
    for (Case c : {Case{44100, 2, 16, 4410, "Signed Integer PCM"}, Case{22050, 1, 8, 1001, "Unsigned Integer PCM"},
                   Case{11025, 2, 8, 300, "Unsigned Integer PCM"}}) {
        SCOPED_TRACE(c.rate);
        std::string bytes;
        // A fixed byte pattern, so any lost or shifted byte shows.
        for (size_t i = 0; i < c.frames * c.channels * (c.bits / 8); ++i) bytes += static_cast<char>((i * 37 + 11) & 0xff);
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, static_cast<WORD>(c.channels), static_cast<DWORD>(c.rate),
                               static_cast<DWORD>(c.rate * c.channels * c.bits / 8),
                               static_cast<WORD>(c.channels * c.bits / 8), static_cast<WORD>(c.bits), 0};
        std::string path = dir / "written.wav";
        {
            directsound::wave_file file;
            ASSERT_TRUE(file.create(path, format));
            // In two pieces, the second one odd.
            size_t half = bytes.size() / 2 + 1;
            // 17640 bytes split into 8821 and 8819, 1001 into 501 and 500, 600 into 301 and 299.
            EXPECT_EQ(file.write(reinterpret_cast<BYTE const *>(bytes.data()), static_cast<DWORD>(half)),
                      static_cast<long>(half));
            EXPECT_EQ(file.write(reinterpret_cast<BYTE const *>(bytes.data() + half),
                                 static_cast<DWORD>(bytes.size() - half)),
                      static_cast<long>(bytes.size() - half));
            EXPECT_TRUE(file.close());
        }
        std::string image = readAll(path);
        EXPECT_EQ(image.substr(0, 4), "RIFF");
        EXPECT_EQ(image.substr(8, 8), "WAVEfmt ");
        EXPECT_NE(image.find("fact"), std::string::npos);
        // 1001 bytes of 8-bit data get a pad byte, keeping the file size even.
        EXPECT_EQ(image.size() % 2, 0u);

        int status = 0;
        std::string info = runCommand("sox --i '" + path + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << info;
        EXPECT_NE(info.find("Channels       : " + std::to_string(c.channels)), std::string::npos) << info;
        EXPECT_NE(info.find("Sample Rate    : " + std::to_string(c.rate)), std::string::npos) << info;
        EXPECT_NE(info.find("Precision      : " + std::to_string(c.bits) + "-bit"), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("Sample Encoding: ") + std::to_string(c.bits) + "-bit " + c.encoding),
                  std::string::npos)
            << info;
        // sox counts samples per channel, which equals the frame count.
        EXPECT_NE(info.find(std::to_string(c.frames) + " samples"), std::string::npos) << info;
        std::string samples = runCommand("sox '" + path + "' -t raw - 2>/dev/null", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(samples, bytes);

        // And the reader takes it back as it was written.
        wav_sound_streamer s(path);
        ASSERT_TRUE(s.is_valid());
        EXPECT_EQ(s.get_size(sound_streamer::samples), static_cast<int64_t>(c.frames));
        // The buffer is 8 bytes larger than the data, so the count read shows that no pad byte is
        // delivered.
        std::string again(bytes.size() + 8, '\0');
        EXPECT_EQ(s.read(&again[0], static_cast<unsigned>(again.size())), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(again.substr(0, bytes.size()), bytes);
    }

    // create fails for an all-zero format and for a missing directory; write on a file that never
    // opened returns -1.
    directsound::wave_file bad;
    WAVEFORMATEX none = {};
    EXPECT_FALSE(bad.create(dir / "none.wav", none));
    EXPECT_FALSE(bad.create(dir / "no/such/dir.wav", WAVEFORMATEX{1, 1, 8000, 8000, 1, 8, 0}));
    EXPECT_EQ(bad.write(reinterpret_cast<BYTE const *>("x"), 1), -1);
}
