// Atlases filled from Lua tables, as scripts of the game return them.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaConfig.h"
#include "engine/resource/TextureAtlasReader.h"

namespace {

class LuaAtlas : public ::testing::Test {
protected:
    void SetUp() override {
        L = CLuaConfig::createInstance()->getState();
        top = lua_gettop(L);
    }
    void TearDown() override { lua_settop(L, top); }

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
    CTextureAtlas const atlas = read(
        "{ { name = 'Button_OK', atlas = 'gui_main', uOffset = 0, vOffset = 0.5, width = 0.25, height = 0.125 },"
        "  bar = { name = 'bar', atlas = 'bars.tga', uOffset = 0.5, vOffset = 0, width = 0.5, height = 1 } }");
    ASSERT_EQ(atlas.elements.size(), 2u);
    CTextureAtlas::SElementDesc const * ok = atlas.getElementDesc("BUTTON_ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->atlas, "gui_main");
    EXPECT_FLOAT_EQ(ok->vOffset, 0.5f);
    EXPECT_FLOAT_EQ(ok->width, 0.25f);
    EXPECT_FLOAT_EQ(ok->height, 0.125f);
    EXPECT_EQ(atlas.getElementDesc("bar")->atlas, "bars.tga");
}

TEST_F(LuaAtlas, EmptyTableFlagDecidesWhetherElementsAreRead) {
    std::string const element = "{ name = 'a', atlas = 't', uOffset = 0, vOffset = 0, width = 1, height = 1 }";
    EXPECT_TRUE(read("{ emptyTable = true, " + element + " }").elements.empty());
    EXPECT_TRUE(read("{ emptyTable = true, 42 }").elements.empty());
    CTextureAtlas const flagged = read("{ emptyTable = false, " + element + " }");
    EXPECT_EQ(flagged.elements.size(), 1u);
    EXPECT_TRUE(flagged.contains("a"));
    EXPECT_TRUE(read("{}").elements.empty());
}

TEST_F(LuaAtlas, MissingOrMistypedValuesAreCastErrors) {
    for (char const * expression : {
             "{ { atlas = 't', uOffset = 0, vOffset = 0, width = 1, height = 1 } }",
             "{ { name = 'a', atlas = 't', uOffset = 'left', vOffset = 0, width = 1, height = 1 } }",
             "{ { name = 'a', atlas = 5, uOffset = 0, vOffset = 0, width = 1, height = 1 } }",
             "{ 42 }",
             "nil",
             "'atlas'",
             // Fields behind a metatable are not looked up through it.
             "{ setmetatable({}, { __index = function() error('no') end }) }",
         }) {
        SCOPED_TRACE(expression);
        EXPECT_THROW(read(expression), luabind::cast_failed);
    }
}

}  // namespace
