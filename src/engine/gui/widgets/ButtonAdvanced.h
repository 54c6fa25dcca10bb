#pragma once
// A button configured by a ui::UIButton record: click and double-click
// listeners, auto-repeat, a shortcut key and a tooltip from the record. Two
// clicks within the record's double-click time are a double click; a button
// with click listeners only hears a double click as a second click.
#include "engine/gui/MouseTracker.h"
#include "engine/gui/RepeatTimers.h"
#include "engine/gui/Target.h"
#include "engine/gui/widgets/ButtonImpl.h"
#include "engine/gui/widgets/ButtonVisualImpl.h"
#include "engine/gui/widgets/ToolTipImpl.h"

#include <memory>
#include <string>

namespace gui {

class Timer;

// The key code of a shortcut text: "#" and a decimal code, or one
// character (a lower-case letter stands for its key, the upper-case code);
// 0 for no text.
int shortcutKeyCode(std::string const & text);

class ButtonAdvanced : public ButtonVisualImpl,
                       public ButtonImpl<ButtonAdvanced>,
                       public MouseTracker<ButtonAdvanced>,
                       public ToolTipImpl<ButtonAdvanced> {
public:
    ButtonAdvanced(Window * parent, Rect const & rect, DataContext & dc, ui::UIButton const & config, bool autoDim);
    ~ButtonAdvanced() override;

    // A disabled button shows its pressed image.
    void draw(RenderContext & rc) override;
    // Hiding hides the tooltip.
    void setVisible(bool visible) override;

    // Also a double-click listener while there is none.
    void registerOnClickListener(Target1<int> const & listener);
    void registerOnDoubleclickListener(Target1<int> const & listener);
    void setToolTip(std::wstring const & text);
    std::wstring const & getToolTip() const { return toolTip; }
    void setShortcut(int key) { shortcut = key; }
    int getShortcut() const { return shortcut; }

    void implOnPressed(int buttons, Point const & point);
    void implOnReleased(int buttons, Point const & point, bool inside);
    void implOnClicked(int buttons, Point const & point);
    void implOnMouseEnter(Point const & point);
    void implOnMouseLeave(Point const & point);

protected:
    // The shortcut key clicks and is consumed.
    bool onEvent(Event & event) override;
    void createTimers(int delay, int speed);
    void onDelayFinished();
    void onRepeatEvent();
    void onDoubleclickFinished();

private:
    void startDoubleClickTimer();

    TargetList<Target1<int>> clickListeners;
    TargetList<Target1<int>> doubleClickListeners;
    RepeatTimers repeat;
    std::shared_ptr<Timer> doubleClickTimer;
    int pressButtons;
    int shortcut;
    std::wstring toolTip;
    bool doubleClickRunning;
    int clickCount;
};

}  // namespace gui
