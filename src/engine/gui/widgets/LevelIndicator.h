#pragma once
// Fill levels between 0 and 1 shown as a full image and an empty one: the
// full part from the left (horizontal) or from the bottom (vertical), the
// empty part after it, each image cropped to its part.
#include "engine/gui/Image.h"
#include "engine/gui/Window.h"

#include <memory>

namespace gui {

class DataContext;

class LevelIndicator : public Window {
public:
    // Other values draw nothing.
    enum indicator_mode : int { horizontal = 0, vertical = 1 };

    LevelIndicator(Window * parent, Rect const & rect, Image const & empty, Image const & full, indicator_mode mode);
    // No images, horizontal, empty.
    LevelIndicator(Window * parent, Rect const & rect);

    // Clamped to 0..1; a NaN fills the indicator, -0 empties it.
    void setAmount(float amount);
    float getAmount() const { return amount; }
    void setMode(indicator_mode mode_) { mode = mode_; }
    indicator_mode getMode() const { return mode; }
    void setEmptyImage(Image const & image) { emptyImage = image; }
    void setFullImage(Image const & image) { fullImage = image; }

    // The two parts, drawn white with alpha blending; not the children. An
    // indicator without area draws nothing.
    void draw(RenderContext & rc) override;

private:
    Image emptyImage;
    Image fullImage;
    float amount;
    indicator_mode mode;
};

// An indicator that takes its amount from a watched value when drawn. It
// starts without images, horizontal; the setters configure it.
class LevelIndicatorRef : public LevelIndicator {
public:
    LevelIndicatorRef(Window * parent, Rect const & rect, float const & value);

    void draw(RenderContext & rc) override;

private:
    float const & value;
};

// The parts of an indicator with a non-empty rectangle: the full part
// starts at the left.
struct HorizontalLevelIndicatorHelper {
    static void getRects(Rect const & rect, float amount, Rect & emptyRect, Rect & fullRect, RectF & emptyUV,
                         RectF & fullUV);
};

// The full part starts at the bottom.
struct VerticalLevelIndicatorHelper {
    static void getRects(Rect const & rect, float amount, Rect & emptyRect, Rect & fullRect, RectF & emptyUV,
                         RectF & fullUV);
};

class ILevelIndicatorFactory {
public:
    virtual ~ILevelIndicatorFactory() = default;
    // The caller owns the indicator.
    virtual std::unique_ptr<LevelIndicator> create(Window * parent, Rect const & rect, DataContext & dc) = 0;
};

class CLevelIndicatorFactory : public ILevelIndicatorFactory {
public:
    CLevelIndicatorFactory(ImageDesc const & emptyDesc, ImageDesc const & fullDesc,
                           LevelIndicator::indicator_mode mode);

    std::unique_ptr<LevelIndicator> create(Window * parent, Rect const & rect, DataContext & dc) override;

private:
    ImageDesc emptyDesc;
    ImageDesc fullDesc;
    LevelIndicator::indicator_mode mode;
};

}  // namespace gui
