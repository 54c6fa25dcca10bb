/*
 * Implements the frame-cycling image and the Lua view of its parameters. SAnimatedImageParams owns
 * heap copies of its frame descriptions: copying, assignment, addFrame and the Lua setter all
 * copy, and clearFrames deletes them. The constructor turns each description into a hidden
 * ImageRectangle child that the frames list owns. draw moves the current iterator forward by the
 * performance counter and shows that frame.
 */
#include "engine/gui/widgets/AnimatedImage.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/lua/LuaHeaders.h"

#include <windows.h>

namespace gui {

namespace {

// Monotonic milliseconds of the high-resolution counter.
std::int64_t counterMilliseconds() {
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    // A zero frequency returns 0 rather than dividing by it.
    if (frequency.QuadPart == 0) return 0;
    // Example: a count of 25,000,000,000 at 10,000,000 ticks per second gives 2,500,000 ms.
    return count.QuadPart * 1000 / frequency.QuadPart;
}

// Lua sees the frames as a table of image descriptions.
luabind::object framesOf(SAnimatedImageParams const & params, lua_State * L) {
    luabind::object table = luabind::newtable(L);
    int index = 1;
    // Lua tables are indexed from 1.
    for (ImageDesc const * frame : params.frameArray) table[index++] = *frame;
    return table;
}

void setFrames(SAnimatedImageParams & params, luabind::object const & table) {
    // Reads into a temporary and swaps it in, so the old frames are deleted along with the
    // temporary. A failing cast leaves params as they were, and a value that is not a table
    // empties the list.
    SAnimatedImageParams read;
    if (luabind::type(table) == LUA_TTABLE)
        for (luabind::iterator it(table), end; it != end; ++it) {
            ImageDesc frame = luabind::object_cast<ImageDesc>(*it);
            read.addFrame(&frame);
        }
    params.frameArray.swap(read.frameArray);
}

}  // namespace

SAnimatedImageParams::SAnimatedImageParams() : framesPerSecond(0) {}

SAnimatedImageParams::SAnimatedImageParams(SAnimatedImageParams const & other)
    : rect(other.rect), framesPerSecond(other.framesPerSecond) {
    for (ImageDesc const * frame : other.frameArray) frameArray.push_back(new ImageDesc(*frame));
}

SAnimatedImageParams & SAnimatedImageParams::operator=(SAnimatedImageParams const & other) {
    if (this == &other) return *this;
    // Copy and swap: the old frames end up in copy, and its destructor deletes them.
    SAnimatedImageParams copy(other);
    rect = copy.rect;
    framesPerSecond = copy.framesPerSecond;
    frameArray.swap(copy.frameArray);
    return *this;
}

SAnimatedImageParams::~SAnimatedImageParams() { clearFrames(); }

void SAnimatedImageParams::clearFrames() {
    for (ImageDesc * frame : frameArray) delete frame;
    frameArray.clear();
}

void SAnimatedImageParams::addFrame(ImageDesc * frame) {
    if (frame) frameArray.push_back(new ImageDesc(*frame));
}

void SAnimatedImageParams::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<SAnimatedImageParams>("AnimatedImageParams")
            .def(constructor<>())
            .def("addFrame", &SAnimatedImageParams::addFrame)
            .def_readwrite("rect", &SAnimatedImageParams::rect)
            .def_readwrite("framesPerSecond", &SAnimatedImageParams::framesPerSecond)
            .property("frameArray", &framesOf, &setFrames)
    ];
}

AnimatedImage::AnimatedImage(Window * parent, DataContext * dc, SAnimatedImageParams & params)
    : Window(parent, true), dataContext(dc), framesPerSecond(params.framesPerSecond), lastSwitch(0) {
    setRect(params.rect);
    for (ImageDesc const * desc : params.frameArray) {
        auto frame = std::make_unique<ImageRectangle>(this, Rect(), Image::fromDesc(*desc, dc->getRenderContext()), true);
        frame->setGlobalRect(params.rect);
        frame->setVisible(false);
        frames.push_back(std::move(frame));
    }
    current = frames.begin();
}

AnimatedImage::~AnimatedImage() = default;

int AnimatedImage::currentFrame() const {
    return static_cast<int>(std::distance(frames.begin(), std::list<std::unique_ptr<ImageRectangle>>::const_iterator(current)));
}

void AnimatedImage::draw(RenderContext & rc) {
    // Returning on an empty list means current is never end() below. The frame on show is hidden
    // first so that, after a step, only the new one is visible.
    if (!visible() || frames.empty()) return;
    (*current)->setVisible(false);
    std::int64_t const now = counterMilliseconds();
    // Without a rate the interval is endless: the first frame stays.
    if (framesPerSecond > 0 && double(lastSwitch) + 1000.0 / framesPerSecond < double(now)) {
        // At 4 frames per second a frame lasts 250 ms. With lastSwitch at 1000, a draw at 1251
        // steps forward, and a step from the last frame wraps to the first.
        if (++current == frames.end()) current = frames.begin();
        lastSwitch = now;
    }
    (*current)->setVisible(true);
    (*current)->draw(rc);
    Window::draw(rc);
}

}  // namespace gui
