/*
 * Keeps atlas elements in a map keyed by lower-cased name, so every lookup ignores ASCII case, and
 * parses the plain-text element list into it.
 */
#include "engine/resource/TextureAtlas.h"

#include <istream>
#include <locale>
#include <sstream>

#include "utils/PathUtils.h"

void CTextureAtlas::addElement(std::string const & name, SElementDesc const & desc) {
    // emplace leaves an existing entry untouched, so "Grass" added after "grass" is dropped.
    elements.emplace(utils::getInLowerCase(name), desc);
}

bool CTextureAtlas::contains(std::string const & name) const {
    return elements.find(utils::getInLowerCase(name)) != elements.end();
}

CTextureAtlas::SElementDesc const * CTextureAtlas::getElementDesc(std::string const & name) const {
    auto const found = elements.find(utils::getInLowerCase(name));
    return found == elements.end() ? nullptr : &found->second;
}

CTextureAtlas::SElementDesc CTextureAtlas::getElementDescAlways(std::string const & name) const {
    if (SElementDesc const * desc = getElementDesc(name))
        return *desc;
    // The fallback covers the whole texture named like the element: offsets 0 and scale 1, so its
    // uvModifier maps each coordinate to itself.
    SElementDesc whole;
    whole.atlas = name;
    whole.width = 1.0f;
    whole.height = 1.0f;
    return whole;
}

namespace atlas_detail {

void read_desc(CTextureAtlas & atlas, std::istream & in) {
    std::string line;
    // getline still delivers a last line that has no line break.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        // The classic locale makes "0.5" parse with a decimal point whatever the global locale is.
        fields.imbue(std::locale::classic());
        std::string name;
        CTextureAtlas::SElementDesc desc;
        // One field that fails sets failbit and drops the line: "icon ui 0 0 0.25" has only five
        // fields.
        if (fields >> name >> desc.atlas >> desc.uOffset >> desc.vOffset >> desc.width >> desc.height) {
            // The list gives bare atlas names: "ui" becomes "ui.dds".
            desc.atlas += ".dds";
            atlas.addElement(name, desc);
        }
    }
}

}  // namespace atlas_detail
