#pragma once
// A check box: a ui::UIButton-configured button that is also a Selectable
// (and may join a radio group). A click selects it, or clears it when the
// box toggles; check listeners hear every change as 1 or 0. The over image
// is the check mark.
#include "engine/gui/MouseTracker.h"
#include "engine/gui/Selectable.h"
#include "engine/gui/Target.h"
#include "engine/gui/widgets/ButtonImpl.h"
#include "engine/gui/widgets/ButtonVisualImpl.h"
#include "engine/gui/widgets/ToolTipImpl.h"

#include <string>

namespace gui {

class CheckBox : public ButtonVisualImpl,
                 public Selectable,
                 public ButtonImpl<CheckBox>,
                 public MouseTracker<CheckBox>,
                 public ToolTipImpl<CheckBox> {
public:
    // The record's tooltip and shortcut are not applied (setToolTip,
    // setShortcut).
    CheckBox(Window * parent, Rect const & rect, DataContext & dc, ui::UIButton const & config, bool autoDim,
             bool toggles);
    ~CheckBox() override;

    void draw(RenderContext & rc) override;
    void setVisible(bool visible) override;

    void registerOnCheckListener(Target1<int> const & listener);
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
    // The shortcut key clicks without consuming the key event.
    bool onEvent(Event & event) override;
    // A change tells the check listeners.
    void select(bool selected) override;

private:
    TargetList<Target1<int>> checkListeners;
    int shortcut;
    std::wstring toolTip;
    bool toggles;
};

}  // namespace gui
