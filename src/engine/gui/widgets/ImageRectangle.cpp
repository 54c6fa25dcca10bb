/*
 * Holds one image and its alpha-blend flag, and draws the image over the window's rectangle before
 * the children.
 */
#include "engine/gui/widgets/ImageRectangle.h"

#include "engine/gui/RenderContext.h"

namespace gui {

ImageRectangle::ImageRectangle(Window * parent, Rect const & r, Image const & image_, bool alphaBlend_)
    : Window(parent, true), image(image_), alphaBlend(alphaBlend_) {
    setRect(r);
}

ImageRectangle::ImageRectangle(Window * parent, Rect const & r) : ImageRectangle(parent, r, Image(), false) {}

// The copy is placed with the source's global rectangle, because setRect would take one relative
// to the parent.
ImageRectangle::ImageRectangle(ImageRectangle const & other)
    : Window(other.parent(), true), image(other.image), alphaBlend(other.alphaBlend) {
    setGlobalRect(other.rect());
}

void ImageRectangle::draw(RenderContext & rc) {
    if (!visible()) return;
    // An image without a texture draws nothing, but the children are still drawn.
    if (image.hasTexture()) rc.drawImageRect(rect(), Color(1, 1, 1, 1), image, alphaBlend);
    Window::draw(rc);
}

}  // namespace gui
