#pragma once
// Named sub-rectangles of larger textures. Interface images and loading
// frames look their element up by name and get the texture holding it and
// the element's place inside that texture, in texture coordinates.
#include <d3dx9.h>

#include <iosfwd>
#include <map>
#include <string>

class CTextureAtlas {
public:
    // Maps a coordinate across the element (0 to 1) into the atlas texture.
    struct SUVModifier {
        float offU = 0.0f;
        float offV = 0.0f;
        float scaleU = 0.0f;
        float scaleV = 0.0f;

        D3DXVECTOR2 modify(D3DXVECTOR2 const & uv) const {
            return D3DXVECTOR2(modifyU(uv.x), modifyV(uv.y));
        }
        float modifyU(float u) const { return u * scaleU + offU; }
        float modifyV(float v) const { return v * scaleV + offV; }
    };

    struct SElementDesc {
        std::string atlas;  // texture id of the atlas image
        float uOffset = 0.0f;
        float vOffset = 0.0f;
        float width = 0.0f;
        float height = 0.0f;

        SUVModifier uvModifier() const { return SUVModifier{uOffset, vOffset, width, height}; }
    };

    CTextureAtlas() = default;

    void clear() { elements.clear(); }
    // Names are stored lower-cased (ASCII letters only); a name already
    // present keeps its first description.
    void addElement(std::string const & name, SElementDesc const & desc);
    bool contains(std::string const & name) const;
    // The stored description, or null.
    SElementDesc const * getElementDesc(std::string const & name) const;
    // A copy of the stored description; for an unknown name the whole
    // texture of that name.
    SElementDesc getElementDescAlways(std::string const & name) const;

    std::map<std::string, SElementDesc> elements;
};

namespace atlas_detail {

// One element a line: name, atlas, uOffset, vOffset, width, height, split at
// white space. ".dds" is appended to the atlas. Empty lines, lines starting
// with '#' and lines whose six fields do not all parse are skipped; text
// after the sixth field is ignored.
void read_desc(CTextureAtlas & atlas, std::istream & in);

}  // namespace atlas_detail
