#pragma once
// Helpers for Lua values seen through luabind: table sizes, tables to and
// from Direct3D vectors, and printing values to streams and channels.
#include "engine/lua/LuaHeaders.h"

#include <d3dx9math.h>

#include <ostream>
#include <string>

namespace con {
class CChannel;
}

namespace utils {

// True when the table has no key at all.
bool isTableEmpty(luabind::object & table);
// True when the table's array length is 0.
bool isTableEmptyNumeric(luabind::object & table);
// The number of keys of any kind; 0 for anything but a table.
int getTableSize(luabind::object & table);
// The array length; 0 for anything but a table.
int getTableSizeNumeric(luabind::object & table);

// From the array elements 1 to 3 (or 4). A missing or non-number element
// throws luabind::cast_failed.
D3DXVECTOR3 vec3FromTable(luabind::object const & table);
D3DXVECTOR4 vec4FromTable(luabind::object const & table);
D3DXQUATERNION quatFromTable(luabind::object const & table);
// New tables holding the components at the indices 1 to 3 (or 4).
luabind::object tableFromVec3(lua_State * state, D3DXVECTOR3 const & v);
luabind::object tableFromVec4(lua_State * state, D3DXVECTOR4 const & v);
luabind::object tableFromQuat(lua_State * state, D3DXQUATERNION const & q);

// nil, true/false, the number, the string's text, "<table>"; nothing for
// other types.
std::ostream & operator<<(std::ostream & out, luabind::object const & value);

// One line for a value that is not a table ("<" value ">"), or one line per
// entry of a table (prefix key " = " value), nested tables listed below
// their entry while depth lasts, their prefix extended by "  |".
void dumpLuaObject(con::CChannel & channel, luabind::object const & value, int depth, std::string const & prefix);

} // namespace utils
