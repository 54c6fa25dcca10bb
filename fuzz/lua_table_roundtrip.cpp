// Builds a Lua table from the input, saves it with the table writer and
// reads the text back: the result must equal the table. Values that have no
// Lua text (NaN, infinities, functions) must be refused, never written.
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaTableTextWriter.h"
#include "../tests/support/lua_values.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using lua_values::sameValue;

class Input {
public:
    Input(std::uint8_t const * data, std::size_t size) : mData(data), mSize(size) {}
    bool empty() const { return mPos >= mSize; }
    // Past the end every read yields 0, so the builders below always finish however short the
    // input.
    std::uint8_t byte() { return empty() ? 0 : mData[mPos++]; }
    double number() {
        std::uint8_t const kind = byte();
        // A kind below 96 gives a small signed value, scaled when the kind is a multiple of 3:
        // kind 3 with byte 0xFF gives -1 × 1000003 = -1000003. Any other kind takes the next eight
        // bytes, high byte first, as raw double bits, which can give NaN or infinities.
        if (kind < 96)
            return static_cast<double>(static_cast<std::int8_t>(byte())) * (kind % 3 == 0 ? 1000003 : 1);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string text() {
        // Strings are 0 to 23 bytes long and may hold any byte, including zeros and newlines.
        std::size_t const length = byte() % 24;
        std::string out;
        for (std::size_t i = 0; i < length; ++i)
            out += static_cast<char>(byte());
        return out;
    }

private:
    std::uint8_t const * mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

// Pushes a key; false when none fits (a NaN, which Lua refuses as a key).
bool pushKey(lua_State * L, Input & in) {
    switch (in.byte() % 4) {
    case 0:
        // Integer keys stay in 1..8, so they collide often and overwrite one another.
        lua_pushinteger(L, in.byte() % 8 + 1);
        return true;
    case 1: {
        std::string const key = in.text();
        lua_pushlstring(L, key.data(), key.size());
        return true;
    }
    case 2:
        lua_pushboolean(L, in.byte() & 1);
        return true;
    default: {
        double const key = in.number();
        if (std::isnan(key))
            return false;
        lua_pushnumber(L, key);
        return true;
    }
    }
}

// Pushes a new table filled from the input.
void pushTable(lua_State * L, Input & in, int depth) {
    // Room for the key, value and nested table pushed at this level; nesting stops at depth 12.
    lua_checkstack(L, 8);
    lua_newtable(L);
    int const table = lua_gettop(L);
    int const entries = in.byte() % 12;
    for (int i = 0; i < entries && !in.empty(); ++i) {
        if (!pushKey(L, in))
            continue;
        // Value kinds are 0 boolean, 1–2 number, 3–4 string, 5 nested table, 6 shared table, and 7
        // a function or a plain string.
        switch (in.byte() % 8) {
        case 0:
            lua_pushboolean(L, in.byte() & 1);
            break;
        case 1:
        case 2: {
            double const value = in.number();
            lua_pushnumber(L, value);
            break;
        }
        case 3:
        case 4: {
            std::string const value = in.text();
            lua_pushlstring(L, value.data(), value.size());
            break;
        }
        case 5:
            if (depth < 12)
                pushTable(L, in, depth + 1);
            else
                lua_pushliteral(L, "leaf");
            break;
        case 6: {
            // One table under two keys is no cycle.
            if (depth >= 12) {
                lua_pushliteral(L, "leaf");
                break;
            }
            pushTable(L, in, depth + 1);
            // The stack holds key, table; a second key is pushed, the table copied above it, and
            // that pair stored, leaving key and table for the rawset below. If no second key fits,
            // the table is stored once.
            if (pushKey(L, in)) {
                lua_pushvalue(L, -2);
                lua_rawset(L, table);
            }
            break;
        }
        default:
            // The print function has no literal, so this makes the whole table unwritable.
            if (in.byte() < 8) {
                lua_getglobal(L, "print");
            } else {
                lua_pushliteral(L, "plain");
            }
            break;
        }
        // Pops the key and value; a repeated key replaces the earlier value.
        lua_rawset(L, table);
    }
}

// Whether every key and value has a Lua literal (entries may have been
// overwritten while building, so this is decided on the finished table).
bool hasLiteral(lua_State * L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TSTRING:
        return true;
    case LUA_TNUMBER:
        return std::isfinite(lua_tonumber(L, index));
    case LUA_TTABLE:
        break;
    default:
        return false;
    }
    index = lua_absindex(L, index);
    lua_checkstack(L, 4);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // A table key counts as having no literal even when its contents do.
        if (!hasLiteral(L, -2) || lua_type(L, -2) == LUA_TTABLE || !hasLiteral(L, -1)) {
            lua_pop(L, 2);
            return false;
        }
        // Drops the value and keeps the key so lua_next can go on.
        lua_pop(L, 1);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    lua_State * L = CLuaConfig::createInstance()->getState();
    int const top = lua_gettop(L);
    Input in(data, size);
    // The first byte picks the writer's layout flags; every other bit is masked off.
    int const flags = in.byte() & (CLuaTableTextWriter::MULTI_LINE | CLuaTableTextWriter::WRITE_COUNT);
    pushTable(L, in, 0);
    // Decided before writing so that both outcomes are checked: a throw on a writable table
    // aborts, and so does a finished write of an unwritable one.
    bool const writable = hasLiteral(L, -1);

    std::ostringstream text;
    try {
        luabind::object table(luabind::from_stack(L, -1));
        CLuaTableTextWriter writer(text, flags);
        writer.beginHeaderLocal();
        writer.write(table);
        writer.endHeaderLocal();
    } catch (std::runtime_error const &) {
        if (writable)
            std::abort();
        lua_settop(L, top);
        return 0;
    }
    if (!writable)
        std::abort();

    std::string const source = text.str();
    // Mode "t" accepts only text chunks, and the saved text must run and leave one result.
    if (luaL_loadbufferx(L, source.data(), source.size(), "=saved", "t") != LUA_OK ||
        lua_pcall(L, 0, 1, 0) != LUA_OK) {
        std::fprintf(stderr, "%s\n%s\n", lua_tostring(L, -1), source.c_str());
        std::abort();
    }
    // The built table now sits at -2 under the chunk's result at -1.
    if (!sameValue(L, -2, -1)) {
        std::fprintf(stderr, "%s\n", source.c_str());
        std::abort();
    }
    // Brings the shared state's stack back to its height on entry so values from one run do not
    // pile up into the next.
    lua_settop(L, top);
    return 0;
}
