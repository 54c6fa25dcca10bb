/*
 * Keeps an absolute value between 0 and a size, and draws a square slider at the value's fraction
 * of the bar. The value is changed by the increment and decrement buttons, by pressing the mouse
 * on the bar, or by callers. Every change goes through setValue, which clamps and notifies change
 * listeners only when the value differs.
 */
#include "engine/gui/widgets/ScrollBar.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/widgets/ButtonAdvanced.h"
#include "engine/lua/LuaHeaders.h"

namespace gui {

void SScrollBarParams::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<SScrollBarParams>("ScrollBar")
            .def(constructor<>())
            .def_readwrite("incBtn", &SScrollBarParams::incBtn)
            .def_readwrite("decBtn", &SScrollBarParams::decBtn)
            .def_readwrite("rect", &SScrollBarParams::rect)
            .def_readwrite("slider", &SScrollBarParams::slider)
            .def_readwrite("horizontal", &SScrollBarParams::horizontal)
            .def_readwrite("enabled", &SScrollBarParams::enabled)
    ];
}

ScrollBar::ScrollBar(Window * parent, DataContext * dc, SScrollBarParams & params)
    : Window(parent, true),
      step(1.0f),
      value(0),
      size(0),
      dataContext(dc),
      sliderImage(Image::fromDesc(params.slider, dc->getRenderContext())),
      horizontal(params.horizontal) {
    // A disabled bar keeps its default rectangle and has no buttons, yet draw still paints the
    // slider.
    if (!params.enabled) return;
    setRect(params.rect);
    // The buttons are made with the bar's parent as their parent, so their rects are in the
    // parent's coordinates; the bar owns them and draws them itself.
    incButton = std::make_unique<ButtonAdvanced>(parent, params.incBtn.rect, *dc, params.incBtn, true);
    incButton->registerOnClickListener([this](int b) { onScrollIncPressed(b); });
    decButton = std::make_unique<ButtonAdvanced>(parent, params.decBtn.rect, *dc, params.decBtn, true);
    decButton->registerOnClickListener([this](int b) { onScrollDecPressed(b); });
}

ScrollBar::~ScrollBar() = default;

// A fraction of the size, or 0 for a size of 0 or below.
float ScrollBar::getValue() { return size > 0 ? value / size : 0.0f; }

void ScrollBar::setSize(float size_) {
    // Clamping again may lower the value, which then notifies the listeners.
    size = size_;
    setValue(value);
}

void ScrollBar::setValue(float v) {
    // Written so that a NaN takes the size, and anything not above 0 is 0.
    float const capped = v < size ? v : size;
    float const clamped = capped > 0 ? capped : 0.0f;
    // Listeners get the absolute value and size, only on a real change. With size 10 and step 1,
    // incrementing 9.5 gives 10, and incrementing again fires nothing.
    if (clamped == value) return;
    value = clamped;
    changeListeners.fire(value, size);
}

void ScrollBar::registerOnChangeListener(Target2<float, float> const & listener) { changeListeners.push_back(listener); }

void ScrollBar::onScrollIncPressed(int) { setValue(value + step); }

void ScrollBar::onScrollDecPressed(int) { setValue(value - step); }

bool ScrollBar::onEvent(Event & event) {
    Rect const & r = rect();
    // Mask 3 accepts either of the two lowest button bits; the event still reaches Window::onEvent
    // afterwards.
    if (event.type == Event::mouse_sample && (event.buttons & 3) && r.contains(event.point)) {
        // The slider's travel is the length less one square; a bar without
        // travel has no position to give.
        int const travel = horizontal ? r.w - r.h : r.h - r.w;
        // Half the thickness is subtracted so the slider's centre lands under the pointer.
        // Example: a horizontal bar at x 0, 110 by 10, has travel 100; x 55 gives 50, so half the
        // size. Points in the first half square give negatives, clamped to 0.
        int const along = horizontal ? event.point.x - r.h / 2 - r.x : event.point.y - r.w / 2 - r.y;
        float const f = travel != 0 ? float(along) / float(travel) : 0.0f;
        setValue(f * size);
    }
    return Window::onEvent(event);
}

void ScrollBar::draw(RenderContext & rc) {
    if (!visible()) return;
    if (incButton) incButton->draw(rc);
    if (decButton) decButton->draw(rc);
    Rect const & r = rect();
    // The slider is a square as thick as the bar, offset by the fraction times the travel and
    // truncated to whole pixels.
    Rect const slider = horizontal ? Rect(r.x + static_cast<int>(getValue() * (r.w - r.h)), r.y, r.h, r.h)
                                   : Rect(r.x, r.y + static_cast<int>(getValue() * (r.h - r.w)), r.w, r.w);
    rc.drawImageRect(slider, Color(1, 1, 1, 1), sliderImage, true);
    Window::draw(rc);
}

}  // namespace gui
