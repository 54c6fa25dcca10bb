// Records that the game's scripts return, read back the way a game reads
// them: a script that returns nothing usable is the script's error.
#include "support/lua_fixture.h"

#include "engine/app/GameAppParams.h"
#include "engine/lua/LuaRecord.h"
#include "engine/scene/AnimatedScreen.h"
#include "engine/terrain/TerrainParams.h"

#include <functional>

namespace {

// lua_record::as takes a popped result, the wording for that result and what it should be, and
// gives back the record.
TEST_F(LuaTest, RecordsAreReadFromTheScriptsThatReturnThem) {
    run("terrain.lua", "local p = TerrainParams(); p.heightMap = 'ground.hm'; return p");
    EXPECT_EQ(lua_record::as<STerrainParams>(config->pop(), "the script's result", "a TerrainParams").heightMap,
              "ground.hm");
    // The script returns two values, and pop() takes the last one, the record.
    run("app.lua", "local p = ApplicationParams(); p.width = 800; return 1, p");
    EXPECT_EQ(lua_record::as<SGameAppParams>(config->pop(), "the script's result", "an ApplicationParams").width,
              800u);
    run("screen.lua", "local p = AnimatedScreenParams(); p.background = 'back'; return p");
    EXPECT_EQ(lua_record::as<CAnimatedScreen::Params>(config->pop(), "the script's result", "an AnimatedScreenParams")
                  .background,
              "back");
}

TEST_F(LuaTest, AScriptThatReturnsNoUsableRecordIsTheScriptsError) {
    // Each entry names a class for the scripts, the wording of what the result should be, and a
    // reader that checks a value against it.
    struct Record {
        char const * name;
        char const * expected;
        std::function<void(luabind::object const &)> read;
    };
    Record const records[] = {
        {"TerrainParams", "a TerrainParams",
         [](luabind::object const & v) { lua_record::as<STerrainParams>(v, "the script's result", "a TerrainParams"); }},
        {"AnimatedScreenParams", "an AnimatedScreenParams",
         [](luabind::object const & v) {
             lua_record::as<CAnimatedScreen::Params>(v, "the script's result", "an AnimatedScreenParams");
         }},
        {"ApplicationParams", "an ApplicationParams",
         [](luabind::object const & v) {
             lua_record::as<SGameAppParams>(v, "the script's result", "an ApplicationParams");
         }},
    };
    struct Case {
        std::string script;  // % is the record's class
        std::string problem;  // @ is the script's path, # what the record is
    };
    // An empty script returns nothing, so pop() gives an invalid object, which is reported as
    // nothing.
    Case const cases[] = {
        {"", "Error while reading `@': the script's result is nothing, not #"},
        {"local p = %(", "Error while parsing `@': "},
        {"return 5", "Error while reading `@': the script's result is a number, not #"},
        {"return nil", "Error while reading `@': the script's result is nil, not #"},
        {"return { width = 640 }", "Error while reading `@': the script's result is a table, not #"},
        {"return vec3(1, 2, 3)", "Error while reading `@': the script's result is a vec3, not #"},
        {"return %(), 5", "Error while reading `@': the script's result is a number, not #"},
        {"local p = %(); p.no_such_field.x = 1; return p", "Error while executing `@': "},
        {"error('stopped')", "Error while executing `@': "},
    };
    for (Record const & record : records) {
        for (Case const & c : cases) {
            // Every % becomes the class name, while only the first @ becomes the path and only the
            // first # the expected wording.
            auto fill = [&](std::string text, std::string const & path) {
                for (std::size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, record.name);
                std::size_t at = text.find('@');
                if (at != std::string::npos) text.replace(at, 1, path);
                at = text.find('#');
                if (at != std::string::npos) text.replace(at, 1, record.expected);
                return text;
            };
            // The scripts contain no @, so an empty path is enough here.
            std::string const path = dir.write("record.lua", fill(c.script, ""));
            std::string const expected = fill(c.problem, path);
            SCOPED_TRACE(expected);
            try {
                // Parse and run failures throw from exec, and every other case throws from the
                // reader.
                config->exec("!" + path);
                record.read(config->pop());
                ADD_FAILURE() << "read without an error";
            } catch (ELuaError const & e) {
                // Only the prefix is compared, because parse and execute errors go on with Lua's
                // own text.
                EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
            }
            // A failing read can leave results behind, for example the record under the 5 of
            // "return %(), 5", so the stack is cut back before the next case.
            lua_settop(L, stackTop);
        }
    }
}

}  // namespace
