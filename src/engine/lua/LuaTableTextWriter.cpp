/*
 * Turns Lua values into Lua source text. write saves the indentation and hands the value to
 * writeTable or writeType, which push it onto the Lua stack. From there writeValueAt and
 * writeTableAt recurse by stack index. Indentation is the prefix string, plus a list of its
 * earlier lengths that is pushed when "{" or "do" opens and popped when it closes. mOpenTables
 * holds the tables being written, for the cycle and depth checks. The WRITE_COUNT marks live in a
 * registry table, so a later write recognises its own "n".
 */
#include "engine/lua/LuaTableTextWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

// Restores the stack height of the state when it goes out of scope.
class StackGuard {
public:
    // Records the height at construction. The destructor also runs when an exception leaves the
    // scope, so a throw leaves no values behind on the stack.
    explicit StackGuard(lua_State * L) : mState(L), mTop(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(mState, mTop); }
    StackGuard(StackGuard const &) = delete;
    StackGuard & operator=(StackGuard const &) = delete;

private:
    lua_State * mState;
    int mTop;
};

// The count fields made by WRITE_COUNT are remembered per table (weakly),
// so that the writer tells its own "n" from a field of the same name that
// belongs to the data.
char const kCountMarksKey = 0;

// Leaves the marks table on top of the stack. On first use it is created with weak keys, so a mark
// keeps no table alive, and it is stored in the registry under the address of kCountMarksKey.
void pushCountMarks(lua_State * L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCountMarksKey);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCountMarksKey);
}

// True when the table's field "n" is the count the writer stored there.
bool hasGeneratedCount(lua_State * L, int table) {
    StackGuard guard(L);
    // The table index must be absolute, since the pushes below shift relative ones. The stack
    // becomes field value, marks table, stored mark, so -1 against -3 compares the mark with the
    // field: an "n" changed after writing no longer counts as generated.
    lua_pushliteral(L, "n");
    lua_rawget(L, table);
    if (lua_type(L, -1) != LUA_TNUMBER)
        return false;
    pushCountMarks(L);
    lua_pushvalue(L, table);
    lua_rawget(L, -2);
    return lua_rawequal(L, -1, -3) != 0;
}

void setGeneratedCount(lua_State * L, int table, int count) {
    StackGuard guard(L);
    lua_pushliteral(L, "n");
    lua_pushinteger(L, count);
    lua_rawset(L, table);
    // The count goes both into the table and into the table's mark, so hasGeneratedCount
    // recognises it on a later write.
    pushCountMarks(L);
    lua_pushvalue(L, table);
    lua_pushinteger(L, count);
    lua_rawset(L, -3);
}

bool hasField(lua_State * L, int table, char const * name) {
    StackGuard guard(L);
    lua_pushstring(L, name);
    lua_rawget(L, table);
    return !lua_isnil(L, -1);
}

int countKeys(lua_State * L, int table) {
    StackGuard guard(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        lua_pop(L, 1);
        ++count;
    }
    return count;
}

bool isCountKey(lua_State * L, int key) {
    if (lua_type(L, key) != LUA_TSTRING)
        return false;
    size_t length = 0;
    char const * text = lua_tolstring(L, key, &length);
    return length == 1 && text[0] == 'n';
}

} // namespace

namespace utils {

std::string luaNumberLiteral(double value) {
    if (!std::isfinite(value)) {
        std::ostringstream text;
        text << "CLuaTableTextWriter: the number " << value << " has no Lua literal";
        throw std::runtime_error(text.str());
    }
    // The shortest text that reads back exactly, whatever the locale;
    // integral values in full rather than with an exponent.
    char buffer[400];
    // Whole values below this magnitude are written in fixed notation, e.g. 1e17 as
    // "100000000000000000" and 3.0 as "3". Other values use the shortest exact form, which may
    // carry an exponent.
    bool const integral = std::fabs(value) < 9.2233720368547758e18 && std::trunc(value) == value;
    std::to_chars_result const written =
        integral ? std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed)
                 : std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string literal(buffer, written.ptr);
    return literal;
}

std::string luaStringLiteral(char const * text, std::size_t length) {
    std::string literal;
    literal.reserve(length + 2);
    literal += '"';
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char const c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c == '\n') {
            literal += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            // A decimal escape takes up to three digits: pad it when a digit follows.
            bool const digitFollows = i + 1 < length && text[i + 1] >= '0' && text[i + 1] <= '9';
            std::string code = std::to_string(static_cast<int>(c));
            // Example: byte 1 followed by "2" is written \0012, since \12 would read back as byte
            // 12. Without a following digit it stays \1.
            if (digitFollows)
                code.insert(0, 3 - code.size(), '0');
            literal += '\\';
            literal += code;
        } else {
            literal += static_cast<char>(c);
        }
    }
    literal += '"';
    return literal;
}

} // namespace utils

CLuaTableTextWriter::CLuaTableTextWriter(std::ostream & out, int flags) : mOut(out), mFlags(flags) {}

void CLuaTableTextWriter::beginHeaderLocal() {
    // Opens a block one level deep, in which the value that write adds next is returned.
    // endHeaderLocal removes that level and closes the block with "end".
    mOut << "do";
    outEndLine();
    indent();
    outPrefix();
    mOut << "return";
    outEndLine();
}

void CLuaTableTextWriter::write(luabind::object & value) {
    // A refused value leaves the indentation as it was, so the writer stays usable.
    std::string const prefix = mPrefix;
    std::list<int> const marks = mMarks;
    try {
        outPrefix();
        if (luabind::type(value) == LUA_TTABLE)
            writeTable(value);
        else
            writeType(value);
    } catch (...) {
        mPrefix = prefix;
        mMarks = marks;
        mOpenTables.clear();
        throw;
    }
    outEndLine();
}

void CLuaTableTextWriter::endHeaderLocal() {
    pop();
    outPrefix();
    mOut << "end";
    outEndLine();
}

void CLuaTableTextWriter::writeType(luabind::object & value) {
    lua_State * L = value.interpreter();
    if (!L) {
        mOut << "nil";
        return;
    }
    StackGuard guard(L);
    value.push(L);
    writeValueAt(L, lua_gettop(L));
}

void CLuaTableTextWriter::writeTable(luabind::object & table) {
    mOut << "{";
    outEndLine();
    indent();
    int const type = luabind::type(table);
    if (type != LUA_TTABLE)
        throw std::runtime_error(
            "CLuaTableTextWriter::writeTable: luabind::object type must be table. Object type is " +
            std::to_string(type));
    lua_State * L = table.interpreter();
    StackGuard guard(L);
    table.push(L);
    writeTableAt(L, lua_gettop(L));
}

void CLuaTableTextWriter::writeValueAt(lua_State * L, int index) {
    int const type = lua_type(L, index);
    switch (type) {
    case LUA_TNIL:
        mOut << "nil";
        break;
    case LUA_TBOOLEAN:
        mOut << (lua_toboolean(L, index) ? "true" : "false");
        break;
    case LUA_TNUMBER:
        mOut << utils::luaNumberLiteral(lua_tonumber(L, index));
        break;
    case LUA_TSTRING: {
        size_t length = 0;
        char const * text = lua_tolstring(L, index, &length);
        mOut << utils::luaStringLiteral(text, length);
        break;
    }
    case LUA_TTABLE:
        mOut << "{";
        outEndLine();
        indent();
        writeTableAt(L, index);
        break;
    default:
        throw std::runtime_error(std::string("CLuaTableTextWriter::writeType: a value of type ") +
                                 lua_typename(L, type) + " cannot be written as Lua text");
    }
}

// Writes the entries and the closing brace of the table at index; "{" and
// its level were written by the caller.
void CLuaTableTextWriter::writeTableAt(lua_State * L, int index) {
    StackGuard guard(L);
    // Made absolute because the helpers and lua_next push above it, which would shift a relative
    // index such as -1.
    int const table = lua_absindex(L, index);
    void const * const identity = lua_topointer(L, table);
    // Identity is the table's address. The same table met again on the current path is a cycle,
    // while the same table in two sibling entries is simply written twice.
    if (std::find(mOpenTables.begin(), mOpenTables.end(), identity) != mOpenTables.end())
        throw std::runtime_error("CLuaTableTextWriter::writeTable: the table contains itself");
    // The size counts the tables already open, so MAX_DEPTH tables may nest and the next one is
    // refused.
    if (static_cast<int>(mOpenTables.size()) >= MAX_DEPTH)
        throw std::runtime_error("CLuaTableTextWriter::writeTable: tables nested deeper than " +
                                 std::to_string(MAX_DEPTH) + " levels");
    // The key, the value and the helpers' scratch values of this level.
    if (!lua_checkstack(L, 8))
        throw std::runtime_error("CLuaTableTextWriter::writeTable: out of Lua stack");
    mOpenTables.push_back(identity);
    struct Close {
        std::vector<void const *> & open;
        ~Close() { open.pop_back(); }
    } close{mOpenTables};

    bool const writeCount = (mFlags & WRITE_COUNT) != 0;
    bool generated = hasGeneratedCount(L, table);
    // With WRITE_COUNT, {10, 20} has no "n", so n = 2 is stored in the table and written. When it
    // is written again, that n is recognised and recounted as 3 keys minus 1 = 2. A table whose
    // own "n" holds data is neither counted nor changed.
    if (writeCount && (generated || !hasField(L, table, "n"))) {
        // A field "n" of the data's own is kept as it is.
        int const count = countKeys(L, table) - (generated ? 1 : 0);
        setGeneratedCount(L, table, count);
        generated = true;
    }

    lua_pushnil(L);
    while (lua_next(L, table)) {
        int const key = lua_gettop(L) - 1;
        int const keyType = lua_type(L, key);
        if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER && keyType != LUA_TBOOLEAN)
            throw std::runtime_error(
                "CLuaConfig::saveTable: Table key can by NUMBER or STRING only. Key type is " +
                std::to_string(keyType));
        // Without WRITE_COUNT, a count left by an earlier counted write is skipped, so the output
        // holds only the data.
        if (!writeCount && generated && isCountKey(L, key)) {
            lua_pop(L, 1);
            continue;
        }
        outPrefix();
        mOut << "[";
        writeValueAt(L, key);
        mOut << "] = ";
        writeValueAt(L, key + 1);
        mOut << ",";
        outEndLine();
        // Only the value is popped: lua_next needs the key left on top to find the next entry.
        lua_pop(L, 1);
    }
    pop();
    outPrefix();
    mOut << "}";
}

void CLuaTableTextWriter::outPrefix() {
    if (mFlags & MULTI_LINE)
        mOut << mPrefix;
}

void CLuaTableTextWriter::outEndLine() {
    // Multi-line output ends each line with std::endl, which also flushes the stream. Single-line
    // output puts a space there instead.
    if (mFlags & MULTI_LINE)
        mOut << std::endl;
    else
        mOut << ' ';
}

void CLuaTableTextWriter::indent() {
    if (mFlags & MULTI_LINE)
        push("\t");
}

void CLuaTableTextWriter::push(std::string const & text) {
    // Each mark is the prefix length before its push, so pop cuts back exactly what that push
    // added.
    mMarks.push_back(static_cast<int>(mPrefix.size()));
    mPrefix += text;
}

void CLuaTableTextWriter::pop() {
    if (mMarks.empty())
        return;
    mPrefix.resize(static_cast<std::string::size_type>(mMarks.back()));
    mMarks.pop_back();
}
