/*
 * Connects a check box's input to its selection. A key-down matching the shortcut and a mouse
 * click through ButtonImpl both end in implOnClicked, which plays the click sound and selects the
 * box or, for a toggling box, clears it. select tells the check listeners about each real change.
 * MouseTracker gets each event before the button state machine, and the tooltip hooks follow
 * press, release and hover. draw shows the pressed image when the box is disabled or pressed, and
 * the over image, which is the check mark, when it is selected.
 */
#include "engine/gui/widgets/CheckBox.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/WidgetFeedback.h"

namespace gui {

CheckBox::CheckBox(Window * parent, Rect const & r, DataContext & dc, ui::UIButton const & config, bool autoDim,
                   bool toggles_)
    : ButtonVisualImpl(parent, r, dc, config, autoDim),
      ToolTipImpl<CheckBox>(dc.tooltip().acquire(5)),
      shortcut(0),
      toggles(toggles_) {}

CheckBox::~CheckBox() = default;

void CheckBox::registerOnCheckListener(Target1<int> const & listener) { checkListeners.push_back(listener); }

void CheckBox::setToolTip(std::wstring const & text) {
    toolTip = text;
    setToolTipText(text);
}

void CheckBox::select(bool value) {
    // Returning early on an unchanged value means the listeners never hear repeats; for example,
    // clicking a selected box that does not toggle fires nothing.
    if (selected() == value) return;
    Selectable::select(value);
    checkListeners.fire(selected() ? 1 : 0);
}

bool CheckBox::onEvent(Event & event) {
    if (event.type == Event::key_down) {
        // A shortcut of 0 never matches. A match clicks as button 1 at rect().position(), and the
        // key event is still left unconsumed.
        if (shortcut != 0 && event.key == shortcut) implOnClicked(1, rect().position());
        return false;
    }
    // If MouseTracker consumes a sample, the press and release state machine does not see it.
    if (MouseTracker<CheckBox>::onEvent(rect(), event)) return true;
    if (ButtonImpl<CheckBox>::onEvent(rect(), event)) return true;
    return Window::onEvent(event);
}

void CheckBox::implOnPressed(int buttons, Point const & point) {
    ToolTipImpl<CheckBox>::implOnPressed(dataCtx(), buttons, point);
}

void CheckBox::implOnReleased(int buttons, Point const & point, bool inside) {
    ToolTipImpl<CheckBox>::implOnReleased(dataCtx(), buttons, point, inside);
}

void CheckBox::implOnClicked(int, Point const &) {
    if (!isEnabled()) return;
    playClickSound(dataCtx());
    // A box that does not toggle stays selected when clicked while selected.
    bool const clear = selected() && toggles;
    select(!clear);
    // Touches nothing of the box, which a check listener may have destroyed.
    logGuiLine("CheckBox.OnClick");
}

void CheckBox::implOnMouseEnter(Point const & point) {
    ToolTipImpl<CheckBox>::implOnMouseEnter(dataCtx(), point);
    logGuiLine("CheckBox.OnMouseEnter");
}

void CheckBox::implOnMouseLeave(Point const &) {
    ToolTipImpl<CheckBox>::implOnMouseLeave(dataCtx());
    logGuiLine("CheckBox.OnMouseLeave");
}

void CheckBox::setVisible(bool visible) {
    // hide() runs only when hiding; showing goes straight to the base.
    if (!visible) hide();
    ButtonVisualImpl::setVisible(visible);
}

void CheckBox::draw(RenderContext & rc) {
    EStates s = ButtonVisualImpl::normal;
    // A disabled box shows the pressed image whatever its selection.
    if (!isEnabled() || state() == ButtonImpl<CheckBox>::pressed)
        s = ButtonVisualImpl::pressed;
    else if (selected())
        s = ButtonVisualImpl::over;
    ButtonVisualImpl::draw(rc, s);
}

}  // namespace gui
