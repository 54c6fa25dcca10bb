/*
 * Decodes an Ogg Vorbis file into 16-bit signed little-endian PCM for streaming, with seeking and
 * positions in samples or milliseconds. The streamer becomes valid only once the constructor has
 * opened the decoder and built a format from its channels and rate. Without that, the other public
 * calls return 0, null or nothing. read serves any byte count by keeping the unused tail of a
 * decoded frame in m_partial, which seeking discards and position reports allow for.
 */
#include "engine/sound/ogg_sound_streamer.h"

#include "utils/InputFiles.h"

#include <windows.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace directsound {

ogg_sound_streamer::ogg_sound_streamer(std::string const & path)
    : m_path(path), m_decoder(nullptr), m_format(), m_valid(false), m_partial_used(0) {
    std::FILE * file = utils::open_for_reading(path);
    if (!file) return;
    OggVorbis_File * decoder = new OggVorbis_File;
    std::memset(decoder, 0, sizeof(*decoder));
    if (ov_open(file, decoder, nullptr, 0) != 0) {
        // The decoder only owns the file once it has opened it.
        std::fclose(file);
        delete decoder;
        return;
    }
    ov_comment(decoder, -1);
    vorbis_info * info = ov_info(decoder, -1);
    // A stream without positive channels and rate cannot give a PCM format, so it is closed and
    // the streamer stays invalid.
    if (!info || info->channels <= 0 || info->rate <= 0) {
        ov_clear(decoder);
        delete decoder;
        return;
    }
    m_decoder = decoder;
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = static_cast<WORD>(info->channels);
    m_format.nSamplesPerSec = static_cast<DWORD>(info->rate);
    m_format.wBitsPerSample = 16;
    // Two bytes per channel: stereo gives 4 bytes per frame, and at 44100 Hz that is 176400 bytes
    // per second.
    m_format.nBlockAlign = static_cast<WORD>(info->channels * 2);
    m_format.nAvgBytesPerSec = static_cast<DWORD>(info->rate * info->channels * 2);
    m_format.cbSize = 18;
    m_valid = true;
}

ogg_sound_streamer::~ogg_sound_streamer() {
    if (m_decoder) {
        ov_clear(m_decoder);
        delete m_decoder;
    }
}

int64_t ogg_sound_streamer::get_size(seek_mode mode) {
    if (!m_valid) return 0;
    if (mode == samples) return ov_pcm_total(m_decoder, -1);
    // Seconds from the decoder are rounded to whole milliseconds, so 2.5004 s gives 2500.
    if (mode == milliseconds) return std::llround(ov_time_total(m_decoder, -1) * 1000.0);
    return 0;
}

WAVEFORMATEX const * ogg_sound_streamer::get_format() { return m_valid ? &m_format : nullptr; }

void ogg_sound_streamer::seek_to_position(int64_t position, seek_mode mode) {
    if (!m_valid) return;
    if (mode == samples) ov_pcm_seek(m_decoder, position);
    else if (mode == milliseconds) ov_time_seek(m_decoder, static_cast<double>(position) / 1000.0);
    else return;
    // Bytes left over from before the seek belong to the old position, so they are dropped.
    m_partial.clear();
    m_partial_used = 0;
}

int64_t ogg_sound_streamer::get_position(seek_mode mode) {
    if (!m_valid) return 0;
    // The decoder is past a frame that is only partly delivered.
    int64_t const cut = m_partial.empty() ? 0 : 1;
    // When bytes are pending, one sample frame is subtracted. In milliseconds that is 1/rate
    // seconds, about 0.023 ms at 44100 Hz.
    if (mode == samples) return ov_pcm_tell(m_decoder) - cut;
    if (mode == milliseconds) {
        double const frame = 1.0 / static_cast<double>(m_format.nSamplesPerSec);
        return std::llround((ov_time_tell(m_decoder) - static_cast<double>(cut) * frame) * 1000.0);
    }
    return 0;
}

unsigned ogg_sound_streamer::take_partial(char * buffer, unsigned size) {
    size_t const left = m_partial.size() - m_partial_used;
    unsigned const n = static_cast<unsigned>(std::min<size_t>(left, size));
    if (n == 0) return 0;
    std::memcpy(buffer, m_partial.data() + m_partial_used, n);
    m_partial_used += n;
    // Once it is drained the buffer is emptied, so an empty m_partial means nothing is pending.
    if (m_partial_used == m_partial.size()) {
        m_partial.clear();
        m_partial_used = 0;
    }
    return n;
}

int64_t ogg_sound_streamer::read(char * buffer, unsigned size) {
    if (!m_valid) return 0;
    unsigned const frame = m_format.nBlockAlign;
    unsigned delivered = take_partial(buffer, size);
    while (delivered < size) {
        int section = 0;
        unsigned const wanted = size - delivered;
        if (wanted < frame) {
            // The decoder gives whole frames only: decode one, keep its end.
            m_partial.resize(frame);
            // The arguments 0, 2 and 1 ask for little-endian, 16-bit, signed samples, which
            // matches m_format.
            long got = ov_read(m_decoder, m_partial.data(), static_cast<int>(frame), 0, 2, 1, &section);
            m_partial.resize(got > 0 ? static_cast<size_t>(got) : 0);
            m_partial_used = 0;
            if (got <= 0) break;
            // With 4-byte stereo frames and 2 bytes still wanted, 4 bytes are decoded, 2 are
            // delivered and 2 are kept for the next read.
            delivered += take_partial(buffer + delivered, wanted);
            continue;
        }
        long got = ov_read(m_decoder, buffer + delivered, static_cast<int>(wanted), 0, 2, 1, &section);
        // A result of 0 at the end of the stream, or a negative error, stops the loop, so fewer
        // bytes than asked for may be returned.
        if (got <= 0) break;
        delivered += static_cast<unsigned>(got);
    }
    return delivered;
}

}  // namespace directsound
