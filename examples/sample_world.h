#pragma once
// The sample game's world: a terrain from a height map, described by a Lua
// script, an animated skinned character, camera-facing billboards above it, a fountain of sparks and
// streaming music, and the HUD over it. The world writes its own
// data (effects, textures, the height map, the script) into the working
// directory, as a game's tools would have made them.
#include <d3d9.h>

#include "sample_hud.h"

#include <memory>
#include <string>

class CBillboarder;
class CCamera;
class CLostResetContext;
class CTerrain;
class SampleCharacter;
class SampleSparks;
namespace directsound {
class streaming_sound;
}

class SampleWorld {
public:
    // Writes the world's files into the working directory.
    static void writeData(IDirect3DDevice9 & device);

    // Loads the caches and builds the world on the device; its music plays
    // through the sound device of the window. The HUD's build menu opens at
    // the choice given.
    SampleWorld(IDirect3DDevice9 & device, HWND window, SampleHud::Choice const & choice);
    ~SampleWorld();
    SampleWorld(SampleWorld const &) = delete;
    SampleWorld & operator=(SampleWorld const &) = delete;

    void lostDevice();
    // The camera takes the back buffer's proportions, the HUD's text its
    // size.
    void resetDevice();
    // Moves the camera along its circle, seconds into the game, and queues
    // the billboards.
    void move(int frame, float seconds);
    // Where the circling camera is, seconds into the game.
    static float circlingAngle(float seconds);
    // The player's camera: from now on it stays where the player puts it, at
    // an angle round the middle of the map and a distance from it (kept
    // from 80 to 600 units).
    void orbit(float angle, float distance);
    // Draws the terrain and the billboards; inside BeginScene/EndScene.
    void render();

    std::string describe() const;
    bool musicPlaying() const;
    // Width over height of the camera's projection.
    float aspect() const;
    // Draw calls the skinned character made over all frames.
    unsigned characterDraws() const { return mCharacterDraws; }
    SampleHud & hud() { return *mHud; }

private:
    // Radians per second: a turn in a little over six seconds.
    static constexpr float kCirclingSpeed = 1.0f;

    void fitCamera();

    IDirect3DDevice9 & mDevice;
    std::unique_ptr<CLostResetContext> mContext;
    std::unique_ptr<CCamera> mCamera;
    std::unique_ptr<CTerrain> mTerrain;
    std::unique_ptr<CBillboarder> mBillboards;
    std::unique_ptr<SampleSparks> mSparks;
    std::unique_ptr<SampleCharacter> mCharacter;
    std::unique_ptr<SampleHud> mHud;
    std::unique_ptr<directsound::streaming_sound> mMusic;
    float mInterpolation = 1.0f;
    int mFrame = 0;
    bool mPlayerCamera = false;
    float mAngle = 0.0f;
    float mDistance = 300.0f;
    unsigned mCharacterDraws = 0;
};
