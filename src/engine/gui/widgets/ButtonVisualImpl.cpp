/*
 * Builds and draws the visual side of buttons configured by a ui::UIButton record. The constructor
 * resolves the background, over and pressed images once; stateImage makes the over and pressed
 * images fall back to the theme's default modifier. setText creates, refreshes or drops the
 * centred label child. draw paints the background, then the image for the state the subclass
 * passes in, then the children. The subclass chooses that state, so it decides what over and
 * pressed look like.
 */
#include "engine/gui/widgets/ButtonVisualImpl.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/Theme.h"
#include "engine/gui/TTFont.h"
#include "engine/gui/widgets/TTStaticText.h"

namespace gui {

namespace {

// The record's image, else the theme's default one.
Image stateImage(DataContext & dc, ImageDesc const ui::UIButtonStateModifier::*which,
                 std::shared_ptr<ui::UIButtonStateModifier> const & modifier) {
    RenderContext & rc = dc.getRenderContext();
    Image image;
    // The member pointer picks over or pressed from the same modifier record, so one helper serves
    // both images.
    if (modifier) image = Image::fromDesc((*modifier).*which, rc);
    // A missing record, or a description without a texture, falls back to the theme; with no theme
    // either, the image stays empty and draw skips it.
    if (!image.hasTexture()) {
        if (std::shared_ptr<Theme> const theme = dc.getTheme())
            image = Image::fromDesc(theme->defaultButtonModifier.*which, rc);
    }
    return image;
}

}  // namespace

ButtonVisualImpl::ButtonVisualImpl(Window * parent, Rect const & r, DataContext & dc, ui::UIButton const & config_,
                                   bool autoDim_)
    : Window(parent, true), dataContext(dc), autoDim(autoDim_), config(config_), enabled(true) {
    if (config.rect.w == 0 && config.rect.h == 0) config.rect = r;
    // setRect must come before setText, because the new label copies rect() and the height check
    // reads it.
    setRect(r);
    setText(config.text);
    backgroundImage = Image::fromDesc(config.background, dc.getRenderContext());
    overImage = stateImage(dc, &ui::UIButtonStateModifier::over, config.modifier);
    pressedImage = stateImage(dc, &ui::UIButtonStateModifier::pressed, config.modifier);
}

ButtonVisualImpl::~ButtonVisualImpl() { label.reset(); }

void ButtonVisualImpl::setText(std::wstring const & text) {
    if (text.empty()) {
        label.reset();
        return;
    }
    if (!label) {
        label = std::make_unique<TTStaticText>(this, config.rect, dataContext);
        label->setGlobalRect(rect());
        label->setFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    label->setText(TTFont::fontTag(config.font) + TTFont::colorTag(config.textColor) + text);
    // A widget laid out with height 0 grows to the label's measured height plus 4, keeping x, y
    // and width; for example, a label measured 16 high gives 20.
    if (rect().h == 0) {
        label->calcRect(dataContext.getRenderContext());
        Rect const r = rect();
        setGlobalRect(Rect(r.x, r.y, r.w, label->rect().h + 4));
    }
}

void ButtonVisualImpl::draw(RenderContext & rc, EStates state) {
    if (!visible()) return;
    // The button is drawn at half brightness only when it is disabled and autoDim is set;
    // otherwise it is drawn white.
    Color const colour = isEnabled() || !autoDim ? Color(1, 1, 1, 1) : Color(0.5f, 0.5f, 0.5f, 1);
    if (backgroundImage.hasTexture()) rc.drawImageRect(rect(), colour, backgroundImage, true);
    // The normal state adds no image over the background.
    Image const * image = state == over ? &overImage : state == pressed ? &pressedImage : nullptr;
    if (image && image->hasTexture()) rc.drawImageRect(rect(), colour, *image, true);
    // The label is one of the children: drawn once, above the images.
    Window::draw(rc);
}

}  // namespace gui
