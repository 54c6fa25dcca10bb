#pragma once
// One line of a text the caller owns, in a bitmap font of the data context,
// drawn in yellow at the window's position. The caller keeps the string
// alive as long as the control; the control shows its current value at
// every frame. Lua "TextControlParams" (module "ui") places it.
#include "engine/gui/DataContext.h"
#include "engine/gui/Window.h"

#include <string>

struct lua_State;

namespace gui {

class Font;

// Lua "TextControlParams".
struct STextControlParams {
    Rect rect;  // relative to the parent

    static void bind(lua_State * L);
};

class TextControl : public Window {
public:
    TextControl(Window * parent, DataContext * dc, std::wstring const & text, STextControlParams const & params,
                DataContext::font_id const & fontId);

    // Nothing, children included, while hidden or while the text is empty.
    void draw(RenderContext & rc) override;

    // Opaque yellow, the colour of the controls' texts.
    static Color textColor() { return Color(0xFFFFFF00u); }

protected:
    // The bitmap font of fontId, or null.
    Font * font() const;

    std::wstring const * text;
    DataContext * dataContext;
    DataContext::font_id fontId;
};

}  // namespace gui
