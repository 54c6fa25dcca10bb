#pragma once
// A drawable region: texture coordinates in a texture of the render
// context's registry. Texture -1 means no image.
#include "engine/gui/Types.h"

#include <string>

namespace gui {

class RenderContext;

struct Image {
    RectF uv;
    int texture;

    Image() : uv(0, 0, 0, 0), texture(-1) {}
    Image(RectF const & uv_, int texture_) : uv(uv_), texture(texture_) {}

    bool hasTexture() const { return texture != -1; }

    // The part r of the image, in the image's own 0..1 coordinates (r's
    // position is clamped at 0 and its size at 1).
    Image crop(RectF const & r) const;

    // No name: no image; rect.w == -1: the atlas element; otherwise the
    // pixel rectangle of the named texture.
    static Image fromDesc(ImageDesc const & desc, RenderContext & rc);
    // The whole texture; no name: no image.
    static Image fromFile(std::string const & textureName, RenderContext & rc);

    bool operator==(Image const & o) const { return uv == o.uv && texture == o.texture; }
};

}  // namespace gui
