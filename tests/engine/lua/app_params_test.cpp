// The application parameter record and its Lua classes.
#include "support/lua_fixture.h"

#include "engine/app/GameAppParams.h"

namespace {

}  // namespace

// Pins every default of a freshly built record, including that appOptions points at the record's
// own options member.
TEST(GameAppParams, DefaultsAreSet) {
    SGameAppParams const p;
    EXPECT_EQ(p.title, "Zorvic: Ostravan Conflict");
    EXPECT_EQ(p.width, 640u);
    EXPECT_EQ(p.height, 480u);
    EXPECT_EQ(p.pixelFormat, 0u);
    EXPECT_EQ(p.maxRefresh, 0u);
    EXPECT_TRUE(p.windowed);
    EXPECT_TRUE(p.showCursorWhenFullscreen);
    EXPECT_TRUE(p.clipCursorWhenFullscreen);
    EXPECT_TRUE(p.enableOutputConsole);
    EXPECT_EQ(p.renderToFileWidth, 1024);
    EXPECT_EQ(p.renderToFileHeight, 1024);
    EXPECT_EQ(p.renderToFileFormat, -1);
    EXPECT_EQ(p.renderToFilePrefix, "");
    EXPECT_FLOAT_EQ(p.renderToFileDeltaTime, 0.05f);
    EXPECT_EQ(p.localeName, "en_EN");
    EXPECT_EQ(p.texturePrefix, "texture/");
    EXPECT_FALSE(p.useVFS);
    EXPECT_FALSE(p.VFSEncrypted);
    EXPECT_FALSE(p.preloadResources);
    EXPECT_FALSE(p.recordResources);
    EXPECT_EQ(p.appOptions, &p.options);
    EXPECT_FALSE(p.options.enablePostProcessing);
    EXPECT_FALSE(p.options.enableSelfShadows);
    EXPECT_TRUE(p.options.enableShadows);
    EXPECT_FALSE(p.options.enableWaterReflection);
    EXPECT_TRUE(p.options.enableGrass);
    EXPECT_EQ(p.options.treeK, 1.0f);
}

TEST(GameAppParams, ACopyEditsItsOwnOptions) {
    SGameAppParams original;
    original.width = 1280;
    // Goes through the pointer, which at this point still edits original.options.
    original.appOptions->treeK = 0.5f;
    // The copy must point appOptions at its own options, so the edit through copy.appOptions below
    // leaves the original's options untouched.
    SGameAppParams copy(original);
    EXPECT_EQ(copy.appOptions, &copy.options);
    EXPECT_EQ(copy.width, 1280u);
    EXPECT_EQ(copy.options.treeK, 0.5f);
    copy.appOptions->enableGrass = false;
    EXPECT_TRUE(original.options.enableGrass);

    SGameAppParams assigned;
    // Assignment must re-point appOptions the same way rather than take over the source's address.
    assigned = copy;
    EXPECT_EQ(assigned.appOptions, &assigned.options);
    EXPECT_FALSE(assigned.options.enableGrass);
}

// The record built by the Lua class ApplicationParams must carry the same defaults; number()
// compares numbers, so booleans are turned into 1 or 0 with and/or.
TEST_F(LuaTest, ApplicationParamsFromLuaHaveTheDefaults) {
    struct Case {
        char const * expression;
        double value;
    };
    Case const cases[] = {
        {"ApplicationParams().width", 640},
        {"ApplicationParams().height", 480},
        {"ApplicationParams().renderToFileFormat", -1},
        {"ApplicationParams().renderToFileWidth", 1024},
        {"ApplicationParams().appOptions.treeK", 1},
        {"ApplicationParams().windowed and 1 or 0", 1},
        {"ApplicationParams().useVFS and 1 or 0", 0},
        {"ApplicationParams().VFSEncrypted and 1 or 0", 0},
        {"ApplicationParams().appOptions.enableShadows and 1 or 0", 1},
        {"ApplicationParams().appOptions.enableGrass and 1 or 0", 1},
        {"ApplicationParams().appOptions.enableSelfShadows and 1 or 0", 0},
    };
    for (Case const & c : cases)
        EXPECT_EQ(number(c.expression), c.value) << c.expression;
    EXPECT_EQ(luabind::object_cast<std::string>(eval("ApplicationParams().localeName")), "en_EN");
    EXPECT_EQ(luabind::object_cast<std::string>(eval("ApplicationParams().texturePrefix")), "texture/");
}

TEST_F(LuaTest, ScriptsEditTheRecordAndItsOptionsInPlace) {
    SGameAppParams params;
    // The global holds a pointer, so the script's assignments, including those through appOptions,
    // land in params itself.
    luabind::globals(L)["params"] = &params;
    run("settings.lua",
        "params.width = 1024 params.windowed = false params.title = 'T' params.useVFS = true "
        "params.appOptions.enableGrass = false params.appOptions.treeK = 0.25 "
        "params.appOptions.enableWaterReflection = true");
    // Cleared so that no global still refers to params, a local that ends with the test.
    luabind::globals(L)["params"] = luabind::nil;
    EXPECT_EQ(params.width, 1024u);
    EXPECT_FALSE(params.windowed);
    EXPECT_EQ(params.title, "T");
    EXPECT_TRUE(params.useVFS);
    EXPECT_FALSE(params.options.enableGrass);
    EXPECT_EQ(params.options.treeK, 0.25f);
    EXPECT_TRUE(params.options.enableWaterReflection);
}

TEST_F(LuaTest, ARecordBuiltByAScriptIsReadByTheGame) {
    run("app.lua", "local p = ApplicationParams() p.height = 720 p.appOptions.enablePostProcessing = true return p");
    // pop() takes the record the script returned; object_cast copies it into a game-side record
    // whose appOptions must point at its own options.
    SGameAppParams const params = luabind::object_cast<SGameAppParams>(config->pop());
    EXPECT_EQ(params.height, 720u);
    EXPECT_TRUE(params.appOptions->enablePostProcessing);
    EXPECT_EQ(params.appOptions, &params.options);
    // _AppOptions cannot be constructed from a script; the call raises ELuaError.
    EXPECT_THROW(eval("_AppOptions()"), ELuaError);
}
