/*
 * Keeps a non-negative counter with two paging buttons and draws its digits in a bitmap font over
 * a themed box. The value is always read and written through the virtual getCounterValue, so the
 * button handlers, doScroll and draw all work on the caller's int in RefValueScrollCounter. The
 * buttons and the box are built once, in the constructor, and the counter owns them.
 */
#include "engine/gui/widgets/ScrollCounter.h"

#include "engine/gui/Font.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/Theme.h"
#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/Rectangle.h"
#include "engine/gui/widgets/ScrollButtons.h"
#include "engine/lua/LuaHeaders.h"

#include <luabind/dependency_policy.hpp>

#include <sstream>

namespace gui {

void SScrollCounterParams::bind(lua_State * L) {
    using namespace luabind;
    using ui::UICPlace;
    using ui::UICTristateButton;
    module(L, "ui")[
        class_<SScrollCounterParams>("ScrollCounterParams")
            .def(constructor<>())
            .def_readwrite("rect", &SScrollCounterParams::rect)
            .EMBEDDED_PROPERTY(SScrollCounterParams, UICTristateButton, leftBtn)
            .EMBEDDED_PROPERTY(SScrollCounterParams, UICTristateButton, rightBtn)
            .EMBEDDED_PROPERTY(SScrollCounterParams, UICPlace, counterPlace)
            .def_readwrite("initialVal", &SScrollCounterParams::initialVal)
    ];
}

ScrollCounter::ScrollCounter(Window * parent, DataContext * dc, SScrollCounterParams & params,
                             DataContext::font_id & font_)
    : Window(parent, true), value(params.initialVal), dataContext(dc), font(font_) {
    setRect(params.rect);
    // The lambdas capture this, so the buttons must not outlive the counter; the counter owns
    // them, so they never do.
    leftButton = makeScrollButton(this, *dc, *params.leftBtn, [this](int b) { onScrollLeftPressed(b); });
    rightButton = makeScrollButton(this, *dc, *params.rightBtn, [this](int b) { onScrollRightPressed(b); });
    std::shared_ptr<Theme> const theme = dc->getTheme();
    // Without a theme, or a theme with no rectangle look, the box is built from a
    // default-constructed description.
    theme::RectangleDesc const look = theme && theme->rect ? *theme->rect : theme::RectangleDesc();
    place = std::make_unique<Rectangle>(this, look, params.counterPlace->rect, true);
    place->setGlobalRect(params.counterPlace->rect);
}

ScrollCounter::~ScrollCounter() = default;

void ScrollCounter::onScrollLeftPressed(int) {
    int & v = getCounterValue();
    // A value of 0 stays 0; 1 becomes 0.
    if (v >= 1) --v;
}

void ScrollCounter::onScrollRightPressed(int) { ++getCounterValue(); }

void ScrollCounter::doScroll(bool back) {
    int & v = getCounterValue();
    if (!back)
        ++v;
    else if (v > 0)
        --v;
}

void ScrollCounter::draw(RenderContext & rc) {
    if (!visible()) return;
    leftButton->draw(rc);
    rightButton->draw(rc);
    // Without a font for the id, only the buttons and the children are drawn.
    if (Font const * f = dataContext->getFont(font)) {
        std::wostringstream text;
        // The digits come from the virtual accessor, so a reference counter shows the caller's int
        // and not the unused base value.
        text << getCounterValue();
        std::wstring const digits = text.str();
        rc.drawFont1String(place->rect().position(), digits.c_str(), static_cast<unsigned>(digits.size()),
                           Color(0xFFFFFF00u), *f, RenderContext::SpacingParams(1));
    }
    Window::draw(rc);
}

RefValueScrollCounter::RefValueScrollCounter(Window * parent, DataContext * dc, int & ref_,
                                             SScrollCounterParams & params, DataContext::font_id & font)
    : ScrollCounter(parent, dc, params, font), ref(ref_) {
    // Overwrites whatever the caller's int held, so the counter starts at initialVal in both
    // classes.
    ref = params.initialVal;
}

}  // namespace gui
