#pragma once
// Writes Lua values, tables above all, as Lua source that reads back to the
// same values: "do", "return" value, "end" between beginHeaderLocal and
// endHeaderLocal, ready for CLuaConfig::exec and CLuaConfig::pop.
#include "engine/lua/LuaHeaders.h"

#include <list>
#include <ostream>
#include <string>
#include <vector>

class CLuaTableTextWriter {
public:
    enum {
        MULTI_LINE = 2,   // one entry a line, nested levels indented by tabs
        WRITE_COUNT = 4,  // store and write each table's key count as its field "n"
    };
    // Tables nested deeper than this are refused: the Lua reader would not
    // take the text back.
    static int const MAX_DEPTH = 128;

    CLuaTableTextWriter(std::ostream & out, int flags);
    CLuaTableTextWriter(CLuaTableTextWriter const &) = default;

    void beginHeaderLocal();
    // The prefix, the value and a line end. Values that cannot be written
    // back (functions, userdata, threads, NaN, infinities, tables that hold
    // themselves or nest too deep, keys that are not strings, numbers or
    // booleans) throw std::runtime_error; what came before stays written.
    void write(luabind::object & value);
    void endHeaderLocal();

protected:
    void writeType(luabind::object & value);
    void writeTable(luabind::object & table);
    void outPrefix();
    void outEndLine();
    void indent();
    void push(std::string const & text);
    void pop();

private:
    void writeValueAt(lua_State * L, int index);
    void writeTableAt(lua_State * L, int index);

    std::ostream & mOut;
    std::string mPrefix;
    std::list<int> mMarks;
    int mFlags;
    std::vector<void const *> mOpenTables;  // the tables being written, outermost first
};

namespace utils {

// The text that reads back as the number in Lua: integers in full, other
// values with as many digits as an exact reading needs. Throws for NaN and
// infinities, which have no literal.
std::string luaNumberLiteral(double value);
// The string between double quotes, escaped so that it reads back byte for
// byte (as string.format's %q does, line breaks written as \n).
std::string luaStringLiteral(char const * text, std::size_t length);

} // namespace utils
