#pragma once
// One opened DirectSound device. While a context lives the multimedia timer
// runs at the finest period the system allows.
#include <dsound.h>

namespace directsound {

class dsound_context {
public:
    // Takes the device's reference.
    explicit dsound_context(IDirectSound8 * ds);
    ~dsound_context();
    dsound_context(dsound_context const &) = delete;
    dsound_context & operator=(dsound_context const &) = delete;

    IDirectSound8 * get_ds() const { return m_ds; }
    // A secondary PCM buffer the caller owns, or null.
    IDirectSoundBuffer * create_buffer(unsigned size, unsigned channels, unsigned samplesPerSecond,
                                       unsigned bitsPerSample, unsigned flags);
    // A buffer over the same bytes with its own cursor, or null.
    IDirectSoundBuffer8 * duplicate(IDirectSoundBuffer8 & buffer);
    DSCAPS const & get_caps() const { return m_caps; }

private:
    DSCAPS m_caps;
    IDirectSound8 * m_ds;
    IDirectSoundBuffer * m_primary;  // never set; released if present
    unsigned m_period;
};

// A secondary PCM buffer, or null.
IDirectSoundBuffer * create_ds_sound_buffer(IDirectSound8 & ds, unsigned size, int channels,
                                            unsigned samplesPerSecond, unsigned bitsPerSample, unsigned flags);
// The IDirectSoundBuffer8 interface of a buffer (null if it has none);
// releases the buffer passed in.
IDirectSoundBuffer8 * query_ds8_buffer(IDirectSoundBuffer * buffer);
// The requested period clamped to what the multimedia timer supports.
unsigned getTimerResolution(unsigned requested);

// Flags of the library's buffers.
const unsigned static_buffer_flags = DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
const unsigned streaming_buffer_flags = DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;

}  // namespace directsound
