#include "engine/resource/TextureAtlasReader.h"

#include "engine/lua/LuaRecord.h"

#include <cstdio>
#include <string>

namespace {

// Fields are read raw: a metatable of the script's cannot run here, and an
// error raised by one would have no protected call to land in.
template <class T>
T field(luabind::object const & element, char const * name, std::string const & where, char const * expected) {
    return lua_record::as<T>(lua_record::field(element, name), "field `" + std::string(name) + "' of " + where,
                             expected);
}

// An element's key as the script wrote it: [3] or ["grass"].
std::string keyText(luabind::object const & key) {
    if (luabind::type(key) == LUA_TSTRING) return "[\"" + luabind::object_cast<std::string>(key) + "\"]";
    if (luabind::type(key) == LUA_TNUMBER) {
        char text[32];
        std::snprintf(text, sizeof text, "[%.14g]", luabind::object_cast<double>(key));
        return text;
    }
    return "with " + lua_record::describe(key) + " as its key";
}

}  // namespace

void CTextureAtlasReader::read(CTextureAtlas & atlas) {
    lua_record::requireTable(mTable, "the atlas");
    luabind::object const empty = lua_record::field(mTable, "emptyTable");
    if (empty)
        return;
    for (luabind::iterator it(mTable), end; it != end; ++it) {
        // A false "emptyTable" is a flag, not an element.
        if (luabind::type(it.key()) == LUA_TSTRING && luabind::object_cast<std::string>(it.key()) == "emptyTable")
            continue;
        luabind::object const element = *it;
        std::string const where = "atlas element " + keyText(it.key());
        lua_record::requireTable(element, where);
        CTextureAtlas::SElementDesc desc;
        desc.atlas = field<std::string>(element, "atlas", where, "a string");
        desc.uOffset = field<float>(element, "uOffset", where, "a number");
        desc.vOffset = field<float>(element, "vOffset", where, "a number");
        desc.width = field<float>(element, "width", where, "a number");
        desc.height = field<float>(element, "height", where, "a number");
        atlas.addElement(field<std::string>(element, "name", where, "a string"), desc);
    }
}
