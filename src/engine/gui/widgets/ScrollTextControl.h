#pragma once
// A wrapped text with an up and a down button that scroll it line by line.
// The buttons are the control's children (it owns them), placed at the
// absolute rectangles of the "upBtn" and "downBtn" records. As the observer
// of a selection it goes back to the first line when the selection changes.
#include "engine/gui/EmbeddedRecord.h"
#include "engine/gui/Notifiers.h"
#include "engine/gui/widgets/TextControl.h"
#include "engine/gui/widgets/UIButton.h"

#include <memory>

namespace gui {

class Button;

// Lua "ScrollTextControlParams" (base "TextControlParams").
struct SScrollTextControlParams : STextControlParams {
    EmbeddedRecord<ui::UICTristateButton> upBtn;
    EmbeddedRecord<ui::UICTristateButton> downBtn;

    static void bind(lua_State * L);
};

class ScrollTextControl : public TextControl, public CSelectionObserver {
public:
    ScrollTextControl(Window * parent, DataContext * dc, std::wstring const & text,
                      SScrollTextControlParams const & params, DataContext::font_id const & fontId);
    ~ScrollTextControl() override;

    // The text from the first line shown, wrapped into the window, then the
    // buttons; only the buttons while the text is empty.
    void draw(RenderContext & rc) override;
    void onSelect() override { scrollToLine(0); }

    // Lines of the text wrapped to the window's width; 1 for an empty text.
    int getTextLineCount() const;
    // Kept between 0 and the first line that still fills the window.
    void scrollToLine(int line);
    int getFirstLine() const { return firstLine; }
    Button * getUpButton() const { return upButton.get(); }
    Button * getDownButton() const { return downButton.get(); }

protected:
    // Up stops at the first line; down stops once the rest fits the window.
    virtual void doScroll(bool up);
    void onScrollUpPressed(int);
    void onScrollDownPressed(int);

private:
    std::unique_ptr<Button> makeButton(ui::UICTristateButton const & record, void (ScrollTextControl::*onClick)(int));
    // Characters of the line at pos.
    unsigned lineLength(std::size_t pos) const;

    int firstLine;
    std::unique_ptr<Button> upButton;
    std::unique_ptr<Button> downButton;
};

}  // namespace gui
