/*
 * Draws a bar filled to a fraction from 0 to 1. The helpers split the rectangle into a full part
 * and an empty part with matching texture coordinates, and draw crops each image to its
 * coordinates and paints it there. Horizontal bars fill from the left and vertical bars from the
 * bottom. LevelIndicatorRef sets the amount from value on every draw. The factory builds
 * indicators from two image descriptions and a mode.
 */
#include "engine/gui/widgets/LevelIndicator.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"

namespace gui {

LevelIndicator::LevelIndicator(Window * parent, Rect const & r, Image const & empty, Image const & full,
                               indicator_mode mode_)
    : Window(parent, true), emptyImage(empty), fullImage(full), amount(0), mode(mode_) {
    setRect(r);
}

LevelIndicator::LevelIndicator(Window * parent, Rect const & r) : LevelIndicator(parent, r, Image(), Image(), horizontal) {}

void LevelIndicator::setAmount(float a) {
    // Written so that a NaN fails the first test and becomes 1.
    float const capped = a < 1.0f ? a : 1.0f;
    // The amount is clamped to [0, 1], for example 1.5 gives 1 and -0.2 gives 0.
    amount = capped > 0.0f ? capped : 0.0f;
}

void LevelIndicator::draw(RenderContext & rc) {
    if (!visible()) return;
    Rect const & r = rect();
    // The parts' texture coordinates divide by the size.
    if (r.w <= 0 || r.h <= 0) return;
    Rect emptyRect, fullRect;
    RectF emptyUV, fullUV;
    // Any other mode draws nothing.
    if (mode == horizontal)
        HorizontalLevelIndicatorHelper::getRects(r, amount, emptyRect, fullRect, emptyUV, fullUV);
    else if (mode == vertical)
        VerticalLevelIndicatorHelper::getRects(r, amount, emptyRect, fullRect, emptyUV, fullUV);
    else
        return;
    Color const white(1, 1, 1, 1);
    // The two parts sit side by side without overlapping, so the order they are drawn in does not
    // hide either.
    Image const full = fullImage.crop(fullUV);
    if (full.hasTexture()) rc.drawImageRect(fullRect, white, full, true);
    Image const empty = emptyImage.crop(emptyUV);
    if (empty.hasTexture()) rc.drawImageRect(emptyRect, white, empty, true);
}

void HorizontalLevelIndicatorHelper::getRects(Rect const & r, float amount, Rect & emptyRect, Rect & fullRect,
                                              RectF & emptyUV, RectF & fullUV) {
    // The fill is truncated to whole pixels: width 100 and amount 0.375 give 37 full pixels with u
    // from 0 over 0.37, and 63 empty pixels with u from 0.37 over 0.63.
    int const f = static_cast<int>(r.w * amount);
    float const w = static_cast<float>(r.w);
    fullRect = Rect(r.x, r.y, f, r.h);
    fullUV = RectF(0, 0, f / w, 1);
    emptyRect = Rect(r.x + f, r.y, r.w - f, r.h);
    emptyUV = RectF(f / w, 0, (r.w - f) / w, 1);
}

void VerticalLevelIndicatorHelper::getRects(Rect const & r, float amount, Rect & emptyRect, Rect & fullRect,
                                            RectF & emptyUV, RectF & fullUV) {
    // Example: height 50 and amount 0.5 give f 25, a full part on the lower 25 pixels with v from
    // 0.5 over 0.5, and an empty part on the upper 25 with v from 0 over 0.5.
    int const f = static_cast<int>(r.h * amount);
    float const h = static_cast<float>(r.h);
    fullRect = Rect(r.x, r.y + r.h - f, r.w, f);
    fullUV = RectF(0, (r.h - f) / h, 1, f / h);
    emptyRect = Rect(r.x, r.y, r.w, r.h - f);
    emptyUV = RectF(0, 0, 1, (r.h - f) / h);
}

LevelIndicatorRef::LevelIndicatorRef(Window * parent, Rect const & r, float const & value_)
    : LevelIndicator(parent, r), value(value_) {}

void LevelIndicatorRef::draw(RenderContext & rc) {
    // Setting the amount on every draw clamps the current value before drawing it.
    setAmount(value);
    LevelIndicator::draw(rc);
}

CLevelIndicatorFactory::CLevelIndicatorFactory(ImageDesc const & emptyDesc_, ImageDesc const & fullDesc_,
                                               LevelIndicator::indicator_mode mode_)
    : emptyDesc(emptyDesc_), fullDesc(fullDesc_), mode(mode_) {}

std::unique_ptr<LevelIndicator> CLevelIndicatorFactory::create(Window * parent, Rect const & r, DataContext & dc) {
    // The indicator starts without images and is then given the stored mode and both images, built
    // from the stored descriptions with the caller's render context.
    auto indicator = std::make_unique<LevelIndicator>(parent, r);
    indicator->setMode(mode);
    indicator->setEmptyImage(Image::fromDesc(emptyDesc, dc.getRenderContext()));
    indicator->setFullImage(Image::fromDesc(fullDesc, dc.getRenderContext()));
    return indicator;
}

}  // namespace gui
