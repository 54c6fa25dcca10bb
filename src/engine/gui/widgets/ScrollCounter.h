#pragma once
// A number with a decrement and an increment button, written in a bitmap
// font over a themed box. The number never goes below 0 from the buttons.
#include "engine/gui/DataContext.h"
#include "engine/gui/EmbeddedRecord.h"
#include "engine/gui/widgets/UIButton.h"
#include "engine/gui/Window.h"

#include <memory>

struct lua_State;

namespace gui {

class Button;
class Rectangle;

// Lua "ScrollCounterParams".
struct SScrollCounterParams {
    Rect rect;
    int initialVal = 0;
    EmbeddedRecord<ui::UICTristateButton> leftBtn;
    EmbeddedRecord<ui::UICTristateButton> rightBtn;
    EmbeddedRecord<ui::UICPlace> counterPlace;

    static void bind(lua_State * L);
};

class ScrollCounter : public Window {
public:
    ScrollCounter(Window * parent, DataContext * dc, SScrollCounterParams & params, DataContext::font_id & font);
    ~ScrollCounter() override;

    // The buttons, the number at the box's corner, then the children.
    void draw(RenderContext & rc) override;

    // Every change goes through these.
    virtual int const & getCounterValue() const { return value; }
    virtual int & getCounterValue() { return value; }

    // Back: one down while above 0; otherwise one up.
    void doScroll(bool back);

    Button & leftButtonWindow() const { return *leftButton; }
    Button & rightButtonWindow() const { return *rightButton; }

protected:
    void onScrollLeftPressed(int buttons);
    void onScrollRightPressed(int buttons);

private:
    int value;
    std::unique_ptr<Button> leftButton;
    std::unique_ptr<Button> rightButton;
    std::unique_ptr<Rectangle> place;
    DataContext * dataContext;
    DataContext::font_id font;
};

// A counter whose number is the caller's int, set to the initial value at
// construction.
class RefValueScrollCounter : public ScrollCounter {
public:
    RefValueScrollCounter(Window * parent, DataContext * dc, int & ref, SScrollCounterParams & params,
                          DataContext::font_id & font);

    int const & getCounterValue() const override { return ref; }
    int & getCounterValue() override { return ref; }

private:
    int & ref;
};

}  // namespace gui
