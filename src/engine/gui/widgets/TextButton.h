#pragma once
// An image button with a caption per state (still, over, pressed) in a
// bitmap font, drawn in white and centred on the button.
#include "engine/gui/DataContext.h"
#include "engine/gui/widgets/Button.h"

#include <string>

namespace gui {

class TextButton : public Button {
public:
    TextButton(Window * parent, Rect const & rect, DataContext & dc, DataContext::font_id const & fontId,
               bool autoRepeat);
    TextButton(Window * parent, Rect const & rect, DataContext & dc, DataContext::font_id const & fontId,
               Image const & still, Image const & over, Image const & pressed, bool alphaBlend, bool autoRepeat);
    TextButton(Window * parent, Rect const & rect, DataContext & dc, DataContext::font_id const & fontId,
               Image const & still, Image const & over, Image const & pressed, std::wstring const & stillText,
               std::wstring const & overText, std::wstring const & pressedText, bool alphaBlend, bool autoRepeat);

    // The button, then the caption of its state.
    void draw(RenderContext & rc) override;

    void setStillString(std::wstring const & s) { stillString = s; }
    void setOverString(std::wstring const & s) { overString = s; }
    void setPressedString(std::wstring const & s) { pressedString = s; }

private:
    std::wstring stillString;
    std::wstring overString;
    std::wstring pressedString;
    DataContext::font_id fontId;
};

}  // namespace gui
