/*
 * Implements the image button. onEvent offers each event first to the shortcut check, then to
 * MouseTracker and ButtonImpl, which call back the impl hooks here, and last to the base. A press
 * starts the optional auto-repeat timers, and the repeat callback replays a click with the buttons
 * of that press; a release stops them. A click plays the click sound and fires the listeners. The
 * tooltip follows presses, releases and the mouse entering and leaving.
 */
#include "engine/gui/widgets/Button.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/WidgetFeedback.h"

namespace gui {

Button::Button(Window * parent, Rect const & r, DataContext & dc, Image const & still, Image const & over,
               Image const & pressed, bool alphaBlend_, bool autoRepeat)
    : Window(parent, true),
      ToolTipImpl<Button>(dc.tooltip().acquire(5)),
      stillImage(still),
      overImage(over),
      pressedImage(pressed),
      dataContext(&dc),
      pressButtons(0),
      alphaBlend(alphaBlend_),
      shortcut(0) {
    // Runs once the Window base exists, and the rectangle is taken relative to the parent.
    setRect(r);
    if (autoRepeat) createTimers();
}

Button::Button(Window * parent, Rect const & r, DataContext & dc, bool autoRepeat)
    : Button(parent, r, dc, Image(), Image(), Image(), true, autoRepeat) {}

// Touches nothing of the data context, which may be gone already.
Button::~Button() { repeat.release(); }

void Button::createTimers() {
    repeat.create(500, 200, Target0([this] { onDelayFinished(); }), Target0([this] { onRepeatEvent(); }));
}

void Button::onDelayFinished() { repeat.delayFinished(*dataContext); }

void Button::onRepeatEvent() {
    logGuiLine("Button.onRepeatEvent");
    // The point is the button's own position, not the mouse's.
    implOnClicked(pressButtons, rect().position());
}

void Button::registerOnClickListener(Target1<int> const & listener) { clickListeners.push_back(listener); }

bool Button::onEvent(Event & event) {
    if (event.type == Event::key_down) {
        // Not consumed: other windows see the key too.
        if (shortcut != 0 && event.key == shortcut) implOnClicked(1, rect().position());
        return false;
    }
    if (MouseTracker<Button>::onEvent(rect(), event)) return true;
    if (ButtonImpl<Button>::onEvent(rect(), event)) return true;
    return Window::onEvent(event);
}

void Button::implOnPressed(int buttons, Point const & point) {
    ToolTipImpl<Button>::implOnPressed(*dataContext, buttons, point);
    if (repeat.exists()) {
        repeat.start(*dataContext);
        // Stored only when timers exist, since only the repeat callback reads it.
        pressButtons = buttons;
    }
}

void Button::implOnReleased(int buttons, Point const & point, bool inside) {
    ToolTipImpl<Button>::implOnReleased(*dataContext, buttons, point, inside);
    // Stopped on every release, inside the button or not.
    repeat.stop(*dataContext);
}

void Button::implOnClicked(int buttons, Point const &) {
    playClickSound(*dataContext);
    // A listener may destroy the button: then nothing of it is touched.
    if (!clickListeners.fire(buttons)) return;
    logGuiLine("Button.OnClick");
}

void Button::implOnMouseEnter(Point const & point) {
    ToolTipImpl<Button>::implOnMouseEnter(*dataContext, point);
    logGuiLine("Button.OnMouseEnter");
}

void Button::implOnMouseLeave(Point const &) {
    ToolTipImpl<Button>::implOnMouseLeave(*dataContext);
    logGuiLine("Button.OnMouseLeave");
}

void Button::draw(RenderContext & rc) {
    if (!visible()) return;
    Image const * image = &stillImage;
    // The still image is used unless ButtonImpl reports pressed or over. Without a texture the
    // button itself draws nothing, but its children are still drawn.
    if (state() == pressed)
        image = &pressedImage;
    else if (state() == over)
        image = &overImage;
    if (image->hasTexture()) rc.drawImageRect(rect(), Color(1, 1, 1, 1), *image, alphaBlend);
    Window::draw(rc);
}

}  // namespace gui
