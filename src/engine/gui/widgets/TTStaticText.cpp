/*
 * Wraps a paragraph list that lays out and draws the text. For each draw or measure, the window's
 * logical rectangle is converted to physical pixels through the data context, and calcRect maps
 * the measured result back to logical units.
 */
#include "engine/gui/widgets/TTStaticText.h"

#include "engine/gui/DataContext.h"

#include <algorithm>

namespace gui {

TTStaticText::TTStaticText(Window * parent, Rect const & r, DataContext & dc)
    : Window(parent, true), paragraphs(dc), context(&dc), format(0) {
    setRect(r);
}

TTStaticText::~TTStaticText() = default;

Rect TTStaticText::physicalRect() const {
    Rect physical = context->logicalToPhysical(rect());
    physical.h = std::max(physical.h, 1);
    return physical;
}

void TTStaticText::draw(RenderContext &) {
    if (!visible()) return;
    paragraphs.draw(*context, physicalRect(), format);
}

void TTStaticText::calcRect(RenderContext &) {
    setRect(context->physicalToLogical(paragraphs.calcRect(*context, physicalRect(), format)));
}

void TTStaticText::setText(std::wstring const & text) {
    // The length is passed separately and counts wide characters.
    paragraphs.setText(text.data(), static_cast<unsigned>(text.size()));
}

}  // namespace gui
