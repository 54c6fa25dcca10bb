#pragma once
// A movie player: a frame stream (one packed file or a list of image
// files), its renderer and an optional streaming sound track that starts
// with the player and stops when the player goes.
#include <memory>
#include <string>

#include <d3d9.h>

class CLostResetContext;

namespace directsound {
class sound_interface;
}

namespace reanimator {

class FrameStream;
class Renderer;

class Reanimator {
public:
    // A packed movie. The sound id names a streaming sound of the sound
    // cache (which must exist when the id is not empty); it plays at once.
    Reanimator(CLostResetContext & context, std::string const & packedPath, std::string const & soundId,
               unsigned frameTimeMs);
    // A movie of loose images listed in listPath, each found at prefix +
    // name. A list that cannot be opened gives a player that shows nothing
    // and is never playing.
    Reanimator(CLostResetContext & context, std::string const & listPath, std::string const & soundId,
               unsigned frameTimeMs, std::string const & prefix);
    // Stops the sound track with the player.
    ~Reanimator();
    Reanimator(Reanimator const &) = delete;
    Reanimator & operator=(Reanimator const &) = delete;

    // Draws the current frame with "video_playback.fx" inside the caller's scene.
    void render();
    // Clears depth and stencil and draws the frame in a scene of its own;
    // presenting is the caller's.
    void present();
    float time() const;
    float duration() const;
    bool isPlaying() const;
    void setColor(DWORD color);

    Renderer * getRenderer() const { return mRenderer.get(); }
    std::shared_ptr<directsound::sound_interface> const & getSoundTrack() const { return mSound; }

private:
    void startSound(std::string const & soundId);

    CLostResetContext * mContext;
    std::unique_ptr<FrameStream> mStream;  // declared first: the renderer borrows it
    std::unique_ptr<Renderer> mRenderer;
    std::string mPrefix;
    std::shared_ptr<directsound::sound_interface> mSound;
};

}  // namespace reanimator
