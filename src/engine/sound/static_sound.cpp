/*
 * Plays a sound decoded in full into one buffer when the object is built. The constructor sizes
 * the buffer from the streamer's frame count and format, locks the whole buffer, reads the PCM
 * into it and pads any shortfall with silence. play, stop, set_volume and is_playing then work
 * only on that buffer, and do nothing when construction left it null. Before each play, a lost
 * buffer gets its memory back through restore_buffer, which the streaming sound's check_restore
 * also uses.
 */
#include "engine/sound/static_sound.h"
#include "engine/sound/dsound_context.h"
#include "engine/sound/dsound_error.h"
#include "engine/sound/sound_streamer.h"

#include <cstring>

namespace directsound {

void restore_buffer(IDirectSoundBuffer8 & buffer) {
    DWORD status = 0;
    // Only a buffer that reports itself lost is restored. A failed status query is treated as
    // nothing to do.
    if (FAILED(buffer.GetStatus(&status)) || !(status & DSBSTATUS_BUFFERLOST)) return;
    // There are at most 11 tries, with 10 ms sleeps between them. Any result other than still-lost
    // ends the loop, whether it is success or some other error.
    for (int attempt = 0; attempt < 11; ++attempt) {
        if (buffer.Restore() != DSERR_BUFFERLOST) return;
        Sleep(10);
    }
}

static_sound::static_sound(dsound_context & context, sound_streamer & streamer)
    : m_context(&context), m_streamer(&streamer), m_buffer(nullptr) {
    WAVEFORMATEX const * format = m_streamer->get_format();
    if (!format) return;
    int64_t frames = m_streamer->get_size(sound_streamer::samples);
    // Bytes are frames × bytes per sample × channels. For example, 44100 frames of 16-bit stereo
    // give 44100 × 2 × 2 = 176400.
    int64_t bytes = frames * (format->wBitsPerSample / 8) * format->nChannels;
    // Longer than any buffer can be: left silent rather than cut short.
    if (bytes <= 0 || bytes > DSBSIZE_MAX) return;
    m_buffer = query_ds8_buffer(m_context->create_buffer(static_cast<unsigned>(bytes), format->nChannels,
                                                         format->nSamplesPerSec, format->wBitsPerSample,
                                                         static_buffer_flags));
    if (!m_buffer) return;
    void * data = nullptr;
    DWORD size = 0;
    if (FAILED(m_buffer->Lock(0, 0, &data, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) return;
    int64_t got = m_streamer->read(static_cast<char *>(data), size);
    // A failed read counts as nothing read, so the whole buffer is filled with silence; a short
    // read is padded from where it stopped.
    if (got < 0) got = 0;
    std::memset(static_cast<char *>(data) + got, silence_byte(*format), size - static_cast<DWORD>(got));
    m_buffer->Unlock(data, size, nullptr, 0);
}

static_sound::~static_sound() {
    if (m_buffer) m_buffer->Release();
    // The streamer is owned here and deleted with the sound, although only the constructor reads
    // from it.
    delete m_streamer;
}

void static_sound::restore() {
    if (m_buffer) restore_buffer(*m_buffer);
}

void static_sound::play(bool loop) {
    if (!m_buffer) return;
    restore();
    HRESULT hr = m_buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    if (FAILED(hr)) dsound_error(hr, "static_sound::play: Failed");
}

void static_sound::stop() {
    if (!m_buffer) return;
    m_buffer->Stop();
    // Stop alone leaves the play cursor where it halted.
    m_buffer->SetCurrentPosition(0);
}

void static_sound::set_volume(long volume) {
    if (!m_buffer) return;
    HRESULT hr = m_buffer->SetVolume(static_cast<LONG>(volume));
    if (FAILED(hr)) dsound_error(hr, "Error setting volume");
}

bool static_sound::is_playing() const {
    if (!m_buffer) return false;
    DWORD status = 0;
    return SUCCEEDED(m_buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

}  // namespace directsound
