#pragma once
// An image button: still, over and pressed images chosen by the mouse
// state, click listeners, a shortcut key, a tooltip and an optional
// auto-repeat while held (a first repeated click 700 ms after the press,
// then one every 200 ms).
#include "engine/gui/Image.h"
#include "engine/gui/MouseTracker.h"
#include "engine/gui/RepeatTimers.h"
#include "engine/gui/Target.h"
#include "engine/gui/widgets/ButtonImpl.h"
#include "engine/gui/widgets/ToolTipImpl.h"
#include "engine/gui/Window.h"

namespace gui {

class DataContext;

class Button : public Window, public ButtonImpl<Button>, public MouseTracker<Button>, public ToolTipImpl<Button> {
public:
    // rect is relative to the parent.
    Button(Window * parent, Rect const & rect, DataContext & dc, Image const & still, Image const & over,
           Image const & pressed, bool alphaBlend, bool autoRepeat);
    // Without images and with alpha blending on.
    Button(Window * parent, Rect const & rect, DataContext & dc, bool autoRepeat);
    ~Button() override;

    // The image of the state, when it has a texture, then the children.
    void draw(RenderContext & rc) override;

    // Listeners get the button bits of the release (1 for the shortcut key,
    // the bits of the press for a repeated click).
    void registerOnClickListener(Target1<int> const & listener);
    void setStillImage(Image const & image) { stillImage = image; }
    void setOverImage(Image const & image) { overImage = image; }
    void setPressedImage(Image const & image) { pressedImage = image; }
    void setAlphaBlend(bool alphaBlend_) { alphaBlend = alphaBlend_; }
    // A virtual-key code; 0 is no key.
    void setShortcut(int key) { shortcut = key; }
    int getShortcut() const { return shortcut; }

    void implOnPressed(int buttons, Point const & point);
    void implOnReleased(int buttons, Point const & point, bool inside);
    // Plays "menu_click" and calls the listeners.
    void implOnClicked(int buttons, Point const & point);
    void implOnMouseEnter(Point const & point);
    void implOnMouseLeave(Point const & point);

protected:
    // The shortcut key clicks without consuming the key event.
    bool onEvent(Event & event) override;
    void createTimers();
    void onDelayFinished();
    void onRepeatEvent();
    DataContext & dataCtx() const { return *dataContext; }

private:
    TargetList<Target1<int>> clickListeners;
    Image stillImage;
    Image overImage;
    Image pressedImage;
    DataContext * dataContext;
    RepeatTimers repeat;
    int pressButtons;
    bool alphaBlend;
    int shortcut;
};

}  // namespace gui
