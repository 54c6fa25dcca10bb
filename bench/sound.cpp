// Ogg Vorbis decoding: through the engine's streamer into a streaming-sized
// buffer, beside the decoder library on its own. Items are seconds of audio.
#include "engine/sound/ogg_sound_streamer.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Sample rate, channel count and length of the test clip. Items processed count its seconds.
const int rate = 44100;
const int channels = 2;
const int seconds = 10;

// Ten seconds of a stereo chord, encoded once per run.
std::string const & oggFile() {
    // Encoded once, on the first call, into a fixed name in the temporary directory.
    static std::string path = [] {
        std::string file = (std::filesystem::temp_directory_path() / "core-bench-sound.ogg").string();
        vorbis_info vi;
        vorbis_info_init(&vi);
        // Variable-bitrate stereo at quality 0.4.
        vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
        vorbis_comment vc;
        vorbis_comment_init(&vc);
        vorbis_dsp_state vd;
        vorbis_block vb;
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_state os;
        ogg_stream_init(&os, 7);
        ogg_packet h1, h2, h3;
        // The three header packets go in first, and ogg_stream_flush writes them out as complete
        // pages before any audio.
        vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
        ogg_stream_packetin(&os, &h1);
        ogg_stream_packetin(&os, &h2);
        ogg_stream_packetin(&os, &h3);
        std::ofstream out(file, std::ios::binary);
        ogg_page page;
        auto write = [&] {
            out.write(reinterpret_cast<char const *>(page.header), page.header_len);
            out.write(reinterpret_cast<char const *>(page.body), page.body_len);
        };
        while (ogg_stream_flush(&os, &page)) write();
        long total = static_cast<long>(rate) * seconds;
        // Audio goes in chunks of up to 1024 frames: 441,000 frames make 430 full chunks and a
        // last one of 680.
        for (long done = 0; done <= total; done += 1024) {
            long n = std::min(1024L, total - done);
            if (n > 0) {
                float ** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
                for (long i = 0; i < n; ++i) {
                    double t = static_cast<double>(done + i) / rate;
                    // The left channel is 440 Hz and the right 554 Hz, both at amplitude 0.3.
                    buffer[0][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t));
                    buffer[1][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 554 * t));
                }
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            // Each finished block is analysed and passed through bitrate management. Its packets
            // then go into the stream, and pages are written as they fill.
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                    ogg_stream_packetin(&os, &packet);
                    while (ogg_stream_pageout(&os, &page)) write();
                }
            }
            if (n == 0) break;
        }
        while (ogg_stream_flush(&os, &page)) write();
        // The encoder state is released in reverse order of creation.
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
        return file;
    }();
    return path;
}

// A refill of the streaming ring: a quarter second of 16-bit stereo.
const unsigned refill = rate * channels * 2 / 4;

void OggStreamerIntoRing(benchmark::State & state) {
    // refill is 44100 * 2 * 2 / 4 = 44,100 bytes.
    std::vector<char> ring(refill);
    for (auto _ : state) {
        // A new streamer is made every iteration, so opening and setting up the file is part of
        // the timed cost.
        directsound::ogg_sound_streamer streamer(oggFile());
        while (streamer.read(ring.data(), refill) > 0) benchmark::DoNotOptimize(ring.data());
    }
    state.SetItemsProcessed(state.iterations() * seconds);
}
BENCHMARK(OggStreamerIntoRing)->Unit(benchmark::kMillisecond);

void VorbisfileAlone(benchmark::State & state) {
    // Each ov_read fills at most 4096 bytes. It returns 0 at end of stream or a negative code on
    // error, and either ends the loop.
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        OggVorbis_File vf;
        if (ov_fopen(oggFile().c_str(), &vf) != 0) {
            state.SkipWithError("cannot open");
            break;
        }
        int section = 0;
        // The arguments request little-endian, 16-bit, signed samples.
        while (ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section) > 0) {
            benchmark::DoNotOptimize(buffer.data());
        }
        // ov_clear closes the file that ov_fopen opened.
        ov_clear(&vf);
    }
    state.SetItemsProcessed(state.iterations() * seconds);
}
BENCHMARK(VorbisfileAlone)->Unit(benchmark::kMillisecond);

}  // namespace
