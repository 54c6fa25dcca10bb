/*
 * Builds images through the render context's texture registry and atlas, and narrows an image to a
 * part of its texture.
 */
#include "engine/gui/Image.h"

#include "engine/gui/RenderContext.h"
#include "engine/resource/ResourceId.h"

#include <algorithm>

namespace gui {

// Example: uv (0.5, 0, 0.5, 1) cropped by r (0.5, 0, 0.5, 1) gives (0.75, 0, 0.25, 1).
Image Image::crop(RectF const & r) const {
    return Image(RectF(uv.x + uv.w * std::max(r.x, 0.0f), uv.y + uv.h * std::max(r.y, 0.0f),
                       uv.w * std::min(r.w, 1.0f), uv.h * std::min(r.h, 1.0f)),
                 texture);
}

Image Image::fromDesc(ImageDesc const & desc, RenderContext & rc) {
    if (desc.texture.empty()) return Image();
    if (desc.rect.w == -1) return rc.atlasImage(CResourceId(desc.texture));
    return rc.image(desc.rect, rc.registerTexture(CResourceId(desc.texture)));
}

Image Image::fromFile(std::string const & textureName, RenderContext & rc) {
    if (textureName.empty()) return Image();
    return Image(RectF(0, 0, 1, 1), rc.registerTexture(CResourceId(textureName)));
}

}  // namespace gui
