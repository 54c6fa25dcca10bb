/*
 * Shows a wrapped text that the up and down buttons scroll one line at a time. lineLength breaks
 * the text the same way for counting and drawing: as many characters as fit the window's width,
 * pulled back to the last fitting blank. getTextLineCount and scrollToLine use it to bound
 * firstLine. draw skips firstLine lines with it and hands the rest to a wrapping text box.
 */
#include "engine/gui/widgets/ScrollTextControl.h"

#include "engine/gui/Font.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/widgets/Button.h"
#include "engine/lua/LuaHeaders.h"

#include <luabind/dependency_policy.hpp>

#include <algorithm>

namespace gui {

void SScrollTextControlParams::bind(lua_State * L) {
    using namespace luabind;
    using Self = SScrollTextControlParams;
    using Record = ui::UICTristateButton;
    module(L, "ui")[
        class_<Self, STextControlParams>("ScrollTextControlParams")
            .def(constructor<>())
            .property("upBtn", &getEmbeddedPointer<Self, Record, &Self::upBtn>,
                      &setEmbeddedPointer<Self, Record, &Self::upBtn>, dependency(result, _1))
            .property("downBtn", &getEmbeddedPointer<Self, Record, &Self::downBtn>,
                      &setEmbeddedPointer<Self, Record, &Self::downBtn>, dependency(result, _1))
    ];
}

ScrollTextControl::ScrollTextControl(Window * parent, DataContext * dc, std::wstring const & text_,
                                     SScrollTextControlParams const & params, DataContext::font_id const & fontId_)
    : TextControl(parent, dc, text_, params, fontId_), firstLine(0) {
    // The member function pointers pick the handler each button calls.
    upButton = makeButton(*params.upBtn, &ScrollTextControl::onScrollUpPressed);
    downButton = makeButton(*params.downBtn, &ScrollTextControl::onScrollDownPressed);
}

ScrollTextControl::~ScrollTextControl() {
    // Deletes the up button before the down button, the reverse of the order members would be
    // destroyed in.
    upButton.reset();
    downButton.reset();
}

std::unique_ptr<Button> ScrollTextControl::makeButton(ui::UICTristateButton const & record,
                                                      void (ScrollTextControl::*onClick)(int)) {
    RenderContext & rc = dataContext->getRenderContext();
    auto button = std::make_unique<Button>(this, record.rect, *dataContext, Image::fromDesc(record.images->still, rc),
                                           Image::fromDesc(record.images->over, rc),
                                           Image::fromDesc(record.images->pressed, rc), true, true);
    // The record's rectangle is absolute.
    button->setGlobalRect(record.rect);
    // The handler is called on this, so the button must not outlive the control; the control owns
    // it.
    button->registerOnClickListener(Target1<int>([this, onClick](int buttons) { (this->*onClick)(buttons); }));
    return button;
}

unsigned ScrollTextControl::lineLength(std::size_t pos) const {
    Font const * f = font();
    unsigned const rest = static_cast<unsigned>(text->size() - pos);
    wchar_t const * const line = text->data() + pos;
    // Without a font, the whole rest of the text counts as one line.
    unsigned n = f ? f->fitCount(line, rest, rect().w, 1).count : rest;
    if (n < rest) {
        // Ends at the last blank that fits; the blank starts the next line.
        for (unsigned i = n; i >= 1; --i) {
            if (line[i] == L' ') {
                n = i;
                break;
            }
        }
    }
    // A window narrower than a glyph still takes one character per line.
    return std::max(n, 1u);
}

int ScrollTextControl::getTextLineCount() const {
    if (text->empty()) return 1;
    int lines = 0;
    // Each step moves pos forward by at least 1, so the loop ends.
    for (std::size_t pos = 0; pos < text->size(); pos += lineLength(pos)) ++lines;
    return lines;
}

void ScrollTextControl::scrollToLine(int line) {
    if (line <= 0) {
        firstLine = 0;
        return;
    }
    Font const * f = font();
    // Without a font, or with a zero font height, no line counts as visible and the bound becomes
    // the line count itself.
    int const visibleLines = f && f->getHeight() > 0 ? rect().h / f->getHeight() : 0;
    firstLine = std::max(0, std::min(line, getTextLineCount() - visibleLines));
}

void ScrollTextControl::doScroll(bool up) {
    if (up) {
        if (firstLine > 0) --firstLine;
        return;
    }
    Font const * f = font();
    if (!f) return;
    // The rest must overflow the window, so the first line stays where
    // scrollToLine would put it at most.
    if ((getTextLineCount() - firstLine) * f->getHeight() > rect().h) ++firstLine;
}

void ScrollTextControl::onScrollUpPressed(int) { doScroll(true); }

void ScrollTextControl::onScrollDownPressed(int) { doScroll(false); }

void ScrollTextControl::draw(RenderContext & rc) {
    if (!visible()) return;
    if (!text->empty()) {
        std::size_t pos = 0;
        // pos < size stops the skipping early when firstLine asks for more lines than the text
        // has.
        for (int skipped = 0; skipped < firstLine && pos < text->size(); ++skipped) {
            pos += lineLength(pos);
            // The blank at the break goes with the line; a word broken for
            // want of one keeps all its characters.
            if (pos < text->size() && (*text)[pos] == L' ') ++pos;
        }
        // The box wraps the rest on its own; only the starting character is taken from lineLength.
        Font1TextBox box(rect(), font(), 1, 1, Font1TextBox::wrap);
        box.draw(text->data() + pos, static_cast<int>(text->size() - pos), rc, textColor());
    }
    Window::draw(rc);
}

}  // namespace gui
