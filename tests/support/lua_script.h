#pragma once
// Running Lua text in a test: a chunk (its error as an exception) and the
// value of an expression.
#include "engine/LuaHeaders.h"

#include <stdexcept>
#include <string>

namespace lua_script {

inline void run(lua_State * L, std::string const & chunk) {
    if (luaL_dostring(L, chunk.c_str()) != 0) {
        std::string const message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw std::runtime_error(message);
    }
}

inline luabind::object eval(lua_State * L, std::string const & expression) {
    run(L, "return " + expression);
    luabind::object value(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return value;
}

}  // namespace lua_script
