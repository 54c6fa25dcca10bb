#pragma once
// Visual configuration records of buttons that Lua scripts fill (module
// "ui"), shared by the widgets, the theme and the HUD records.
#include "engine/gui/EmbeddedRecord.h"
#include "engine/gui/Types.h"

#include <memory>
#include <string>

struct lua_State;

namespace ui {

// The looks a button takes on hover and press. Lua "ButtonStateModifier".
struct UIButtonStateModifier {
    gui::ImageDesc over;
    gui::ImageDesc pressed;

    static void bind(lua_State * L);
};

// A button's look and behaviour. Lua "Button". Copies share the modifier.
struct UIButton {
    gui::ImageDesc background;
    std::wstring text;
    int font;  // a DataContext::font_id slot
    gui::Color textColor;  // opaque white unless set
    gui::Rect rect;
    std::wstring tooltip;
    std::string shortcut;  // "#" and a decimal key code, or one character
    std::shared_ptr<UIButtonStateModifier> modifier;
    bool autoRepeat;
    int repeatDelay;      // milliseconds
    int repeatSpeed;      // milliseconds
    int doubleClickTime;  // milliseconds; not reachable from Lua

    UIButton();
    // The rectangle is the image's pixel rectangle.
    explicit UIButton(gui::ImageDesc const & background);
    UIButton(gui::ImageDesc const & background, gui::Rect const & rect);
    UIButton(gui::ImageDesc const & background, gui::ImageDesc const & over, gui::ImageDesc const & pressed,
             gui::Rect const & rect);

    static void bind(lua_State * L);
};

// A three-image button. Lua "_uic_UICTristateButton".
struct UICTristateButton {
    struct Images {
        gui::ImageDesc still;
        gui::ImageDesc over;
        gui::ImageDesc pressed;
    };

    gui::EmbeddedRecord<Images> images;
    std::wstring toolTip;
    gui::Rect rect;
    std::string shortcut;

    static void bind(lua_State * L);
};

// Lua "TextButtonParams".
struct STextButtonParams : UICTristateButton {
    std::wstring strStill;
    std::wstring strOver;
    std::wstring strPressed;

    static void bind(lua_State * L);
};

// Lua "UIPlace".
struct UICPlace {
    gui::Rect rect;
    std::wstring toolTip;

    static void bind(lua_State * L);
};

// Lua "_UIImageRect".
struct UIImageRect {
    gui::ImageDesc image;
    gui::Rect rect;

    static void bind(lua_State * L);
};

}  // namespace ui
