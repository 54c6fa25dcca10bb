/*
 * Three constructors forward to Button and add a font id, plus captions in the last form. draw
 * lets Button draw first, then picks the caption of the button's state and centres it using the
 * font's measured width and height.
 */
#include "engine/gui/widgets/TextButton.h"

#include "engine/gui/Font.h"
#include "engine/gui/RenderContext.h"

namespace gui {

TextButton::TextButton(Window * parent, Rect const & r, DataContext & dc, DataContext::font_id const & fontId_,
                       bool autoRepeat)
    : Button(parent, r, dc, autoRepeat), fontId(fontId_) {}

TextButton::TextButton(Window * parent, Rect const & r, DataContext & dc, DataContext::font_id const & fontId_,
                       Image const & still, Image const & over, Image const & pressed, bool alphaBlend,
                       bool autoRepeat)
    : Button(parent, r, dc, still, over, pressed, alphaBlend, autoRepeat), fontId(fontId_) {}

TextButton::TextButton(Window * parent, Rect const & r, DataContext & dc, DataContext::font_id const & fontId_,
                       Image const & still, Image const & over, Image const & pressed, std::wstring const & stillText,
                       std::wstring const & overText, std::wstring const & pressedText, bool alphaBlend,
                       bool autoRepeat)
    : Button(parent, r, dc, still, over, pressed, alphaBlend, autoRepeat),
      stillString(stillText),
      overString(overText),
      pressedString(pressedText),
      fontId(fontId_) {}

void TextButton::draw(RenderContext & rc) {
    if (!visible()) return;
    Button::draw(rc);
    // Any state other than pressed or over shows the still caption.
    std::wstring const & caption = state() == pressed ? pressedString : state() == over ? overString : stillString;
    Font const * font = dataCtx().getFont(fontId);
    // An empty caption, or a font id the data context cannot resolve, leaves just the button.
    if (caption.empty() || !font) return;
    unsigned const length = static_cast<unsigned>(caption.size());
    Rect const r = rect();
    Point at = r.position();
    int const width = font->textWidth(caption.data(), length, 1);
    // Centred only when the caption fits; a wider caption starts at the left edge. Example: a
    // caption 40 wide in a button 100 wide is offset by 30. The same rule applies to the height.
    if (width < r.w) at.x += (r.w - width) / 2;
    if (font->getHeight() < r.h) at.y += (r.h - font->getHeight()) / 2;
    rc.drawFont1String(at, caption.data(), length, Color(1, 1, 1, 1), *font, RenderContext::SpacingParams(1));
}

}  // namespace gui
