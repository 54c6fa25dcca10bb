/*
 * Registers the button configuration records with the Lua module "ui" through luabind and builds
 * UIButton values with chained constructors. Every UIButton constructor runs the default one
 * first, so each button starts with its own new modifier, font 0, white text and the default
 * timings, and then overwrites the fields it is given. The modifier and the tristate images are
 * reached from Lua through accessor functions, not through plain fields.
 */
#include "engine/gui/widgets/UIButton.h"

#include "engine/lua/LuaHeaders.h"

#include <luabind/dependency_policy.hpp>
#include <luabind/std_shared_ptr_converter.hpp>

namespace ui {

namespace {

// By value: the binding would take a held pointer it is given by reference.
std::shared_ptr<UIButtonStateModifier> buttonModifier(UIButton const & button) { return button.modifier; }
// Replaces only this button's pointer, so other buttons or Lua values that still hold the old
// modifier keep it unchanged.
void setButtonModifier(UIButton & button, std::shared_ptr<UIButtonStateModifier> const & modifier) {
    button.modifier = modifier;
}

}  // namespace

// The modifier is created here, so the image constructors below can write into it without checking
// for null.
UIButton::UIButton()
    : font(0),
      textColor(1, 1, 1, 1),
      modifier(std::make_shared<UIButtonStateModifier>()),
      autoRepeat(false),
      repeatDelay(5000),
      repeatSpeed(3000),
      doubleClickTime(7000) {}

UIButton::UIButton(gui::ImageDesc const & background_) : UIButton() {
    background = background_;
    rect = background_.rect;
}

UIButton::UIButton(gui::ImageDesc const & background_, gui::Rect const & rect_) : UIButton() {
    background = background_;
    rect = rect_;
}

// Chains to the two-argument constructor, which chains to the default one, so the background and
// rect are set before the hover and press images are stored.
UIButton::UIButton(gui::ImageDesc const & background_, gui::ImageDesc const & over, gui::ImageDesc const & pressed,
                   gui::Rect const & rect_)
    : UIButton(background_, rect_) {
    // Writes into this button's own modifier; any copy made after this point shares these images.
    modifier->over = over;
    modifier->pressed = pressed;
}

void UIButtonStateModifier::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<UIButtonStateModifier, std::shared_ptr<UIButtonStateModifier>>("ButtonStateModifier")
            .def(constructor<>())
            .def_readwrite("over", &UIButtonStateModifier::over)
            .def_readwrite("pressed", &UIButtonStateModifier::pressed)
    ];
}

void UIButton::bind(lua_State * L) {
    using namespace luabind;
    // All four constructors are registered, so Lua picks one by the count and types of its
    // arguments; doubleClickTime is not in the field list, so buttons built from Lua keep the
    // value the constructor gives it.
    module(L, "ui")[
        class_<UIButton>("Button")
            .def(constructor<>())
            .def(constructor<gui::ImageDesc const &>())
            .def(constructor<gui::ImageDesc const &, gui::Rect const &>())
            .def(constructor<gui::ImageDesc const &, gui::ImageDesc const &, gui::ImageDesc const &,
                             gui::Rect const &>())
            .def_readwrite("background", &UIButton::background)
            .def_readwrite("font", &UIButton::font)
            .def_readwrite("text", &UIButton::text)
            .def_readwrite("textColor", &UIButton::textColor)
            .def_readwrite("rect", &UIButton::rect)
            .def_readwrite("tooltip", &UIButton::tooltip)
            .def_readwrite("shortcut", &UIButton::shortcut)
            .property("modifier", &buttonModifier, &setButtonModifier)
            .def_readwrite("autoRepeat", &UIButton::autoRepeat)
            .def_readwrite("repeatDelay", &UIButton::repeatDelay)
            .def_readwrite("repeatSpeed", &UIButton::repeatSpeed)
    ];
}

void UICTristateButton::bind(lua_State * L) {
    using namespace luabind;
    using Images = UICTristateButton::Images;
    // Images lives inside the button as an embedded record, so it is bound as a class of its own.
    // The dependency policy ties the returned Images object to the button, which keeps the button
    // alive as long as a script holds its images.
    module(L, "ui")[
        class_<Images>("_uic_UICTristateButton_Images")
            .def_readwrite("still", &Images::still)
            .def_readwrite("over", &Images::over)
            .def_readwrite("pressed", &Images::pressed),
        class_<UICTristateButton>("_uic_UICTristateButton")
            .def(constructor<>())
            .property("images",
                      &gui::getEmbeddedPointer<UICTristateButton, Images, &UICTristateButton::images>,
                      &gui::setEmbeddedPointer<UICTristateButton, Images, &UICTristateButton::images>,
                      dependency(result, _1))
            .def_readwrite("rect", &UICTristateButton::rect)
            .def_readwrite("toolTip", &UICTristateButton::toolTip)
            .def_readwrite("shortcut", &UICTristateButton::shortcut)
    ];
}

// The class is declared with UICTristateButton as its base, so TextButtonParams values in Lua also
// have images, rect, toolTip and shortcut; the base class has to be registered on the state first.
void STextButtonParams::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<STextButtonParams, UICTristateButton>("TextButtonParams")
            .def(constructor<>())
            .def_readwrite("strStill", &STextButtonParams::strStill)
            .def_readwrite("strOver", &STextButtonParams::strOver)
            .def_readwrite("strPressed", &STextButtonParams::strPressed)
    ];
}

void UICPlace::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<UICPlace>("UIPlace")
            .def(constructor<>())
            .def_readwrite("rect", &UICPlace::rect)
            .def_readwrite("toolTip", &UICPlace::toolTip)
    ];
}

void UIImageRect::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<UIImageRect>("_UIImageRect")
            .def(constructor<>())
            .def_readwrite("rect", &UIImageRect::rect)
            .def_readwrite("image", &UIImageRect::image)
    ];
}

}  // namespace ui
