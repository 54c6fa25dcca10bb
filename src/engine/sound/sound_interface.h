#pragma once
// A playable sound, static or streaming; the game shares sounds through
// shared pointers to this interface.
namespace directsound {

class sound_interface {
public:
    virtual ~sound_interface() {}
    virtual void play(bool loop) = 0;
    virtual void stop() = 0;
    // Hundredths of a decibel, 0 = full volume.
    virtual void set_volume(long volume) = 0;
    virtual bool is_playing() const = 0;
};

}  // namespace directsound
