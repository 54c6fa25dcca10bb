/*
 * Draws the decimal text of an int held by pointer, formatted again at each draw, in a
 * data-context font at the control's top left.
 */
#include "engine/gui/widgets/NumberControl.h"

#include "engine/gui/Font.h"
#include "engine/gui/RenderContext.h"

#include <string>

namespace gui {

// Only the address of value_ is kept, so the int must outlive the control.
NumberControl::NumberControl(Window * parent, DataContext * dc, int const & value_, STextControlParams const & params,
                             DataContext::font_id const & fontId_)
    : Window(parent, true), value(&value_), dataContext(dc), fontId(fontId_) {
    setRect(params.rect);
}

void NumberControl::draw(RenderContext & rc) {
    if (!visible()) return;
    std::wstring const digits = std::to_wstring(*value);
    // Without a data context or with an unknown font id the text is skipped, but the children are
    // still drawn.
    if (Font const * f = dataContext ? dataContext->getFont(fontId) : nullptr)
        rc.drawFont1String(rect().position(), digits.data(), static_cast<unsigned>(digits.size()),
                           TextControl::textColor(), *f, RenderContext::SpacingParams(1));
    Window::draw(rc);
}

}  // namespace gui
