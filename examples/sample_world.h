#pragma once
// The sample game's world: a terrain from a height map, described by a Lua
// script, and camera-facing billboards above it. The world writes its own
// data (effects, textures, the height map, the script) into the working
// directory, as a game's tools would have made them.
#include <d3d9.h>

#include <memory>
#include <string>

class CBillboarder;
class CCamera;
class CLostResetContext;
class CTerrain;

class SampleWorld {
public:
    // Writes the world's files into the working directory.
    static void writeData(IDirect3DDevice9 & device);

    // Loads the caches and builds the world on the device.
    explicit SampleWorld(IDirect3DDevice9 & device);
    ~SampleWorld();
    SampleWorld(SampleWorld const &) = delete;
    SampleWorld & operator=(SampleWorld const &) = delete;

    void lostDevice();
    void resetDevice();
    // Moves the camera along its circle and queues the billboards.
    void move(int frame);
    // Draws the terrain and the billboards; inside BeginScene/EndScene.
    void render();

    std::string describe() const;

private:
    std::unique_ptr<CLostResetContext> mContext;
    std::unique_ptr<CCamera> mCamera;
    std::unique_ptr<CTerrain> mTerrain;
    std::unique_ptr<CBillboarder> mBillboards;
    float mInterpolation = 1.0f;
};
