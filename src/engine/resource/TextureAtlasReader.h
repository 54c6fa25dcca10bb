#pragma once
// Fills an atlas from a Lua table: every value is an element table with the
// fields "name", "atlas" (the texture id, taken as it is), "uOffset",
// "vOffset", "width" and "height". A true field "emptyTable" marks an atlas
// with no elements.
#include "engine/lua/LuaHeaders.h"
#include "engine/resource/TextureAtlas.h"

class CTextureAtlasReader {
public:
    explicit CTextureAtlasReader(luabind::object const & table) : mTable(table) {}

    // A value that is not a table, or a field missing or of the wrong type,
    // is luabind::cast_failed; the elements before it stay in the atlas.
    void read(CTextureAtlas & atlas);

private:
    luabind::object const & mTable;
};
