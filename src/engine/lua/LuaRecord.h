#pragma once
// Reading what a script returned: the records and tables that the game's
// scripts hand to the engine. The binding library indexes and converts
// without protection (an invalid object crashes, a Lua error there has no
// protected call to land in), so every read checks first. A value that is
// missing or of the wrong type is the script's error: ELuaError naming the
// script that CLuaConfig::exec ran last, which is where the value came from.
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaHeaders.h"

#include <string>
#include <type_traits>

namespace lua_record {

// The full path of the script the value came from.
std::string script();

// Throws ELuaError "Error while reading `<script>': <problem>".
[[noreturn]] void fail(std::string const & problem);

// What a value is, for messages: "nothing" (no value at all), "nil",
// "a number", "a string", "a table", "a Theme", "an AnimatedScreenParams"
// (a bound object's class), ...
std::string describe(luabind::object const & value);

// Fails unless the value is a Lua table ("<what> is <describe>, not a table").
void requireTable(luabind::object const & value, std::string const & what);

// The entry of a table, read without metamethods; nil when absent. The
// table must have passed requireTable.
luabind::object field(luabind::object const & table, char const * name);

// The value converted to T, or "<what> is <describe>, not <expected>"
// (expected with its article: "a Theme"). A pointer must not be null (nil
// converts to a null pointer).
template <class T>
T as(luabind::object const & value, std::string const & what, char const * expected) {
    if (value.interpreter()) {
        if (auto converted = luabind::object_cast_nothrow<T>(value)) {
            if constexpr (std::is_pointer<T>::value) {
                if (*converted) return *converted;
            } else {
                return *converted;
            }
        }
    }
    fail(what + " is " + describe(value) + ", not " + expected);
}

}  // namespace lua_record
