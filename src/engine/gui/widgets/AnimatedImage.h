#pragma once
// An image that cycles through its frames at a fixed rate, switching only
// when drawn. The frames are child windows of their own; the one on show is
// the only visible one.
#include "engine/gui/Window.h"

#include <cstdint>
#include <list>
#include <memory>

struct lua_State;

namespace gui {

class DataContext;
class ImageRectangle;

// Lua "AnimatedImageParams". The record owns its frame descriptions; copies
// are deep.
struct SAnimatedImageParams {
    Rect rect;
    std::list<ImageDesc *> frameArray;
    float framesPerSecond;

    SAnimatedImageParams();
    SAnimatedImageParams(SAnimatedImageParams const & other);
    SAnimatedImageParams & operator=(SAnimatedImageParams const & other);
    ~SAnimatedImageParams();

    // Appends a copy of the description (none for null).
    void addFrame(ImageDesc * frame);

    static void bind(lua_State * L);

private:
    void clearFrames();
};

class AnimatedImage : public Window {
public:
    AnimatedImage(Window * parent, DataContext * dc, SAnimatedImageParams & params);
    ~AnimatedImage() override;

    // Steps to the next frame when a frame's time has passed since the last
    // step (the first draw steps at once), then draws the frame on show.
    void draw(RenderContext & rc) override;

    // The index of the frame on show.
    int currentFrame() const;
    int frameCount() const { return static_cast<int>(frames.size()); }

private:
    [[maybe_unused]] DataContext * dataContext;  // kept as the widget's record of its context
    std::list<std::unique_ptr<ImageRectangle>> frames;
    std::list<std::unique_ptr<ImageRectangle>>::iterator current;
    float framesPerSecond;
    std::int64_t lastSwitch;  // milliseconds of the performance counter
};

}  // namespace gui
