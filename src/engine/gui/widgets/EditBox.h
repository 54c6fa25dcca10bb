#pragma once
// The single-line text entry: a click selects the box, which then takes
// typed characters (appended at the end; backspace removes the last one)
// up to maxLength, shows a caret '_' after the text, and reports Enter.
// It is a Selectable and may join a radio group.
#include "engine/gui/MouseTracker.h"
#include "engine/gui/Selectable.h"
#include "engine/gui/Target.h"
#include "engine/gui/widgets/ButtonImpl.h"
#include "engine/gui/widgets/ButtonVisualImpl.h"
#include "engine/gui/widgets/ToolTipImpl.h"

#include <string>

namespace gui {

class EditBox : public ButtonVisualImpl,
                public Selectable,
                public ButtonImpl<EditBox>,
                public MouseTracker<EditBox>,
                public ToolTipImpl<EditBox> {
public:
    // A negative maxLength allows any length. The label starts with the
    // record's text while the entered text starts empty.
    EditBox(Window * parent, Rect const & rect, DataContext & dc, ui::UIButton const & config, int maxLength,
            bool autoDim);
    ~EditBox() override;

    void draw(RenderContext & rc) override;
    void setVisible(bool visible) override;

    // Text-changed listeners hear a different text (1).
    virtual void setText(std::wstring const & text);
    std::wstring const & getText() const { return text; }
    // Selected listeners hear the new state before it changes.
    void select(bool selected) override;

    void registerOnSelectedListener(Target1<int> const & listener);
    // Enter while selected.
    void registerOnFinishedListener(Target1<int> const & listener);
    void registerOnTextChangedListener(Target1<int> const & listener);
    void setToolTip(std::wstring const & t);
    std::wstring const & getToolTip() const { return toolTip; }
    // Kept for the game; the box does not react to it.
    void setShortcut(int key) { shortcut = key; }
    int getShortcut() const { return shortcut; }

    void implOnPressed(int buttons, Point const & point);
    void implOnReleased(int buttons, Point const & point, bool inside);
    void implOnClicked(int buttons, Point const & point);
    void implOnMouseEnter(Point const & point);
    void implOnMouseLeave(Point const & point);

protected:
    // Typed characters while selected (not consumed), hover and the mouse.
    bool onEvent(Event & event) override;

private:
    TargetList<Target1<int>> selectedListeners;
    TargetList<Target1<int>> finishedListeners;
    TargetList<Target1<int>> textChangedListeners;
    int shortcut;
    int maxLength;
    std::wstring toolTip;
    std::wstring text;
};

}  // namespace gui
