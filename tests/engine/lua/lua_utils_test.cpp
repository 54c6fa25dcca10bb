// Table inspection, vector conversion and printing of Lua values.
#include "support/lua_fixture.h"

#include "engine/lua/LuaUtils.h"

#include <sstream>

// getTableSize counts every key and getTableSizeNumeric only the array part, so {1, 2, x = 3}
// gives 3 and 2; anything that is not a table counts as 0 and so as empty.
TEST_F(LuaTest, TableSizesCountAllKeysOrTheArrayPart) {
    struct Case {
        char const * expression;
        int size;
        int numeric;
    };
    Case const cases[] = {
        {"{1, 2, x = 3}", 3, 2},
        {"{}", 0, 0},
        {"{x = 1, y = 2}", 2, 0},
        {"'not a table'", 0, 0},
        {"nil", 0, 0},
    };
    for (Case const & c : cases) {
        luabind::object value = eval(c.expression);
        EXPECT_EQ(utils::getTableSize(value), c.size) << c.expression;
        EXPECT_EQ(utils::getTableSizeNumeric(value), c.numeric) << c.expression;
        EXPECT_EQ(utils::isTableEmpty(value), c.size == 0) << c.expression;
        EXPECT_EQ(utils::isTableEmptyNumeric(value), c.numeric == 0) << c.expression;
    }
    // None of the calls leaves values on the stack.
    EXPECT_EQ(lua_gettop(L), stackTop);
}

TEST_F(LuaTest, VectorsAndQuaternionsConvertToAndFromArrayTables) {
    // Array entries 1 to 3, or 1 to 4, fill the components in order.
    EXPECT_EQ(utils::vec3FromTable(eval("{1, 2.5, -3}")), D3DXVECTOR3(1, 2.5f, -3));
    EXPECT_EQ(utils::vec4FromTable(eval("{1, 2, 3, 4}")), D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_EQ(utils::quatFromTable(eval("{0, 0, 0.5, 1}")), D3DXQUATERNION(0, 0, 0.5f, 1));

    luabind::object v3 = utils::tableFromVec3(L, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(utils::getTableSize(v3), 3);
    EXPECT_EQ(utils::vec3FromTable(v3), D3DXVECTOR3(4, 5, 6));
    luabind::object v4 = utils::tableFromVec4(L, D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_EQ(utils::getTableSizeNumeric(v4), 4);
    EXPECT_EQ(utils::vec4FromTable(v4), D3DXVECTOR4(1, 2, 3, 4));
    luabind::object q = utils::tableFromQuat(L, D3DXQUATERNION(0.5f, 0, 0, 1));
    // Index 4 holds the last constructor component, here 1.
    EXPECT_EQ(luabind::object_cast<float>(q[4]), 1);
    EXPECT_EQ(utils::quatFromTable(q), D3DXQUATERNION(0.5f, 0, 0, 1));

    // Two entries are too few for a vec3.
    EXPECT_THROW(utils::vec3FromTable(eval("{1, 2}")), luabind::cast_failed);
    EXPECT_EQ(lua_gettop(L), stackTop);
}

TEST_F(LuaTest, ValuesPrintAsPlainText) {
    struct Case {
        char const * expression;
        char const * text;
    };
    Case const cases[] = {
        {"nil", "nil"},       {"true", "true"}, {"false", "false"}, {"2.5", "2.5"},
        {"'some text'", "some text"}, {"{1}", "<table>"}, {"print", ""},
    };
    // Strings print without quotes, tables as <table>, and a function prints nothing.
    for (Case const & c : cases) {
        std::ostringstream out;
        using utils::operator<<;
        out << eval(c.expression);
        EXPECT_EQ(out.str(), c.text) << c.expression;
    }
}

TEST_F(LuaTest, DumpListsTableEntriesDownToTheGivenDepth) {
    luabind::object const value = eval("{name = {inner = {x = 1}}}");
    luabind::object const plain = eval("'plain'");
    luabind::object const empty = eval("{}");
    // Cleared so that each check sees only the lines its own calls wrote.
    luaLog->pieces.clear();
    // Depth 0 lists only the top-level keys, and a nested table shows as <table>.
    utils::dumpLuaObject(con::getChannel("lua"), value, 0, "");
    EXPECT_EQ(luaLog->text(), "lua> name = <table>\n");

    luaLog->pieces.clear();
    // Depth 1 also lists one level further down, indented by two spaces and a bar after the
    // prefix.
    utils::dumpLuaObject(con::getChannel("lua"), value, 1, "> ");
    EXPECT_EQ(luaLog->text(), "lua> > name = <table>\nlua> >   |inner = <table>\n");

    luaLog->pieces.clear();
    utils::dumpLuaObject(con::getChannel("lua"), plain, 3, "");
    utils::dumpLuaObject(con::getChannel("lua"), luabind::object(), 3, "");
    utils::dumpLuaObject(con::getChannel("lua"), empty, 3, "");
    // A non-table prints <plain>, an invalid object <INVALID>, and an empty table nothing at all.
    EXPECT_EQ(luaLog->text(), "lua> <plain>\nlua> <INVALID>\n");
}
