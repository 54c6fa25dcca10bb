#pragma once
// The process-wide Lua state as the game uses it: scripts written to a
// temporary tree and run through CLuaConfig, the "lua" and "LUA" channels
// recorded.
#include "support/recording_context.h"
#include "support/temp_dir.h"

#include "engine/console/Console.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaError.h"

#include <gtest/gtest.h>

#include <string>

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = CLuaConfig::createInstance();
        L = config->getState();
        config->setPrefix("");
        stackTop = lua_gettop(L);
        auto lua = std::make_unique<RecordingContext>();
        auto print = std::make_unique<RecordingContext>();
        luaLog = lua.get();
        printLog = print.get();
        con::CConsole::getConsole()->setChannelRenderingContext("lua", std::move(lua));
        con::CConsole::getConsole()->setChannelRenderingContext("LUA", std::move(print));
    }
    void TearDown() override {
        con::CConsole::getConsole()->setChannelRenderingContext("lua", nullptr);
        con::CConsole::getConsole()->setChannelRenderingContext("LUA", nullptr);
        config->setPrefix("");
        lua_settop(L, stackTop);
    }

    // Writes the script below the temporary directory and runs it by its
    // full path, whatever the prefix.
    void run(std::string const & relative, std::string const & source) {
        config->exec("!" + dir.write(relative, source));
    }
    // Runs "return <expression>" and takes the value.
    luabind::object eval(std::string const & expression) {
        run("eval.lua", "return " + expression);
        return config->pop();
    }
    double number(std::string const & expression) { return luabind::object_cast<double>(eval(expression)); }

    TempDir dir;
    CLuaConfig * config = nullptr;
    lua_State * L = nullptr;
    int stackTop = 0;
    RecordingContext * luaLog = nullptr;
    RecordingContext * printLog = nullptr;
};
