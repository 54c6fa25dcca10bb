// Atlases filled from Lua tables, as scripts of the game return them.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaError.h"
#include "engine/resource/TextureAtlasReader.h"
#include "support/temp_dir.h"

namespace {

// The fixture takes the Lua state of the configuration instance and trims the stack back to its
// starting height after each test.
class LuaAtlas : public ::testing::Test {
protected:
    void SetUp() override {
        L = CLuaConfig::createInstance()->getState();
        top = lua_gettop(L);
    }
    void TearDown() override { lua_settop(L, top); }

    // eval runs "return " plus the expression. On failure it throws with the message, which is
    // left on the stack for TearDown. On success it pops the value after wrapping it.
    luabind::object eval(std::string const & expression) {
        std::string const chunk = "return " + expression;
        if (luaL_dostring(L, chunk.c_str()) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
        luabind::object value(luabind::from_stack(L, -1));
        lua_pop(L, 1);
        return value;
    }
    CTextureAtlas read(std::string const & expression) {
        CTextureAtlas atlas;
        luabind::object const table = eval(expression);
        CTextureAtlasReader(table).read(atlas);
        return atlas;
    }

    lua_State * L = nullptr;
    int top = 0;
};

TEST_F(LuaAtlas, EveryValueIsAnElementAndTheAtlasIdIsKeptAsWritten) {
    // One element sits at array index 1 and one under the key bar; the name field, not the table
    // key, names each element.
    CTextureAtlas const atlas = read(
        "{ { name = 'Button_OK', atlas = 'gui_main', uOffset = 0, vOffset = 0.5, width = 0.25, height = 0.125 },"
        "  bar = { name = 'bar', atlas = 'bars.tga', uOffset = 0.5, vOffset = 0, width = 0.5, height = 1 } }");
    ASSERT_EQ(atlas.elements.size(), 2u);
    CTextureAtlas::SElementDesc const * ok = atlas.getElementDesc("BUTTON_ok");
    ASSERT_NE(ok, nullptr);
    // The atlas id is kept as written, and no .dds is appended as the text reader does.
    EXPECT_EQ(ok->atlas, "gui_main");
    EXPECT_FLOAT_EQ(ok->vOffset, 0.5f);
    EXPECT_FLOAT_EQ(ok->width, 0.25f);
    EXPECT_FLOAT_EQ(ok->height, 0.125f);
    EXPECT_EQ(atlas.getElementDesc("bar")->atlas, "bars.tga");
}

TEST_F(LuaAtlas, EmptyTableFlagDecidesWhetherElementsAreRead) {
    std::string const element = "{ name = 'a', atlas = 't', uOffset = 0, vOffset = 0, width = 1, height = 1 }";
    // With emptyTable = true nothing is read, not even the non-table 42 that would otherwise be an
    // error.
    EXPECT_TRUE(read("{ emptyTable = true, " + element + " }").elements.empty());
    EXPECT_TRUE(read("{ emptyTable = true, 42 }").elements.empty());
    // With the flag false the element is read, and the flag itself does not become an element.
    CTextureAtlas const flagged = read("{ emptyTable = false, " + element + " }");
    EXPECT_EQ(flagged.elements.size(), 1u);
    EXPECT_TRUE(flagged.contains("a"));
    // An empty table gives an empty atlas without an error.
    EXPECT_TRUE(read("{}").elements.empty());
}

// The atlas script as the game runs it: executed, popped and read. What is
// wrong is the script's error, naming it; nothing is added.
TEST_F(LuaAtlas, AScriptWithMissingOrMistypedValuesIsTheScriptsError) {
    // These are the four number fields of a valid element, shared by the cases below.
    std::string const full = "uOffset = 0, vOffset = 0, width = 1, height = 1";
    struct Case {
        std::string script;
        std::string problem;
    };
    // In each expected message the % stands for the script's path. The truncated table gives a
    // parse error whose Lua text follows the prefix, and the empty script returns nothing at all.
    Case const cases[] = {
        {"", "Error while reading `%': the atlas is nothing, not a table"},
        {"return { { name = 'a', atlas = 't', ", "Error while parsing `%': "},
        {"return 5", "Error while reading `%': the atlas is a number, not a table"},
        {"return nil", "Error while reading `%': the atlas is nil, not a table"},
        {"return 'atlas'", "Error while reading `%': the atlas is a string, not a table"},
        {"return { 42 }", "Error while reading `%': atlas element [1] is a number, not a table"},
        {"return { { atlas = 't', " + full + " } }",
         "Error while reading `%': field `name' of atlas element [1] is nil, not a string"},
        {"return { grass = { name = 'a', atlas = 't', uOffset = 'left', vOffset = 0, width = 1, height = 1 } }",
         "Error while reading `%': field `uOffset' of atlas element [\"grass\"] is a string, not a number"},
        {"return { { name = 'a', atlas = 5, " + full + " } }",
         "Error while reading `%': field `atlas' of atlas element [1] is a number, not a string"},
        {"return { { name = 'a', atlas = 't', " + full + ", width = vec2(1, 1) } }",
         "Error while reading `%': field `width' of atlas element [1] is a vec2, not a number"},
        // Fields behind a metatable are not looked up through it.
        {"return { setmetatable({}, { __index = function() error('no') end }) }",
         "Error while reading `%': field `atlas' of atlas element [1] is nil, not a string"},
    };
    TempDir dir;
    CLuaConfig * const config = CLuaConfig::createInstance();
    for (Case const & c : cases) {
        SCOPED_TRACE(c.script);
        std::string const path = dir.write("atlas.lua", c.script);
        std::string expected = c.problem;
        // The single % is replaced with the path that the temporary directory wrote.
        expected.replace(expected.find('%'), 1, path);
        CTextureAtlas atlas;
        try {
            config->exec("!" + path);
            // exec leaves the script's return value on the stack, and pop hands it to the reader;
            // after an empty script it yields nothing.
            CTextureAtlasReader(config->pop()).read(atlas);
            ADD_FAILURE() << "read without an error";
        } catch (ELuaError const & e) {
            // Only the prefix of the message is compared, since a parse error goes on with the Lua
            // message.
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
        }
        // After any failure the atlas has no elements.
        EXPECT_TRUE(atlas.elements.empty());
        // The stack is reset between cases so values that a failed run left behind do not build
        // up.
        lua_settop(L, top);
    }
}

}  // namespace
