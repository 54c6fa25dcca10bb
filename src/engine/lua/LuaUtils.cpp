/*
 * Small helpers over luabind objects: two ways to size a table, conversions between array tables
 * and Direct3D vectors, and text output of values. The size functions return 0 for anything that
 * is not a table instead of failing. dumpLuaObject prints every value through operator<< and
 * recurses into nested tables.
 */
#include "engine/lua/LuaUtils.h"

#include "engine/console/Channel.h"

#include <sstream>

namespace utils {

namespace {

int arrayLength(luabind::object const & table) {
    if (luabind::type(table) != LUA_TTABLE)
        return 0;
    lua_State * L = table.interpreter();
    table.push(L);
    // lua_rawlen gives a border of the array part without calling __len, so keys that are not
    // positive integers are left out. For {1, 2, x = 3} this returns 2, where keyCount returns 3.
    int const length = static_cast<int>(lua_rawlen(L, -1));
    lua_pop(L, 1);
    return length;
}

int keyCount(luabind::object const & table) {
    if (luabind::type(table) != LUA_TTABLE)
        return 0;
    int count = 0;
    // Counts every key, of any type, by walking the whole table, so the cost grows with the
    // table's size.
    for (luabind::iterator it(table), end; it != end; ++it)
        ++count;
    return count;
}

float element(luabind::object const & table, int index) {
    // A missing element reads as nil, which object_cast refuses by throwing cast_failed; there is
    // no default of 0.
    return luabind::object_cast<float>(table[index]);
}

} // namespace

bool isTableEmpty(luabind::object & table) {
    return keyCount(table) == 0;
}

bool isTableEmptyNumeric(luabind::object & table) {
    return arrayLength(table) == 0;
}

int getTableSize(luabind::object & table) {
    return keyCount(table);
}

int getTableSizeNumeric(luabind::object & table) {
    return arrayLength(table);
}

D3DXVECTOR3 vec3FromTable(luabind::object const & table) {
    return D3DXVECTOR3(element(table, 1), element(table, 2), element(table, 3));
}

D3DXVECTOR4 vec4FromTable(luabind::object const & table) {
    return D3DXVECTOR4(element(table, 1), element(table, 2), element(table, 3), element(table, 4));
}

D3DXQUATERNION quatFromTable(luabind::object const & table) {
    return D3DXQUATERNION(element(table, 1), element(table, 2), element(table, 3), element(table, 4));
}

luabind::object tableFromVec3(lua_State * state, D3DXVECTOR3 const & v) {
    luabind::object table = luabind::newtable(state);
    table[1] = v.x;
    table[2] = v.y;
    table[3] = v.z;
    return table;
}

luabind::object tableFromVec4(lua_State * state, D3DXVECTOR4 const & v) {
    luabind::object table = luabind::newtable(state);
    table[1] = v.x;
    table[2] = v.y;
    table[3] = v.z;
    table[4] = v.w;
    return table;
}

luabind::object tableFromQuat(lua_State * state, D3DXQUATERNION const & q) {
    luabind::object table = luabind::newtable(state);
    table[1] = q.x;
    table[2] = q.y;
    table[3] = q.z;
    table[4] = q.w;
    return table;
}

std::ostream & operator<<(std::ostream & out, luabind::object const & value) {
    switch (luabind::type(value)) {
    case LUA_TNIL:
        out << "nil";
        break;
    case LUA_TBOOLEAN:
        out << (luabind::object_cast<bool>(value) ? "true" : "false");
        break;
    case LUA_TNUMBER:
        out << luabind::object_cast<double>(value);
        break;
    case LUA_TSTRING:
        out << luabind::object_cast<std::string>(value);
        break;
    case LUA_TTABLE:
        out << "<table>";
        break;
    // Userdata, functions and threads print nothing, so dumpLuaObject shows them as "<>".
    default:
        break;
    }
    return out;
}

void dumpLuaObject(con::CChannel & channel, luabind::object const & value, int depth, std::string const & prefix) {
    // An invalid object has no state to push and no type to read, so it is reported before
    // luabind::type is called.
    if (!value.is_valid()) {
        channel << "<INVALID>" << con::endl;
        return;
    }
    if (luabind::type(value) != LUA_TTABLE) {
        std::ostringstream text;
        text << "<" << value << ">";
        channel << text.str() << con::endl;
        return;
    }
    for (luabind::iterator it(value), end; it != end; ++it) {
        luabind::object const entry = *it;
        std::ostringstream text;
        text << prefix << it.key() << " = " << entry;
        channel << text.str() << con::endl;
        // With depth 0 only the top-level entries are listed. Each extra level of depth shows one
        // more nesting, e.g. depth 1 lists the entries of child tables below their key, with "  |"
        // added to the prefix.
        if (depth >= 1 && luabind::type(entry) == LUA_TTABLE)
            dumpLuaObject(channel, entry, depth - 1, prefix + "  |");
    }
}

} // namespace utils
