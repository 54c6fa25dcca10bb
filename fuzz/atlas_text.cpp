// Parses arbitrary bytes as a plain-text atlas description and looks every
// element up again. Nothing may crash, hang or read out of bounds.
#include "engine/resource/TextureAtlas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<char const *>(data), size));
    CTextureAtlas atlas;
    atlas_detail::read_desc(atlas, in);
    for (auto const & element : atlas.elements) {
        // Stored names are lower-case and found again in any case.
        if (!atlas.contains(element.first) || atlas.getElementDesc(element.first) != &element.second)
            std::abort();
        std::string const & texture = atlas.getElementDescAlways(element.first).atlas;
        if (texture.size() < 4 || texture.compare(texture.size() - 4, 4, ".dds") != 0)
            std::abort();
    }
    return 0;
}
