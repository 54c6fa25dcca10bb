// Saving Lua tables as Lua text and reading them back.
#include "support/lua_fixture.h"

#include "engine/lua/LuaTableTextWriter.h"
#include "support/lua_values.h"

#include <sstream>

namespace {

using lua_values::sameValue;

// Short names for the writer's two flags.
enum { kMultiLine = CLuaTableTextWriter::MULTI_LINE, kCount = CLuaTableTextWriter::WRITE_COUNT };

// Writes a value between the header calls, which wrap it as "do return ... end", and gives back
// the text.
std::string save(luabind::object value, int flags) {
    std::ostringstream out;
    CLuaTableTextWriter writer(out, flags);
    writer.beginHeaderLocal();
    writer.write(value);
    writer.endHeaderLocal();
    return out.str();
}

}  // namespace

class TableWriterTest : public LuaTest {
protected:
    // Saves the value, runs the saved text as a script and takes the result.
    luabind::object roundTrip(luabind::object value, int flags) {
        // Writing the value and then running the text as a script must give back an equal value.
        std::string const path = dir.write("saved.lua", save(value, flags));
        config->exec("!" + path);
        return config->pop();
    }
    bool same(luabind::object const & a, luabind::object const & b) {
        // sameValue compares the two values just pushed, and both are popped again.
        a.push(L);
        b.push(L);
        bool const result = sameValue(L, -2, -1);
        lua_pop(L, 2);
        return result;
    }
};

TEST_F(TableWriterTest, MultiLineFormIndentsEachLevelByATab) {
    // Each entry, the last one too, ends with a comma, and every key is written in brackets.
    luabind::object const value = eval("{inner = {true}}");
    EXPECT_EQ(save(value, kMultiLine),
              "do\n"
              "\treturn\n"
              "\t{\n"
              "\t\t[\"inner\"] = {\n"
              "\t\t\t[1] = true,\n"
              "\t\t},\n"
              "\t}\n"
              "end\n");
}

TEST_F(TableWriterTest, SingleLineFormEndsEveryPieceWithASpace) {
    luabind::object const value = eval("{inner = {true}}");
    // Without MULTI_LINE, every piece, including the closing end, is followed by a single space.
    EXPECT_EQ(save(value, 0), "do return { [\"inner\"] = { [1] = true, }, } end ");
    EXPECT_EQ(save(eval("{size = 2}"), 0), "do return { [\"size\"] = 2, } end ");
}

TEST_F(TableWriterTest, PlainValuesAreWrittenAsLiterals) {
    struct Case {
        char const * expression;
        char const * text;
    };
    // Numbers keep enough digits to read back exactly: 1/3 needs 16, 1e18 is written whole and
    // 2^53 + 2 exactly; strings are quoted with escapes, a carriage return becomes the decimal
    // escape 13, and the NUL before the digit 1 is written with three digits so the 1 stays a
    // character of its own.
    Case const cases[] = {
        {"nil", "nil"},
        {"false", "false"},
        {"12345678901234", "12345678901234"},
        {"0.1", "0.1"},
        {"1/3", "0.3333333333333333"},
        {"1e18", "1000000000000000000"},
        {"1e300", "1e+300"},
        {"2^53 + 2", "9007199254740994"},
        {"-2.5e-300", "-2.5e-300"},
        {"'say \"hi\"\\\\'", "\"say \\\"hi\\\"\\\\\""},
        {"'a\\nb\\0001\\r'", "\"a\\nb\\0001\\13\""},
    };
    for (Case const & c : cases)
        EXPECT_EQ(save(eval(c.expression), 0), std::string("do return ") + c.text + " end ") << c.expression;
}

TEST_F(TableWriterTest, AwkwardStringsAndNumbersReadBackUnchanged) {
    luabind::object const value = eval(
        "{"
        "  quote = 'a \"quoted\" word', backslash = 'C:\\\\dir\\\\', newline = 'one\\ntwo\\r\\n',"
        "  nul = 'x\\0y\\0' .. '12', controls = '\\1\\2\\27\\127\\31' .. '9', high = '\\200\\255\\194\\169',"
        "  brackets = ']] [[ ]=]', code = '\" .. os.exit() .. \"', empty = '',"
        "  third = 1/3, tenth = 0.1, big = 2^53, bigger = 2^53 + 2, huge = -1.7976931348623157e308,"
        "  tiny = 4.9406564584124654e-324, negzero = -0.0, int = 1234567890123,"
        "  [1.5] = 'float key', [-7] = 'negative key', [true] = 'boolean key', [0.1] = 0.2,"
        "  ['n'] = 'a field called n', ['with\\nnewline'] = {deep = {deeper = {'x'}}},"
        "}");
    // Both forms must give back an equal table, including a signed zero, the smallest denormal,
    // non-integer and boolean keys, a data field n and a key with a newline in it.
    for (int flags : {0, static_cast<int>(kMultiLine)}) {
        luabind::object const back = roundTrip(value, flags);
        EXPECT_TRUE(same(value, back)) << save(value, flags);
    }
}

TEST_F(TableWriterTest, SavedStringsStayStrings) {
    // A value built to end the string early must not run as code.
    luabind::object const value = eval("{\"\\\"} os.exit(3) --\", '\\\\\"', '\\n\\\"'}");
    luabind::object const back = roundTrip(value, 0);
    EXPECT_TRUE(same(value, back));
    // The first entry comes back as a string with its quote and the os.exit text intact.
    EXPECT_EQ(luabind::object_cast<std::string>(back[1]), "\"} os.exit(3) --");
}

TEST_F(TableWriterTest, CountFlagStoresAndWritesTheKeyCount) {
    luabind::object table = eval("{10, 20, 30}");
    // WRITE_COUNT writes n = 3 and also stores that count in the table it was given.
    std::string const counted = save(table, kCount);
    EXPECT_NE(counted.find("[\"n\"] = 3,"), std::string::npos) << counted;
    EXPECT_EQ(luabind::object_cast<int>(table["n"]), 3);

    // The field the writer made is left out without the flag, and not
    // counted again with it.
    EXPECT_EQ(save(table, 0), "do return { [1] = 10, [2] = 20, [3] = 30, } end ");
    EXPECT_EQ(save(table, kCount), counted);
    EXPECT_EQ(luabind::object_cast<int>(table["n"]), 3);

    // Nested tables get their own count.
    luabind::object nested = eval("{a = {1, 2}, b = {}}");
    // Each nested table gets its own n: the outer one counts a and b, a counts its two entries,
    // and b has none.
    save(nested, kCount);
    EXPECT_EQ(luabind::object_cast<int>(nested["n"]), 2);
    EXPECT_EQ(luabind::object_cast<int>(nested["a"]["n"]), 2);
    EXPECT_EQ(luabind::object_cast<int>(nested["b"]["n"]), 0);
}

TEST_F(TableWriterTest, AFieldNamedNOfTheDataIsKept) {
    luabind::object table = eval("{n = 7}");
    // A data field n is written like any other field, and with the count flag it is neither
    // overwritten nor written twice.
    EXPECT_EQ(save(table, 0), "do return { [\"n\"] = 7, } end ");
    EXPECT_EQ(save(table, kCount), "do return { [\"n\"] = 7, } end ");
    EXPECT_EQ(luabind::object_cast<int>(table["n"]), 7);
}

TEST_F(TableWriterTest, KeysOtherThanStringsNumbersAndBooleansAreRefused) {
    struct Case {
        char const * expression;
        int type;
    };
    Case const cases[] = {
        {"{[{}] = 1}", LUA_TTABLE},
        {"{[print] = 1}", LUA_TFUNCTION},
        {"{[vec2(1, 2)] = 1}", LUA_TUSERDATA},
    };
    // Keys must be strings, numbers or booleans; any other key is refused, and its Lua type code
    // is named in the message.
    for (Case const & c : cases) {
        try {
            save(eval(c.expression), 0);
            ADD_FAILURE() << c.expression << " written";
        } catch (std::runtime_error const & e) {
            EXPECT_EQ(std::string(e.what()),
                      "CLuaConfig::saveTable: Table key can by NUMBER or STRING only. Key type is " +
                          std::to_string(c.type));
        }
    }
}

TEST_F(TableWriterTest, ValuesWithoutALiteralAreRefused) {
    struct Case {
        char const * expression;
        char const * message;
    };
    // NaN and both infinities, as values or as keys, functions, userdata, a table that holds
    // itself and too deep a nesting each raise std::runtime_error.
    Case const cases[] = {
        {"{x = 0/0}", "has no Lua literal"},
        {"{x = 1/0}", "has no Lua literal"},
        {"{[-1/0] = 1}", "has no Lua literal"},
        {"{f = print}", "a value of type function cannot be written"},
        {"{v = vec2(1, 2)}", "a value of type userdata cannot be written"},
        {"{file = io.stdout}", "a value of type userdata cannot be written"},
        {"(function() local t = {} t.self = t return t end)()", "the table contains itself"},
        {"(function() local t = {} for i = 1, 200 do t = {t} end return t end)()", "nested deeper than"},
        {"print", "a value of type function cannot be written"},
    };
    for (Case const & c : cases) {
        std::ostringstream out;
        // Used without the header calls, so the output is the bare table.
        CLuaTableTextWriter writer(out, kMultiLine);
        luabind::object value = eval(c.expression);
        try {
            writer.write(value);
            ADD_FAILURE() << c.expression << " written";
        } catch (std::runtime_error const & e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The writer keeps working after a refusal.
        out.str("");
        luabind::object ok = eval("{1}");
        writer.write(ok);
        // Without the header, the multi-line table starts with no indent.
        EXPECT_EQ(out.str(), "{\n\t[1] = 1,\n}\n");
        // A refusal leaves nothing behind on the Lua stack.
        EXPECT_EQ(lua_gettop(L), stackTop);
    }
}

TEST_F(TableWriterTest, SharedTablesThatAreNotCyclesAreWrittenTwice) {
    // s is reached twice without a cycle, so it is written out at each place, and the text read
    // back equals the value.
    luabind::object const value = eval("(function() local s = {1} return {a = s, b = s} end)()");
    EXPECT_TRUE(same(value, roundTrip(value, 0)));
}

TEST_F(TableWriterTest, ANonTableGivenToWriteTableIsRefusedAfterItsBrace) {
    // Exposes the protected writeTable to the test.
    struct Writer : CLuaTableTextWriter {
        using CLuaTableTextWriter::CLuaTableTextWriter;
        using CLuaTableTextWriter::writeTable;
    };
    std::ostringstream out;
    Writer writer(out, 0);
    luabind::object text = eval("'text'");
    try {
        writer.writeTable(text);
        FAIL() << "written";
    } catch (std::runtime_error const & e) {
        // Type 4 is Lua's code for a string.
        EXPECT_EQ(std::string(e.what()),
                  "CLuaTableTextWriter::writeTable: luabind::object type must be table. Object type is 4");
    }
    // The opening brace is already written when the type is checked.
    EXPECT_EQ(out.str(), "{ ");
}
