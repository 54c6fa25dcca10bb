/*
 * Builds a movie player from either a packed movie file or a list file of loose images, hands that
 * frame stream to a Renderer that maps clock time to frames, and starts an optional streaming
 * sound beside it. The stream is made before the renderer that borrows it and let go after it.
 * Each query and draw goes to the renderer when there is one. The list constructor may leave it
 * null, and then time and duration read 0, isPlaying reads false and setColor does nothing.
 */
#include "engine/scene/reanimator/Reanimator.h"

#include "engine/device/LostResetContext.h"
#include "engine/resource/DirectSoundBundle.h"
#include "engine/resource/EffectBundle.h"
#include "engine/scene/reanimator/LooseFrameStream.h"
#include "engine/scene/reanimator/Renderer.h"
#include "engine/scene/reanimator/SolidFrameStream.h"
#include "engine/scene/SceneScope.h"
#include "engine/sound/sound_interface.h"
#include "utils/InputFiles.h"

#include <fstream>

namespace reanimator {

Reanimator::Reanimator(CLostResetContext & context, std::string const & packedPath, std::string const & soundId,
                       unsigned frameTimeMs)
    : mContext(&context) {
    mStream.reset(new SolidFrameStream(context, packedPath));
    mRenderer.reset(new Renderer(context, *mStream, frameTimeMs));
    startSound(soundId);
}

Reanimator::Reanimator(CLostResetContext & context, std::string const & listPath, std::string const & soundId,
                       unsigned frameTimeMs, std::string const & prefix)
    : mContext(&context), mPrefix(prefix) {
    std::ifstream list;
    if (utils::open_for_reading(list, listPath)) {
        mStream.reset(new LooseFrameStream(context, list, prefix));
        mRenderer.reset(new Renderer(context, *mStream, frameTimeMs));
    }
    startSound(soundId);
}

// The renderer goes before the stream it borrows, and the sound track goes last.
Reanimator::~Reanimator() {
    mRenderer.reset();
    mStream.reset();
    // A streaming sound stops when its last owner lets it go.
    mSound.reset();
}

void Reanimator::startSound(std::string const & soundId) {
    // An empty id means a silent movie, so no sound lookup is made.
    if (soundId.empty())
        return;
    mSound = CDirectSoundBundle::instance().getStreaming(CResourceId(soundId));
    if (mSound)
        mSound->play(false);
}

void Reanimator::render() {
    ID3DXEffect * effect = getEffect("video_playback.fx");
    if (mRenderer)
        mRenderer->render(*effect, 0);
}

void Reanimator::present() {
    IDirect3DDevice9 & device = mContext->device();
    // Only depth and stencil are cleared, so the colour buffer keeps its contents and the colour
    // value passed has no effect.
    device.Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFF8000, 1.0f, 0);
    CSceneScope scene(device);
    render();
}

float Reanimator::time() const {
    return mRenderer ? mRenderer->time() : 0.0f;
}

float Reanimator::duration() const {
    return mRenderer ? mRenderer->duration() : 0.0f;
}

bool Reanimator::isPlaying() const {
    return mRenderer && mRenderer->isPlaying();
}

void Reanimator::setColor(DWORD color) {
    if (mRenderer)
        mRenderer->setColor(color);
}

}  // namespace reanimator
