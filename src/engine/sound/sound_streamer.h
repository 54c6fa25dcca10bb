#pragma once
// A decoder that delivers the PCM bytes of a sound file on demand.
#include <mmreg.h>

#include <cstdint>

namespace directsound {

class sound_streamer {
public:
    // Of type int, so a caller's value outside the two is well defined and
    // simply answered with 0.
    enum seek_mode : int {
        samples = 1,       // sample frames: one sample of every channel
        milliseconds = 2,
    };

    virtual ~sound_streamer() {}
    // The source was opened and its format is known.
    virtual bool is_valid() = 0;
    virtual unsigned get_caps() const = 0;
    // The length of the sound; 0 for an unknown mode.
    virtual int64_t get_size(seek_mode mode) = 0;
    // The PCM format delivered, or null.
    virtual WAVEFORMATEX const * get_format() = 0;
    // An unknown mode seeks nowhere.
    virtual void seek_to_position(int64_t position, seek_mode mode) = 0;
    virtual int64_t get_position(seek_mode mode) = 0;
    // The number of bytes delivered: fewer than asked at the end of the
    // sound, 0 after it; -1 when reading fails.
    virtual int64_t read(char * buffer, unsigned size) = 0;
};

// The byte value of silence in PCM data of the format: unsigned 8-bit
// samples are centred on 0x80, 16-bit ones on 0.
inline int silence_byte(WAVEFORMATEX const & format) { return format.wBitsPerSample == 8 ? 0x80 : 0; }

}  // namespace directsound
