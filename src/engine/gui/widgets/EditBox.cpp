/*
 * Turns a record-configured button into a one-line text field. A click selects the box through
 * select, which asks the selected listeners first. While the box is selected, onEvent takes typed
 * characters, backspace and Enter. Every text change goes through setText, which stores the
 * entered text and shows it on the label with a '_' caret while selected. It fires the
 * text-changed listeners only when the text really changes.
 */
#include "engine/gui/widgets/EditBox.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/WidgetFeedback.h"

namespace gui {

EditBox::EditBox(Window * parent, Rect const & r, DataContext & dc, ui::UIButton const & config, int maxLength_,
                 bool autoDim)
    : ButtonVisualImpl(parent, r, dc, config, autoDim),
      ToolTipImpl<EditBox>(dc.tooltip().acquire(5)),
      shortcut(0),
      maxLength(maxLength_) {}

EditBox::~EditBox() = default;

void EditBox::setText(std::wstring const & t) {
    // The comparison is made before storing, so showing the same text again, as select does to add
    // or drop the caret, fires no change.
    bool const changed = t != text;
    text = t;
    // The caret exists only on the label; getText returns the text without it.
    ButtonVisualImpl::setText(selected() ? text + L'_' : text);
    if (changed) textChangedListeners.fire(1);
}

void EditBox::select(bool value) {
    if (value == selected()) return;
    // When the selected listeners' fire returns false, the change is dropped and the selection and
    // caret stay as they were.
    if (!selectedListeners.fire(value ? 1 : 0)) return;
    Selectable::select(value);
    // Setting the same text again adds or removes the caret without firing the text-changed
    // listeners.
    setText(text);
}

void EditBox::registerOnSelectedListener(Target1<int> const & listener) { selectedListeners.push_back(listener); }

void EditBox::registerOnFinishedListener(Target1<int> const & listener) { finishedListeners.push_back(listener); }

void EditBox::registerOnTextChangedListener(Target1<int> const & listener) {
    textChangedListeners.push_back(listener);
}

void EditBox::setToolTip(std::wstring const & t) {
    toolTip = t;
    setToolTipText(t);
}

bool EditBox::onEvent(Event & event) {
    if (event.type == Event::char_typed) {
        if (!selected()) return false;
        // For backspace (8), an empty text stays empty.
        if (event.key == 8) {
            if (!text.empty()) setText(text.substr(0, text.size() - 1));
        } else if (event.key == 13) {
            finishedListeners.fire(1);
        } else if (text.size() < static_cast<std::size_t>(static_cast<unsigned>(maxLength))) {
            setText(text + event.character);
        }
        // Not consumed: other windows see the character too. A listener may
        // have destroyed the box, so nothing of it is touched any more.
        return false;
    }
    if (MouseTracker<EditBox>::onEvent(rect(), event)) return true;
    if (ButtonImpl<EditBox>::onEvent(rect(), event)) return true;
    return Window::onEvent(event);
}

void EditBox::implOnPressed(int buttons, Point const & point) {
    ToolTipImpl<EditBox>::implOnPressed(dataCtx(), buttons, point);
}

void EditBox::implOnReleased(int buttons, Point const & point, bool inside) {
    ToolTipImpl<EditBox>::implOnReleased(dataCtx(), buttons, point, inside);
}

void EditBox::implOnClicked(int, Point const &) {
    if (!isEnabled()) return;
    playClickSound(dataCtx());
    select(true);
}

void EditBox::implOnMouseEnter(Point const & point) {
    ToolTipImpl<EditBox>::implOnMouseEnter(dataCtx(), point);
    logGuiLine("EditBox.OnMouseEnter");
}

void EditBox::implOnMouseLeave(Point const &) {
    ToolTipImpl<EditBox>::implOnMouseLeave(dataCtx());
    logGuiLine("EditBox.OnMouseLeave");
}

void EditBox::setVisible(bool visible) {
    if (!visible) hide();
    ButtonVisualImpl::setVisible(visible);
}

void EditBox::draw(RenderContext & rc) {
    EStates s = ButtonVisualImpl::normal;
    // A disabled box shows the pressed image; a selected, enabled box shows the over image.
    if (!isEnabled() || state() == ButtonImpl<EditBox>::pressed)
        s = ButtonVisualImpl::pressed;
    else if (selected())
        s = ButtonVisualImpl::over;
    ButtonVisualImpl::draw(rc, s);
}

}  // namespace gui
