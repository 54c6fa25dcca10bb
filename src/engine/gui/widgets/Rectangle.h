#pragma once
// A coloured, bordered box drawn from a theme rectangle description.
#include "engine/gui/Theme.h"
#include "engine/gui/Window.h"

namespace gui {

class Rectangle : public Window {
public:
    Rectangle(Window * parent, theme::RectangleDesc const & desc, Rect const & rect, bool alphaBlend);

    theme::RectangleDesc const & desc() const { return description; }

    // The box, then the children.
    void draw(RenderContext & rc) override;

private:
    theme::RectangleDesc description;
    bool alphaBlend;
};

}  // namespace gui
