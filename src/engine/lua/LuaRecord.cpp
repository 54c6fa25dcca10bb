/*
 * Helpers that the lua_record readers use to report bad script values: fail raises ELuaError
 * naming the last script run, describe names a value's kind for that message, and requireTable and
 * field give checked access to tables.
 */
#include "engine/lua/LuaRecord.h"

#include "engine/lua/LuaConfig.h"

#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>

namespace lua_record {

std::string script() { return CLuaConfig::createInstance()->getLastScript(); }

void fail(std::string const & problem) {
    throw ELuaError(LUA_ERRRUN, "Error while reading `" + script() + "': " + problem, __FILE__, __LINE__);
}

namespace {
// Only the first letter picks the article: "Theme" gives "a Theme", "AnimatedScreenParams" gives
// "an AnimatedScreenParams", and an empty name gives "a ".
std::string withArticle(std::string const & name) {
    bool const vowel = !name.empty() && std::string("AEIOUaeiou").find(name[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + name;
}
}  // namespace

std::string describe(luabind::object const & value) {
    lua_State * const L = value.interpreter();
    if (!L) return "nothing";
    // The value is pushed only to read its type and is popped before returning, so the stack
    // height is unchanged.
    value.push(L);
    std::string text;
    int const type = lua_type(L, -1);
    if (type == LUA_TNIL) {
        text = "nil";
    } else if (type == LUA_TUSERDATA) {
        luabind::detail::object_rep * const instance = luabind::detail::get_instance(L, -1);
        text = instance && instance->crep() ? withArticle(instance->crep()->name()) : "a userdata";
    } else {
        text = withArticle(lua_typename(L, type));
    }
    lua_pop(L, 1);
    return text;
}

void requireTable(luabind::object const & value, std::string const & what) {
    if (!value.interpreter() || luabind::type(value) != LUA_TTABLE) fail(what + " is " + describe(value) + ", not a table");
}

luabind::object field(luabind::object const & table, char const * name) { return luabind::rawget(table, name); }

}  // namespace lua_record
