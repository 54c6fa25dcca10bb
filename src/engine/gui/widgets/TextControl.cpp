/*
 * Draws a string it points to rather than a copy, so the caller's changes show on the next frame.
 * The font is looked up by id at every draw. bind exposes the params struct to Lua with a default
 * constructor and its rect.
 */
#include "engine/gui/widgets/TextControl.h"

#include "engine/gui/Font.h"
#include "engine/gui/RenderContext.h"
#include "engine/lua/LuaHeaders.h"

namespace gui {

void STextControlParams::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<STextControlParams>("TextControlParams")
            .def(constructor<>())
            .def_readwrite("rect", &STextControlParams::rect)
    ];
}

TextControl::TextControl(Window * parent, DataContext * dc, std::wstring const & text_,
                         STextControlParams const & params, DataContext::font_id const & fontId_)
    : Window(parent, true), text(&text_), dataContext(dc), fontId(fontId_) {
    setRect(params.rect);
}

// Null when the control has no data context.
Font * TextControl::font() const { return dataContext ? dataContext->getFont(fontId) : nullptr; }

void TextControl::draw(RenderContext & rc) {
    if (!visible() || text->empty()) return;
    if (Font const * f = font())
        rc.drawFont1String(rect().position(), text->data(), static_cast<unsigned>(text->size()), textColor(), *f,
                           RenderContext::SpacingParams(1));
    // Children are still drawn when no font is found.
    Window::draw(rc);
}

}  // namespace gui
