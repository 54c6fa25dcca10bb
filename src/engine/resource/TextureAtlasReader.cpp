#include "engine/resource/TextureAtlasReader.h"

#include <string>

namespace {

// Fields are read raw: a metatable of the script's cannot run here, and an
// error raised by one would have no protected call to land in.
template <class T>
T field(luabind::object const & element, char const * name) {
    return luabind::object_cast<T>(luabind::rawget(element, name));
}

void requireTable(luabind::object const & value) {
    if (luabind::type(value) != LUA_TTABLE)
        throw luabind::cast_failed(value.interpreter(), typeid(luabind::object));
}

}  // namespace

void CTextureAtlasReader::read(CTextureAtlas & atlas) {
    requireTable(mTable);
    luabind::object const empty = luabind::rawget(mTable, "emptyTable");
    if (empty)
        return;
    for (luabind::iterator it(mTable), end; it != end; ++it) {
        // A false "emptyTable" is a flag, not an element.
        if (luabind::type(it.key()) == LUA_TSTRING && luabind::object_cast<std::string>(it.key()) == "emptyTable")
            continue;
        luabind::object const element = *it;
        requireTable(element);
        CTextureAtlas::SElementDesc desc;
        desc.atlas = field<std::string>(element, "atlas");
        desc.uOffset = field<float>(element, "uOffset");
        desc.vOffset = field<float>(element, "vOffset");
        desc.width = field<float>(element, "width");
        desc.height = field<float>(element, "height");
        atlas.addElement(field<std::string>(element, "name"), desc);
    }
}
