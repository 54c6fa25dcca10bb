/*
 * Wraps an opened DirectSound device: it reads the device's capabilities and raises the multimedia
 * timer resolution for as long as the context lives. It also builds plain PCM secondary buffers,
 * or duplicates of existing ones, on that device. The period raised in the constructor is the same
 * one lowered in the destructor, so the two calls stay paired.
 */
#include "engine/sound/dsound_context.h"
#include "engine/console/Console.h"

#include <mmsystem.h>

#include <algorithm>

namespace directsound {

unsigned getTimerResolution(unsigned requested) {
    TIMECAPS caps = {};
    if (timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR) {
        con::getChannel("error") << "timeGetDevCaps in getTimerResolution failed" << con::endl;
    }
    // The request is clamped into the range timeGetDevCaps reports, so a request of 0 gives
    // wPeriodMin, the finest period available.
    return std::min(std::max(requested, static_cast<unsigned>(caps.wPeriodMin)), static_cast<unsigned>(caps.wPeriodMax));
}

dsound_context::dsound_context(IDirectSound8 * ds) : m_caps(), m_ds(ds), m_primary(nullptr), m_period(0) {
    m_caps.dwSize = sizeof(DSCAPS);
    if (m_ds) m_ds->GetCaps(&m_caps);
    m_period = getTimerResolution(0);
    if (timeBeginPeriod(m_period) != TIMERR_NOERROR) {
        con::getChannel("error") << "timeBeginPeriod in dsound_context::dsound_context() failed, timer resolution "
                                 << m_period << con::endl;
    }
}

dsound_context::~dsound_context() {
    if (m_primary) m_primary->Release();
    // The device reference taken over at construction is released here.
    if (m_ds) m_ds->Release();
    if (timeEndPeriod(m_period) != TIMERR_NOERROR) {
        con::getChannel("error") << "timeEndPeriod in dsound_context::~dsound_context() failed, timer resolution "
                                 << m_period << con::endl;
    }
}

IDirectSoundBuffer * dsound_context::create_buffer(unsigned size, unsigned channels, unsigned samplesPerSecond,
                                                   unsigned bitsPerSample, unsigned flags) {
    if (!m_ds) return nullptr;
    return create_ds_sound_buffer(*m_ds, size, static_cast<int>(channels), samplesPerSecond, bitsPerSample, flags);
}

IDirectSoundBuffer8 * dsound_context::duplicate(IDirectSoundBuffer8 & buffer) {
    if (!m_ds) return nullptr;
    IDirectSoundBuffer * copy = nullptr;
    if (FAILED(m_ds->DuplicateSoundBuffer(&buffer, &copy)) || !copy) return nullptr;
    // query_ds8_buffer releases the plain copy, which leaves the caller one reference to the
    // IDirectSoundBuffer8 interface.
    return query_ds8_buffer(copy);
}

IDirectSoundBuffer * create_ds_sound_buffer(IDirectSound8 & ds, unsigned size, int channels,
                                            unsigned samplesPerSecond, unsigned bitsPerSample, unsigned flags) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = samplesPerSecond;
    // Bytes per sample frame: 2 channels of 16 bits give 4, and at 44100 Hz the average rate is
    // 176400 bytes per second.
    format.nBlockAlign = static_cast<WORD>(channels * bitsPerSample / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * samplesPerSecond;
    format.wBitsPerSample = static_cast<WORD>(bitsPerSample);
    format.cbSize = 18;

    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = flags;
    desc.dwBufferBytes = size;
    // A size of 0 passes no format, as DirectSound requires of a primary-buffer description.
    desc.lpwfxFormat = size != 0 ? &format : nullptr;
    desc.guid3DAlgorithm = DS3DALG_DEFAULT;

    IDirectSoundBuffer * buffer = nullptr;
    if (FAILED(ds.CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
    return buffer;
}

IDirectSoundBuffer8 * query_ds8_buffer(IDirectSoundBuffer * buffer) {
    if (!buffer) return nullptr;
    IDirectSoundBuffer8 * buffer8 = nullptr;
    if (FAILED(buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void **>(&buffer8)))) {
        buffer8 = nullptr;
    }
    // On success QueryInterface added its own reference, so dropping the passed one leaves only
    // the returned interface. On failure the buffer is freed and null is returned.
    buffer->Release();
    return buffer8;
}

}  // namespace directsound
