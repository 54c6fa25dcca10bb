#pragma once
// The sample game's character: a skinned mesh from an X file, posed each
// frame by a clip of its animation set, whose marker track tells the game
// when a footstep lands.
#include <d3d9.h>

#include <memory>
#include <string>

class CCamera;
class CLostResetContext;

class SampleCharacter {
public:
    // Writes the character, its animation set, effect and skin texture.
    static void writeData(IDirect3DDevice9 & device);

    // The texture and effect caches must be up; starts the character and
    // animation-set caches.
    SampleCharacter(IDirect3DDevice9 & device, CLostResetContext & context, CCamera const & camera);
    ~SampleCharacter();
    SampleCharacter(SampleCharacter const &) = delete;
    SampleCharacter & operator=(SampleCharacter const &) = delete;

    // Poses the character for the frame and hears its markers.
    void move(int frame);
    // Inside the scene; returns the draw calls it made.
    unsigned render();

    std::string describe() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};
