#pragma once
// A value between 0 and a size, with an increment and a decrement button
// and a square slider. Pressing inside the bar moves the value to the
// pointer; listeners hear every change with (value, size).
#include "engine/gui/Image.h"
#include "engine/gui/Target.h"
#include "engine/gui/widgets/UIButton.h"
#include "engine/gui/Window.h"

#include <memory>

struct lua_State;

namespace gui {

class ButtonAdvanced;
class DataContext;

// Lua "ScrollBar".
struct SScrollBarParams {
    Rect rect;
    ImageDesc slider;
    bool horizontal = false;
    bool enabled = false;
    ui::UIButton incBtn;
    ui::UIButton decBtn;

    static void bind(lua_State * L);
};

class ScrollBar : public Window {
public:
    // Disabled parameters give a bar without rectangle and buttons. The
    // buttons are children of the bar's parent, owned by the bar.
    ScrollBar(Window * parent, DataContext * dc, SScrollBarParams & params);
    ~ScrollBar() override;

    // The buttons, the slider, then the children.
    void draw(RenderContext & rc) override;
    // Doesn't take the capture: a drag moves the value while the pointer
    // stays inside the bar.
    bool onEvent(Event & event) override;

    // The value as a fraction of the size; 0 without a size.
    virtual float getValue();
    virtual void setStep(float step_) { step = step_; }
    // Clamps the value again.
    virtual void setSize(float size_);
    // Clamped to 0..size; listeners hear a change.
    virtual void setValue(float value_);
    virtual void registerOnChangeListener(Target2<float, float> const & listener);

    void doScroll(float delta) { setValue(value + delta); }
    float rawValue() const { return value; }
    float getSize() const { return size; }
    float getStep() const { return step; }
    ButtonAdvanced * incrementButton() const { return incButton.get(); }
    ButtonAdvanced * decrementButton() const { return decButton.get(); }

protected:
    void onScrollIncPressed(int buttons);
    void onScrollDecPressed(int buttons);

private:
    std::unique_ptr<ButtonAdvanced> incButton;
    std::unique_ptr<ButtonAdvanced> decButton;
    TargetList<Target2<float, float>> changeListeners;
    float step;
    float value;
    float size;
    [[maybe_unused]] DataContext * dataContext;  // kept as the widget's record of its context
    Image sliderImage;
    bool horizontal;
};

}  // namespace gui
