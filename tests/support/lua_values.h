#pragma once
// Deep comparison of two Lua values, shared by the table-writer tests and
// its round-trip fuzz target.
#include "engine/lua/LuaHeaders.h"

namespace lua_values {

// Same type and value; tables compared entry by entry (raw access).
inline bool sameValue(lua_State * L, int a, int b) {
    a = lua_absindex(L, a);
    b = lua_absindex(L, b);
    if (lua_type(L, a) != LUA_TTABLE || lua_type(L, b) != LUA_TTABLE)
        return lua_type(L, a) == lua_type(L, b) && lua_rawequal(L, a, b);
    lua_checkstack(L, 8);
    int countA = 0;
    lua_pushnil(L);
    while (lua_next(L, a)) {
        ++countA;
        lua_pushvalue(L, -2);
        lua_rawget(L, b);
        bool const same = sameValue(L, -2, -1);
        lua_pop(L, 2);
        if (!same) {
            lua_pop(L, 1);
            return false;
        }
    }
    int countB = 0;
    lua_pushnil(L);
    while (lua_next(L, b)) {
        ++countB;
        lua_pop(L, 1);
    }
    return countA == countB;
}

}  // namespace lua_values
