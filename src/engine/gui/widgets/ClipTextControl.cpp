/*
 * Draws a text control's text through a wrapping Font1TextBox sized to the window, then the
 * children; an empty text draws nothing, not even the children.
 */
#include "engine/gui/widgets/ClipTextControl.h"

#include "engine/gui/Font.h"

namespace gui {

ClipTextControl::ClipTextControl(Window * parent, DataContext * dc, std::wstring const & text_,
                                 STextControlParams const & params, DataContext::font_id const & fontId_)
    : TextControl(parent, dc, text_, params, fontId_) {}

void ClipTextControl::draw(RenderContext & rc) {
    if (!visible() || text->empty()) return;
    Font1TextBox box(rect(), font(), 1, 1, Font1TextBox::wrap);
    box.draw(text->data(), static_cast<int>(text->size()), rc, textColor());
    Window::draw(rc);
}

}  // namespace gui
