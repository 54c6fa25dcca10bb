#pragma once
// Running Lua text in a test: a chunk (its error as an exception) and the
// value of an expression; and a fixture base that scripts the engine's own
// state and puts its stack back afterwards.
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaHeaders.h"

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

class Scripted {
protected:
    void attachState() {
        L = CLuaConfig::createInstance()->getState();
        top = lua_gettop(L);
    }
    void detachState() {
        lua_settop(L, top);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }

    void run(std::string const & chunk) { lua_script::run(L, chunk); }
    luabind::object eval(std::string const & expression) { return lua_script::eval(L, expression); }
    template <class T>
    T value(std::string const & expression) {
        return luabind::object_cast<T>(eval(expression));
    }

    lua_State * L = nullptr;
    int top = 0;
};

}  // namespace lua_script
