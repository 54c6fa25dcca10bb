// Opens arbitrary bytes as an Ogg Vorbis file through the sound streamer,
// reads it to the end in the quarter-second pieces a streaming sound asks
// for, and seeks in both modes, past the end and before the start. A file
// that does not open is fine; crashes, hangs and reads out of bounds are not.
#include "engine/sound/ogg_sound_streamer.h"
#include "input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads until the end or the cap; checks each piece's count.
std::int64_t readAll(directsound::sound_streamer & streamer, std::vector<char> & buffer, std::int64_t cap) {
    std::int64_t total = 0;
    while (total < cap) {
        std::int64_t const n = streamer.read(buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0 || n > static_cast<std::int64_t>(buffer.size())) std::abort();
        if (n == 0) break;
        total += n;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::string const path = fuzz_input::writeFile("ogg", data, size);
    if (path.empty()) return 0;

    directsound::ogg_sound_streamer streamer(path);
    if (!streamer.is_valid()) return 0;
    WAVEFORMATEX const * format = streamer.get_format();
    if (!format || format->nChannels == 0 || format->nBlockAlign != format->nChannels * 2) std::abort();
    std::int64_t const frames = streamer.get_size(directsound::sound_streamer::samples);
    streamer.get_size(directsound::sound_streamer::milliseconds);

    // A quarter second at 22,050 Hz mono: not a whole number of frames for
    // most formats.
    std::vector<char> buffer(11025);
    std::int64_t const cap = 1 << 22;
    readAll(streamer, buffer, cap);
    streamer.get_position(directsound::sound_streamer::samples);

    for (std::int64_t to : {frames / 2, std::int64_t(0), frames + 1000, std::int64_t(-5)}) {
        streamer.seek_to_position(to, directsound::sound_streamer::samples);
        streamer.get_position(directsound::sound_streamer::samples);
        streamer.read(buffer.data(), static_cast<unsigned>(buffer.size()));
    }
    for (std::int64_t ms : {std::int64_t(100), std::int64_t(1) << 40, std::int64_t(-100)}) {
        streamer.seek_to_position(ms, directsound::sound_streamer::milliseconds);
        streamer.get_position(directsound::sound_streamer::milliseconds);
    }
    streamer.seek_to_position(0, directsound::sound_streamer::samples);
    readAll(streamer, buffer, cap);
    return 0;
}
