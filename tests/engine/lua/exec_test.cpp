// Running scripts: prefixes, include, results, console printing and errors.
#include "support/lua_fixture.h"

#include "engine/lua/LuaFileExecuter.h"
#include "engine/lua/LuaPathTrack.h"

namespace {

std::string const kRecord = "order = order or {} table.insert(order, x) ";

// Joins the entries of the global order with spaces, for example "main a b", then sets order to
// nil so a later script starts a fresh list; the stack ends at the height it began.
std::string orderText(lua_State * L) {
    lua_getglobal(L, "order");
    std::string text;
    // lua_rawlen counts the array part, so entries 1 to n are the ones table.insert added.
    int const n = static_cast<int>(lua_rawlen(L, -1));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        text += (i > 1 ? " " : "") + std::string(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "order");
    return text;
}

}  // namespace

TEST_F(LuaTest, IncludesAreRelativeToTheIncludingScriptBehindThePrefix) {
    // main.lua includes lib/a.lua, which finds b.lua in its own lib/ directory, not next to
    // main.lua.
    dir.write("data/scripts/main.lua", "local function rec(x) " + kRecord + "end rec('main') include('lib/a.lua') rec('main-end')");
    dir.write("data/scripts/lib/a.lua", "table.insert(order, 'a') include('b.lua') table.insert(order, 'a-end')");
    dir.write("data/scripts/lib/b.lua", "table.insert(order, 'b')");
    // The prefix is joined in front of the script path, so it keeps its trailing slash.
    config->setPrefix(dir.path() + "/data/");
    EXPECT_EQ(config->getPrefix(), dir.path() + "/data/");

    config->exec("scripts/main.lua");

    // Each include runs to its end before the including script goes on.
    EXPECT_EQ(orderText(L), "main a b a-end main-end");
    // Only the top-level exec is logged, not the two includes.
    EXPECT_EQ(luaLog->text(), "lua> Executing `" + dir.path() + "/data/scripts/main.lua'\n");
    // After exec the current path is the directory of main.lua, prefix included.
    EXPECT_EQ(CLuaPathTrack::getCurrentPath(), dir.path() + "/data/scripts/");
}

TEST_F(LuaTest, BangPathIgnoresThePrefix) {
    std::string const script = dir.write("tools/x.lua", "ran = 'tools'");
    config->setPrefix("nowhere/");
    // A leading ! takes the rest as the whole path and skips the prefix.
    config->exec("!" + script);
    EXPECT_EQ(luabind::object_cast<std::string>(luabind::globals(L)["ran"]), "tools");
    EXPECT_EQ(luaLog->text(), "lua> Executing `" + script + "'\n");
}

TEST_F(LuaTest, IncludeReturnsAllResultsOfTheIncludedScript) {
    dir.write("vals.lua", "return 1, 'two', 3");
    // Results are pushed in order, so pop() yields b first and then a + c = 1 + 3 = 4.
    run("main.lua", "local a, b, c = include('vals.lua') return a + c, b");
    EXPECT_EQ(luabind::object_cast<std::string>(config->pop()), "two");
    EXPECT_EQ(luabind::object_cast<double>(config->pop()), 4);
    // The two pops together remove everything the run left, back to the fixture's stack height.
    EXPECT_EQ(lua_gettop(L), stackTop);
}

TEST_F(LuaTest, PopTakesTheLastResultFirst) {
    run("five.lua", "return 5");
    EXPECT_EQ(luabind::object_cast<int>(config->pop()), 5);
    run("three.lua", "return 1, 2, 3");
    EXPECT_EQ(luabind::object_cast<int>(config->pop()), 3);
    EXPECT_EQ(luabind::object_cast<int>(config->pop()), 2);
    EXPECT_EQ(luabind::object_cast<int>(config->pop()), 1);
    EXPECT_EQ(lua_gettop(L), stackTop);
}

TEST_F(LuaTest, PopOfAnEmptyStackGivesAnInvalidObject) {
    // Emptied so that pop() has nothing to take.
    lua_settop(L, 0);
    EXPECT_FALSE(config->pop().is_valid());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, IncludeDirectoryIsRestoredAfterAFailedInclude) {
    // The failing include lives in lib/; the next one must still be found
    // next to main.lua.
    dir.write("lib/bad.lua", "error('broken on purpose')");
    dir.write("lib/syntax.lua", "local = ");
    dir.write("after.lua", "return 'found next to main'");
    // Each pcall catches one kind of failure, a runtime error, a syntax error and a missing file,
    // and the error text names the file for the last two; after all three, after.lua must still
    // resolve next to main.lua.
    run("main.lua",
        "local ok1, e1 = pcall(include, 'lib/bad.lua') "
        "local ok2, e2 = pcall(include, 'lib/syntax.lua') "
        "local ok3, e3 = pcall(include, 'lib/missing.lua') "
        "assert(not ok1 and e1:find('broken on purpose')) "
        "assert(not ok2 and e2:find('syntax.lua')) "
        "assert(not ok3 and e3:find('missing.lua')) "
        "return include('after.lua')");
    EXPECT_EQ(luabind::object_cast<std::string>(config->pop()), "found next to main");
    EXPECT_EQ(CLuaPathTrack::getCurrentPath(), dir.path() + "/");
}

TEST_F(LuaTest, ErrorInsideAnIncludeReachesExecAsARunError) {
    // Long names keep the strings of the include frames on the heap, so a
    // frame jumped over shows up as a leak.
    std::string const deep = "a_rather_long_directory_name/another_long_directory_name/";
    dir.write(deep + "inner_script_with_a_long_name.lua", "\n\nerror('raised three levels down')");
    dir.write(deep + "middle_script_with_a_long_name.lua", "include('inner_script_with_a_long_name.lua')");
    std::string const main = dir.write("main.lua", "include('" + deep + "middle_script_with_a_long_name.lua')");
    try {
        config->exec("!" + main);
        FAIL() << "no error";
    } catch (ELuaError const & e) {
        EXPECT_EQ(e.getLuaStatus(), LUA_ERRRUN);
        // Lua shortens long chunk names from the front.
        std::string const what = e.what();
        std::string const tail = "inner_script_with_a_long_name.lua:3: raised three levels down";
        // rfind at position 0 tests for a prefix: the message names the outermost script, main.
        EXPECT_EQ(what.rfind("Error while executing `" + main + "': ", 0), 0u) << what;
        // The tail carries the innermost chunk name with its line number.
        EXPECT_EQ(what.substr(what.size() - tail.size()), tail) << what;
    }
    // Neither the stack nor the include path keeps anything from the three frames.
    EXPECT_EQ(lua_gettop(L), stackTop);
    EXPECT_EQ(CLuaPathTrack::getCurrentPath(), dir.path() + "/");
}

TEST_F(LuaTest, ScriptThatIncludesItselfFailsCleanly) {
    // The script includes itself without end; exec must stop with ELuaError and leave the stack
    // and the path as they were.
    std::string const main = dir.write("loop.lua", "include('loop.lua')");
    EXPECT_THROW(config->exec("!" + main), ELuaError);
    EXPECT_EQ(lua_gettop(L), stackTop);
    EXPECT_EQ(CLuaPathTrack::getCurrentPath(), dir.path() + "/");
}

TEST_F(LuaTest, IncludeWithoutAPathIsALuaError) {
    std::string const main = dir.write("noarg.lua", "include()");
    try {
        config->exec("!" + main);
        FAIL() << "no error";
    } catch (ELuaError const & e) {
        // The missing argument gets Lua's standard bad-argument wording, naming include.
        EXPECT_NE(std::string(e.what()).find("bad argument #1 to 'include'"), std::string::npos) << e.what();
    }
}

TEST_F(LuaTest, FailuresThrowELuaErrorWithTheirTextAndLeaveTheStackAsItWas) {
    struct Case {
        char const * source;  // null: the file does not exist
        int status;
        char const * begins;
        char const * then;
    };
    // error({}) raises a table, which has no text, and error(42, 0) adds no position, so only 42
    // follows the colon.
    Case const cases[] = {
        {"local x = = 1", LUA_ERRSYNTAX, "Error while parsing `", ":1: unexpected symbol near '='"},
        {nullptr, LUA_ERRFILE, "Error while parsing `", "': cannot open "},
        {"local t = nil\nreturn t.field", LUA_ERRRUN, "Error while executing `", ":2: attempt to index local 't'"},
        {"error({})", LUA_ERRRUN, "Error while executing `", "', but error message not available"},
        {"error(42, 0)", LUA_ERRRUN, "Error while executing `", "': 42"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source ? c.source : "missing file");
        // dir / name forms a path without writing a file.
        std::string const path = c.source ? dir.write("failing.lua", c.source) : dir / "absent.lua";
        // A marker under whatever exec pushes; afterwards it must be on top again at the same
        // height.
        lua_pushliteral(L, "below");
        int const before = lua_gettop(L);
        try {
            config->exec("!" + path);
            ADD_FAILURE() << "no error";
        } catch (ELuaError const & e) {
            std::string const what = e.what();
            EXPECT_EQ(e.getLuaStatus(), c.status);
            // The message begins with the parse or execute wording followed by the full path.
            EXPECT_EQ(what.rfind(std::string(c.begins) + path, 0), 0u) << what;
            EXPECT_NE(what.find(c.then), std::string::npos) << what;
        }
        EXPECT_EQ(lua_gettop(L), before);
        EXPECT_STREQ(lua_tostring(L, -1), "below");
        lua_pop(L, 1);
    }
}

TEST_F(LuaTest, AByteOrderMarkAndAFirstLineCommentAreSkippedKeepingTheLineNumbers) {
    // A byte order mark and a first line starting with # are skipped, and marked = 5 still runs.
    std::string const runs = dir.write("marked.lua", "\xEF\xBB\xBF#!/usr/bin/lua\nmarked = 5\n");
    config->exec("!" + runs);
    lua_getglobal(L, "marked");
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_pop(L, 1);

    std::string const fails = dir.write("failing.lua", "\xEF\xBB\xBF# a comment\nx = 1\nlocal y = = 2\n");
    try {
        config->exec("!" + fails);
        FAIL() << "no error";
    } catch (ELuaError const & e) {
        // The bad line is the third, so skipping the first line must still count it.
        EXPECT_NE(std::string(e.what()).find("failing.lua:3: unexpected symbol near '='"), std::string::npos)
            << e.what();
    }
}

TEST_F(LuaTest, CompiledChunksAreRefused) {
    // string.dump gives a compiled chunk as a string, which is then written out as a file.
    run("dump.lua", "return string.dump(function() return 1 end)");
    std::string const chunk = luabind::object_cast<std::string>(config->pop());
    std::string const path = dir.write("compiled.lua", chunk);
    try {
        config->exec("!" + path);
        FAIL() << "no error";
    } catch (ELuaError const & e) {
        // Only text is loaded, so a binary chunk fails as a syntax error.
        EXPECT_EQ(e.getLuaStatus(), LUA_ERRSYNTAX);
        EXPECT_NE(std::string(e.what()).find("binary"), std::string::npos) << e.what();
    }
}

TEST_F(LuaTest, CprintWritesItsArgumentsTabSeparatedOnOneLine) {
    run("print.lua",
        "cprint(1, 'two', nil) cprint() cprint(vec2 ~= nil, 2.5)");
    // Each call prints one line behind "LUA> ", its arguments passed through tostring and joined
    // by tabs; no arguments give an empty line, and vec2 ~= nil is true because the class is
    // bound.
    EXPECT_EQ(printLog->text(), "LUA> 1\ttwo\tnil\nLUA> \nLUA> true\t2.5\n");
}

// tostring is swapped for one that returns a table; cprint fails inside pcall, tostring is put
// back, and the error text is returned.
TEST_F(LuaTest, CprintNeedsTostringToGiveAString) {
    std::string const path = dir.write("badprint.lua", "local saved = tostring tostring = function() return {} end "
                                                      "local ok, e = pcall(cprint, 1) tostring = saved return e");
    config->exec("!" + path);
    EXPECT_EQ(luabind::object_cast<std::string>(config->pop()), "`tostring' must return a string to `print'");
    // Nothing is printed for the call that failed.
    EXPECT_EQ(printLog->text(), "");
}

TEST_F(LuaTest, PlainIncludeRunsFilesRelativeToTheIncludingScript) {
    // The disk-only include the game may install in a state of its own.
    lua_State * own = luaL_newstate();
    luaL_openlibs(own);
    CBasicLuaPathTrack::registerFunc(own);
    dir.write("plain/sub/inner.lua", "return 'inner', ...");
    dir.write("plain/sub/bad.lua", "error('bad')");
    std::string const outer = dir.write("plain/outer.lua",
                                        "local ok = pcall(include, 'sub/bad.lua') assert(not ok) "
                                        "return include('sub/inner.lua')");
    // reset takes the starting directory from outer's path, so sub/ resolves under plain/.
    CBasicLuaPathTrack::reset(outer);
    CLuaFileExecuter(own).execute(outer);
    // The top of own's stack is 'inner', the last result, so the inner script got no extra
    // arguments through its ... parameter.
    EXPECT_STREQ(lua_tostring(own, -1), "inner");
    // The failed sub/bad.lua include does not leave the path in plain/sub/.
    EXPECT_EQ(CBasicLuaPathTrack::getCurrentPath(), dir.path() + "/plain/");
    lua_close(own);
}

// Either slash kind counts as a separator; the directory part keeps it, so dir plus name gives
// back the path, and a path with no separator has an empty directory.
TEST(LuaPathParts, SplitAtTheLastSeparatorOfEitherKind) {
    struct Case {
        char const * path;
        char const * dir;
        char const * name;
    };
    Case const cases[] = {
        {"a/b\\c.lua", "a/b\\", "c.lua"},
        {"a\\b/c.lua", "a\\b/", "c.lua"},
        {"c.lua", "", "c.lua"},
        {"dir/", "dir/", ""},
        {"", "", ""},
    };
    for (Case const & c : cases) {
        EXPECT_EQ(CLuaPathTrack::getDirPart(c.path), c.dir) << c.path;
        EXPECT_EQ(CLuaPathTrack::getNamePart(c.path), c.name) << c.path;
    }
}
