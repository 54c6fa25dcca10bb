#pragma once
// Sound fixtures made by the tests: WAV files written here, Ogg Vorbis
// encoded with the real encoder, and a test base that runs the layer's clock,
// captures the mix and the "error" channel.
#include "engine/console/Console.h"
#include "support/temp_dir.h"

#include <platform/testing.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace soundtest {

// Interleaved 16-bit samples: a different value in every frame and channel,
// so any shift or repeat shows.
inline std::vector<int16_t> rampSamples(size_t frames, int channels, int seed = 0) {
    std::vector<int16_t> s(frames * channels);
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            s[f * channels + c] = static_cast<int16_t>(((f * 7 + c * 1000 + seed * 3 + 1) % 30000) - 15000);
        }
    }
    return s;
}

// A smooth tone the encoder keeps well.
inline std::vector<int16_t> toneSamples(size_t frames, int channels, int rate) {
    std::vector<int16_t> s(frames * channels);
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            double t = static_cast<double>(f) / rate;
            s[f * channels + c] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * (440 + 110 * c) * t));
        }
    }
    return s;
}

inline void put32(std::string & out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
inline void put16(std::string & out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

// A RIFF chunk with its pad byte.
inline std::string chunk(char const * id, std::string const & data) {
    std::string out(id, 4);
    put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    if (data.size() & 1) out += '\0';
    return out;
}

inline std::string fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, std::string extra = "") {
    std::string f;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * bits / 8);
    put16(f, static_cast<uint16_t>(channels * bits / 8));
    put16(f, bits);
    if (tag != 1) {
        put16(f, static_cast<uint16_t>(extra.size()));
        f += extra;
    }
    return chunk("fmt ", f);
}

inline std::string pcmBytes(std::vector<int16_t> const & samples) {
    std::string d;
    for (int16_t s : samples) put16(d, static_cast<uint16_t>(s));
    return d;
}

inline std::string riffWave(std::string const & chunks) {
    std::string out("RIFF");
    put32(out, static_cast<uint32_t>(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

// A 16-bit PCM WAV file image.
inline std::string wavImage(std::vector<int16_t> const & samples, uint16_t channels, uint32_t rate) {
    return riffWave(fmtChunk(1, channels, rate, 16) + chunk("data", pcmBytes(samples)));
}

// Encodes 16-bit interleaved samples as Ogg Vorbis.
inline std::string oggImage(std::vector<int16_t> const & samples, int channels, int rate) {
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "test");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto writePage = [&] {
        out.append(reinterpret_cast<char const *>(page.header), page.header_len);
        out.append(reinterpret_cast<char const *>(page.body), page.body_len);
    };
    while (ogg_stream_flush(&os, &page)) writePage();

    size_t frames = samples.size() / channels;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float ** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page)) {
                    writePage();
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page)) {
                writePage();
                if (ogg_page_eos(&page)) eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// What the decoder makes of an Ogg file: 16-bit interleaved samples.
inline std::vector<int16_t> decodeOgg(std::string const & path) {
    std::vector<int16_t> out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    char buffer[4096];
    int section = 0;
    long got;
    while ((got = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0) {
        size_t old = out.size();
        out.resize(old + static_cast<size_t>(got) / 2);
        std::memcpy(out.data() + old, buffer, static_cast<size_t>(got));
    }
    ov_clear(&vf);
    return out;
}

// Runs a shell command and gives its standard output; the exit status, 0
// for success, goes to status.
inline std::string runCommand(std::string const & command, int * status = nullptr) {
    std::string out;
    FILE * pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    int result = pclose(pipe);
    if (status) *status = result;
    return out;
}

// A WAV file made by sox from raw PCM bytes of the given format ("signed" or
// "unsigned" encoding), or "" when sox fails.
inline std::string soxWav(std::string const & rawPath, std::string const & wavPath, int rate, int channels, int bits,
                          char const * encoding) {
    int status = 0;
    runCommand("sox -t raw -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
                   std::to_string(bits) + " -e " + encoding + "-integer '" + rawPath + "' '" + wavPath + "' 2>&1",
               &status);
    return status == 0 ? wavPath : std::string();
}

// Keeps the lines written on a channel.
class LineRecorder : public con::IConsoleRenderingContext {
public:
    explicit LineRecorder(std::vector<std::string> & lines) : mLines(lines) {}
    void write(std::string const & text) override {
        mPending += text;
        size_t end;
        while ((end = mPending.find('\n')) != std::string::npos) {
            mLines.push_back(mPending.substr(0, end));
            mPending.erase(0, end + 1);
        }
    }

private:
    std::vector<std::string> & mLines;
    std::string mPending;
};

// Runs on the test clock from 0 with the mix captured and the "error"
// channel recorded; leaves the layer's sound state as it found it.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::useTestClock(true);
        platform::testing::setTestClockSeconds(0);
        platform::testing::resetSound();
        platform::testing::setTimerCaps(1, 1000000);
        platform::testing::failTimerCaps(false);
        platform::testing::failTimerPeriods(false);
        platform::testing::clearResources();
        con::CConsole::getConsole()->setChannelRenderingContext("error", std::make_unique<LineRecorder>(errors));
        platform::testing::setSoundSink(platform::testing::SoundSink::Capture);
    }

    void TearDown() override {
        con::CConsole::getConsole()->removeRenderingContext("error");
        platform::testing::resetSound();
        platform::testing::clearResources();
        platform::testing::useTestClock(false);
    }

    // Frames of the capture: left/right pairs.
    static std::vector<int16_t> captured() { return platform::testing::capturedSound(); }

    // The source as it sounds in the stereo mix.
    static std::vector<int16_t> asStereo(std::vector<int16_t> const & samples, int channels) {
        if (channels == 2) return samples;
        std::vector<int16_t> out;
        for (int16_t s : samples) {
            out.push_back(s);
            out.push_back(s);
        }
        return out;
    }

    static bool allZero(std::vector<int16_t> const & s, size_t from, size_t to) {
        for (size_t i = from; i < to && i < s.size(); ++i) {
            if (s[i] != 0) return false;
        }
        return true;
    }

    bool logged(std::string const & start) const {
        for (auto const & line : errors) {
            if (line.find(start) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> errors;
    TempDir dir;
};

}  // namespace soundtest
