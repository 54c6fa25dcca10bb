/*
 * Draws a copied string in a font held by pointer, so the font must outlive the label.
 */
#include "engine/gui/widgets/TextLabel.h"

#include "engine/gui/RenderContext.h"

namespace gui {

TextLabel::TextLabel(Window * parent, std::wstring const & text_, Rect const & r, Font const & font_,
                     Color const & color_)
    : Window(parent, true), color(color_), text(text_), font(&font_) {
    setRect(r);
}

void TextLabel::draw(RenderContext & rc) {
    if (!visible() || text.empty()) return;
    rc.drawFont1String(rect().position(), text.data(), static_cast<unsigned>(text.size()), color, *font,
                       RenderContext::SpacingParams(1));
}

}  // namespace gui
