#pragma once
// A sound decoded completely into one buffer at construction.
#include "engine/sound/sound_interface.h"

#include <dsound.h>

namespace directsound {

class dsound_context;
class sound_streamer;

class static_sound : public sound_interface {
public:
    // Takes ownership of the streamer. Without a format or a buffer the
    // sound stays silent.
    static_sound(dsound_context & context, sound_streamer & streamer);
    ~static_sound() override;
    static_sound(static_sound const &) = delete;
    static_sound & operator=(static_sound const &) = delete;

    void play(bool loop) override;
    // A later play starts from the beginning.
    void stop() override;
    void set_volume(long volume) override;
    bool is_playing() const override;

private:
    void restore();

    dsound_context * m_context;
    sound_streamer * m_streamer;
    IDirectSoundBuffer8 * m_buffer;
};

// Gives a lost buffer its memory back, trying for about 100 ms.
void restore_buffer(IDirectSoundBuffer8 & buffer);

}  // namespace directsound
