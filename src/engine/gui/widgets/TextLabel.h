#pragma once
// A fixed text (a copy) in a given bitmap font and colour at the window's
// position. It draws no children.
#include "engine/gui/Window.h"

#include <string>

namespace gui {

class Font;

class TextLabel : public Window {
public:
    // rect is relative to the parent; the font is not owned.
    TextLabel(Window * parent, std::wstring const & text, Rect const & rect, Font const & font, Color const & color);

    void draw(RenderContext & rc) override;

private:
    Color color;
    std::wstring text;
    Font const * font;
};

}  // namespace gui
