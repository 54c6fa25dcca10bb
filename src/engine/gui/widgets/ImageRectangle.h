#pragma once
// A window that draws one image over its rectangle.
#include "engine/gui/Image.h"
#include "engine/gui/Window.h"

namespace gui {

class ImageRectangle : public Window {
public:
    ImageRectangle(Window * parent, Rect const & rect, Image const & image, bool alphaBlend);
    // No image, alpha blending off.
    ImageRectangle(Window * parent, Rect const & rect);
    // Under the source's parent at the source's place, with its image and
    // flag; visible.
    ImageRectangle(ImageRectangle const & other);

    void setImage(Image const & image_) { image = image_; }
    void setAlphaBlendEnable(bool enable) { alphaBlend = enable; }
    Image const & getImage() const { return image; }
    bool getAlphaBlendEnable() const { return alphaBlend; }

    // The image drawn white (when it has a texture), then the children.
    void draw(RenderContext & rc) override;

private:
    Image image;
    bool alphaBlend;
};

}  // namespace gui
