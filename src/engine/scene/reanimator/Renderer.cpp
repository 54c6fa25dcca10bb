/*
 * Maps a stopwatch to a frame of a borrowed FrameStream and draws that frame as a full-screen quad
 * through an effect. The quad's texture coordinates are fixed at construction from the frame size.
 * A new texture is loaded only when the clock reaches a different frame, and a device loss drops
 * it so the next render reloads it.
 */
#include "engine/scene/reanimator/Renderer.h"

#include "engine/device/EffectRenderPass.h"
#include "engine/device/LostResetContext.h"
#include "engine/scene/reanimator/FrameStream.h"

#include <cstdint>

namespace reanimator {

namespace {

DWORD const kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Returns the smallest power of two not below size, capped at 2^31: 640 gives 1024, and 512 gives
// 512.
float nextPowerOfTwo(int size) {
    unsigned power = 1;
    while (power < static_cast<unsigned>(size) && power < 0x80000000u) power <<= 1;
    return static_cast<float>(power);
}

}  // namespace

Renderer::Renderer(CLostResetContext & context, FrameStream & stream, unsigned frameTimeMs)
    : mStream(&stream), mContext(&context), mFrameTime(frameTimeMs), mFrameIndex(-1), mTexture(nullptr) {
    seekBegin();
    int width = 0, height = 0;
    mStream->getFrameInfo(width, height);
    // The image sits in the top-left corner of its power-of-two texture.
    float const u = width > 0 ? width / nextPowerOfTwo(width) : 1.0f;
    float const v = height > 0 ? height / nextPowerOfTwo(height) : 1.0f;
    // The corners run top-left, bottom-left, top-right, bottom-right, the order a two-triangle
    // strip needs to cover clip space.
    mVertices[0] = Vertex{-1.0f, 1.0f, 0.5f, 0xFFFFFFFF, 0.0f, 0.0f};
    mVertices[1] = Vertex{-1.0f, -1.0f, 0.5f, 0xFFFFFFFF, 0.0f, v};
    mVertices[2] = Vertex{1.0f, 1.0f, 0.5f, 0xFFFFFFFF, u, 0.0f};
    mVertices[3] = Vertex{1.0f, -1.0f, 0.5f, 0xFFFFFFFF, u, v};
}

Renderer::~Renderer() {
    if (mTexture)
        mTexture->Release();
}

int Renderer::frameOfClock() {
    mStopwatch.update();
    int const last = static_cast<int>(mStream->getFrameCount()) - 1;
    if (mFrameTime == 0)
        return last;
    std::int64_t const ticks = mStopwatch.now.QuadPart - mStopwatch.start.QuadPart;
    std::int64_t const frequency = mStopwatch.frequency.QuadPart > 0 ? mStopwatch.frequency.QuadPart : 1;
    // At 40 ms per frame, 1000 ms on the clock gives frame 25, clamped to the last frame. A zero
    // frequency is read as 1 so the division cannot be by zero.
    std::int64_t const elapsedMs = ticks > 0 ? ticks * 1000 / frequency : 0;
    std::int64_t const frame = elapsedMs / mFrameTime;
    return frame < last ? static_cast<int>(frame) : last;
}

void Renderer::render(ID3DXEffect & effect, DWORD) {
    int const frame = frameOfClock();
    if (frame < 0)
        return;  // no frames
    if (frame != mFrameIndex) {
        if (mTexture)
            mTexture->Release();
        mTexture = mStream->loadFrame(frame);
        mFrameIndex = frame;
    }

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    effect.SetMatrix("matrix_world_view_projection", &identity);
    effect.SetTexture("tex_0", mTexture);
    IDirect3DDevice9 & device = mContext->device();
    device.SetFVF(kFvf);
    for (CEffectRenderPass pass(effect, 0); pass; ++pass)
        device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, mVertices, sizeof(Vertex));
    // Unbinding afterwards keeps the effect from holding a texture that a later frame change
    // releases.
    effect.SetTexture("tex_0", nullptr);
}

void Renderer::seekBegin() {
    mStopwatch.restart();
    // Setting now to start makes time read 0 until the next render updates the clock.
    mStopwatch.now = mStopwatch.start;
}

bool Renderer::isPlaying() const {
    // With n frames this holds until frame n-1 is shown. With none, -1 <= -2 fails, so an empty
    // stream never plays.
    return mFrameIndex <= static_cast<int>(mStream->getFrameCount()) - 2;
}

float Renderer::duration() const {
    return static_cast<float>(mStream->getFrameCount()) * static_cast<float>(mFrameTime) * 0.001f;
}

float Renderer::time() const {
    std::int64_t const frequency = mStopwatch.frequency.QuadPart > 0 ? mStopwatch.frequency.QuadPart : 1;
    return static_cast<float>(static_cast<double>(mStopwatch.now.QuadPart - mStopwatch.start.QuadPart) /
                              static_cast<double>(frequency));
}

void Renderer::setColor(DWORD color) {
    for (Vertex & vertex : mVertices) vertex.diffuse = color;
}

void Renderer::onLostDevice() {
    if (mTexture)
        mTexture->Release();
    mTexture = nullptr;
    // -1 matches no frame, so the next render reloads a frame even if the clock has not moved.
    mFrameIndex = -1;
}

}  // namespace reanimator
