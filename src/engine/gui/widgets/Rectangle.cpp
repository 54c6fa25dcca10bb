/*
 * Draws a filled, bordered box with the colours and border size of a theme description, then its
 * children; a hidden rectangle draws nothing.
 */
#include "engine/gui/widgets/Rectangle.h"

#include "engine/gui/RenderContext.h"

namespace gui {

Rectangle::Rectangle(Window * parent, theme::RectangleDesc const & desc, Rect const & r, bool alphaBlend_)
    : Window(parent, true), description(desc), alphaBlend(alphaBlend_) {
    setRect(r);
}

void Rectangle::draw(RenderContext & rc) {
    if (!visible()) return;
    rc.drawColorRect(rect(), description.rectColor, description.borderColor, description.borderSize, alphaBlend);
    Window::draw(rc);
}

}  // namespace gui
