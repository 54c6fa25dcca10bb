/*
 * Presents a wave_file opened for reading as a sound_streamer. The constructor copies the file's
 * format together with its extra bytes. It marks the streamer valid only for PCM with nonzero
 * channels, bits and block size. While the streamer is invalid, the other methods return 0, null
 * or -1, or do nothing.
 */
#include "engine/sound/wav_sound_streamer.h"

#include <cstring>

namespace directsound {

wav_sound_streamer::wav_sound_streamer(std::string const & path)
    : m_path(path), m_file(new wave_file), m_valid(false) {
    if (!m_file->open(path)) return;
    WAVEFORMATEX const * format = m_file->get_format();
    // The copy covers the base structure plus the cbSize extra bytes that follow it.
    m_format.resize(sizeof(WAVEFORMATEX) + format->cbSize);
    std::memcpy(m_format.data(), format, m_format.size());
    // Compressed formats cannot be handed on as PCM.
    m_valid = format->wFormatTag == WAVE_FORMAT_PCM && format->nChannels > 0 && format->wBitsPerSample > 0 &&
              format->nBlockAlign > 0;
}

wav_sound_streamer::~wav_sound_streamer() {}

int64_t wav_sound_streamer::get_size(seek_mode mode) {
    if (!m_valid || mode != samples) return 0;
    // Frames are data bytes divided by block size. For example, 176400 bytes / 4 = 44100 frames.
    return m_file->get_size() / get_format()->nBlockAlign;
}

WAVEFORMATEX const * wav_sound_streamer::get_format() {
    return m_valid ? reinterpret_cast<WAVEFORMATEX const *>(m_format.data()) : nullptr;
}

void wav_sound_streamer::seek_to_position(int64_t position, seek_mode mode) {
    if (!m_valid || position != 0 || (mode != samples && mode != milliseconds)) return;
    // Position 0 means the same point in both modes, so either mode rewinds.
    m_file->reset_file();
}

int64_t wav_sound_streamer::get_position(seek_mode) { return 0; }

int64_t wav_sound_streamer::read(char * buffer, unsigned size) {
    if (!m_valid) return -1;
    return m_file->read(reinterpret_cast<BYTE *>(buffer), size);
}

}  // namespace directsound
