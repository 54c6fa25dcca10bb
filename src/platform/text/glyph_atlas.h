#pragma once
// Rendered glyphs of one sized face kept in textures of the device: white
// texels whose alpha is the glyph's coverage, so that a sprite's colour
// modulates them. Pages are managed textures and survive a device reset.
#include <d3d9.h>

#include "text/font_face.h"

#include <unordered_map>
#include <vector>

namespace platform {
namespace text {

class GlyphAtlas {
public:
    struct Entry {
        IDirect3DTexture9 * page = nullptr;  // null: nothing to draw
        RECT source{};                       // the coverage within the page
        int left = 0;                        // from the pen to the first column
        int top = 0;                         // from the baseline up to the first row
    };

    explicit GlyphAtlas(IDirect3DDevice9 * device) : device_(device) {}
    ~GlyphAtlas();
    GlyphAtlas(GlyphAtlas const &) = delete;
    GlyphAtlas & operator=(GlyphAtlas const &) = delete;

    // The glyph's place, rendered and stored on first use. A glyph without
    // pixels has no page; so has one whose page cannot be had now (it is
    // tried again next time).
    Entry find(FontFace & face, unsigned glyph);

private:
    IDirect3DTexture9 * newPage(UINT size);
    bool upload(IDirect3DTexture9 * page, RECT const & where, GlyphImage const & image);

    IDirect3DDevice9 * device_;
    std::vector<IDirect3DTexture9 *> pages_;
    std::unordered_map<unsigned, Entry> entries_;
    // The page glyphs are packed into now, in shelves of rows.
    IDirect3DTexture9 * shelfPage_ = nullptr;
    LONG shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

}  // namespace text
}  // namespace platform
