#pragma once
// Shows the frame of a movie that belongs to the time since its start, as a
// full-screen quad drawn with an effect. Holds one decoded frame at a time;
// a slow machine skips frames rather than slowing the movie.
#include "engine/device/LostResetListener.h"
#include "utils/Stopwatch.h"

#include <d3dx9.h>

class CLostResetContext;

namespace reanimator {

class FrameStream;

class Renderer : public ILostResetListener {
public:
    // Starts the clock. The stream is borrowed. A frame time of 0 shows the
    // last frame at once.
    Renderer(CLostResetContext & context, FrameStream & stream, unsigned frameTimeMs);
    ~Renderer() override;
    Renderer(Renderer const &) = delete;
    Renderer & operator=(Renderer const &) = delete;

    // Draws the frame of the clock inside the caller's scene: the effect's
    // "matrix_world_view_projection" (identity) and "tex_0". A stream of no
    // frames draws nothing.
    void render(ID3DXEffect & effect, DWORD unused);
    // Restarts the clock (not the sound).
    void seekBegin();
    // Until the last frame has been shown.
    bool isPlaying() const;
    // Seconds.
    float duration() const;
    // Seconds on the clock at its last reading.
    float time() const;
    void setColor(DWORD color);

    // The frame shown last (-1 for none).
    int getFrameIndex() const { return mFrameIndex; }

    void onResetDevice() override {}
    // Lets the frame go; the next render loads it again.
    void onLostDevice() override;

private:
    // x, y, z, diffuse, u, v: FVF 0x142.
    struct Vertex {
        float x, y, z;
        DWORD diffuse;
        float u, v;
    };

    // The frame the clock has reached.
    int frameOfClock();

    Vertex mVertices[4];
    FrameStream * mStream;
    CStopwatch mStopwatch;
    CLostResetContext * mContext;
    unsigned mFrameTime;
    int mFrameIndex;
    IDirect3DTexture9 * mTexture;
};

}  // namespace reanimator
