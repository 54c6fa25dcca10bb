/*
 * Implements the configured button. A press or click starts the double-click timer once. Each
 * click is counted: the first fires the click listeners, and a second one before the timer fires
 * fires the double-click listeners. Either way, onDoubleclickFinished stops the timer and resets
 * the count. Auto-repeat replays clicks with the buttons of the press through the same counting. A
 * disabled button still drives the tooltip and stops repeats, but it neither clicks nor starts
 * timers.
 */
#include "engine/gui/widgets/ButtonAdvanced.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/Timer.h"
#include "engine/gui/WidgetFeedback.h"

#include <cstdlib>

namespace gui {

int shortcutKeyCode(std::string const & text) {
    if (text.empty()) return 0;
    // Examples: "#112" gives 112, "c" gives 'C' (67), and "" gives 0. std::atoi gives 0 for text
    // it cannot read.
    if (text[0] == '#') return std::atoi(text.c_str() + 1);
    unsigned char const c = static_cast<unsigned char>(text[0]);
    // Key codes of letters are the upper-case characters; the lower-case
    // codes are other keys (the numeric pad).
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    return c;
}

ButtonAdvanced::ButtonAdvanced(Window * parent, Rect const & r, DataContext & dc, ui::UIButton const & config,
                               bool autoDim)
    : ButtonVisualImpl(parent, r, dc, config, autoDim),
      ToolTipImpl<ButtonAdvanced>(dc.tooltip().acquire(5)),
      doubleClickTimer(std::make_shared<Timer>(config.doubleClickTime)),
      pressButtons(0),
      shortcut(0),
      doubleClickRunning(false),
      clickCount(0) {
    // The repeat timers exist only with auto-repeat, and their delay and speed come from the
    // record.
    if (config.autoRepeat) createTimers(config.repeatDelay, config.repeatSpeed);
    shortcut = shortcutKeyCode(config.shortcut);
    setToolTip(config.tooltip);
    // When the timer fires, the pending click count is dropped.
    doubleClickTimer->registerListener(Target0([this] { onDoubleclickFinished(); }));
}

// Touches nothing of the data context, which may be gone already: it holds
// timers weakly and drops running ones that are let go.
ButtonAdvanced::~ButtonAdvanced() {
    repeat.release();
    doubleClickTimer.reset();
}

void ButtonAdvanced::createTimers(int delay, int speed) {
    repeat.create(delay, speed, Target0([this] { onDelayFinished(); }), Target0([this] { onRepeatEvent(); }));
}

void ButtonAdvanced::onDelayFinished() { repeat.delayFinished(dataCtx()); }

void ButtonAdvanced::onRepeatEvent() {
    logGuiLine("ButtonAdvanced.onRepeatEvent");
    implOnClicked(pressButtons, rect().position());
}

void ButtonAdvanced::startDoubleClickTimer() {
    logGuiLine("[DEBUG] starting dblclick timer");
    dataCtx().startTimer(doubleClickTimer, true);
    // Press and click both check this flag, so a press and its click start the timer only once.
    doubleClickRunning = true;
}

void ButtonAdvanced::onDoubleclickFinished() {
    logGuiLine("[DEBUG] stopping dblclick timer");
    // Also called on the second click, so the timer stops there too.
    dataCtx().stopTimer(doubleClickTimer);
    doubleClickRunning = false;
    clickCount = 0;
}

void ButtonAdvanced::registerOnClickListener(Target1<int> const & listener) {
    clickListeners.push_back(listener);
    // A button with only click listeners therefore also fires them for the second click of a pair.
    if (doubleClickListeners.empty()) doubleClickListeners.push_back(listener);
}

void ButtonAdvanced::registerOnDoubleclickListener(Target1<int> const & listener) {
    doubleClickListeners.push_back(listener);
}

void ButtonAdvanced::setToolTip(std::wstring const & text) {
    toolTip = text;
    setToolTipText(text);
}

bool ButtonAdvanced::onEvent(Event & event) {
    if (event.type == Event::key_down && shortcut != 0 && event.key == shortcut) {
        implOnClicked(1, rect().position());
        // Consumed even when the button is disabled, in which case implOnClicked does nothing.
        return true;
    }
    if (MouseTracker<ButtonAdvanced>::onEvent(rect(), event)) return true;
    if (ButtonImpl<ButtonAdvanced>::onEvent(rect(), event)) return true;
    return Window::onEvent(event);
}

void ButtonAdvanced::implOnPressed(int buttons, Point const & point) {
    // Comes before the enabled check, so the tooltip still reacts to presses on a disabled button.
    ToolTipImpl<ButtonAdvanced>::implOnPressed(dataCtx(), buttons, point);
    if (!isEnabled()) return;
    if (!doubleClickRunning) startDoubleClickTimer();
    if (repeat.exists()) {
        repeat.start(dataCtx());
        pressButtons = buttons;
    }
}

void ButtonAdvanced::implOnReleased(int buttons, Point const & point, bool inside) {
    ToolTipImpl<ButtonAdvanced>::implOnReleased(dataCtx(), buttons, point, inside);
    // Also when disabled meanwhile: a repeat left running would go on forever.
    repeat.stop(dataCtx());
}

void ButtonAdvanced::implOnClicked(int buttons, Point const &) {
    if (!isEnabled()) return;
    if (!doubleClickRunning) startDoubleClickTimer();
    // Example: a first click makes this 1 and fires the click listeners. A second click before the
    // timer fires makes it 2, resets it to 0 and fires the double-click listeners. If the timer
    // fires first, the next click counts as 1 again.
    ++clickCount;
    playClickSound(dataCtx());
    // A listener may destroy the button: then nothing of it is touched.
    if (clickCount == 1) {
        if (!clickListeners.fire(buttons)) return;
        logGuiLine("ButtonAdvanced.OnClick");
    } else {
        onDoubleclickFinished();
        if (!doubleClickListeners.fire(buttons)) return;
        logGuiLine("ButtonAdvanced.OnDoubleClick");
    }
}

void ButtonAdvanced::implOnMouseEnter(Point const & point) {
    ToolTipImpl<ButtonAdvanced>::implOnMouseEnter(dataCtx(), point);
    logGuiLine("ButtonAdvanced.OnMouseEnter");
}

void ButtonAdvanced::implOnMouseLeave(Point const &) {
    ToolTipImpl<ButtonAdvanced>::implOnMouseLeave(dataCtx());
    logGuiLine("ButtonAdvanced.OnMouseLeave");
}

void ButtonAdvanced::setVisible(bool visible) {
    if (!visible) hide();
    ButtonVisualImpl::setVisible(visible);
}

void ButtonAdvanced::draw(RenderContext & rc) {
    EStates s = ButtonVisualImpl::normal;
    // ButtonImpl's pressed and over states map onto ButtonVisualImpl's states of the same names;
    // anything else is normal.
    if (!isEnabled() || state() == ButtonImpl<ButtonAdvanced>::pressed)
        s = ButtonVisualImpl::pressed;
    else if (state() == ButtonImpl<ButtonAdvanced>::over)
        s = ButtonVisualImpl::over;
    ButtonVisualImpl::draw(rc, s);
}

}  // namespace gui
