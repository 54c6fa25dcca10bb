#pragma once
// The Lua function include(path): runs another script relative to the
// directory of the one running and returns its results. Scripts included
// from the included one are found relative to it in turn.
//
// The current path and the prefix are process-wide strings of the library,
// destroyed at exit; they change while a script runs, on the game's main
// thread (the thread of the Lua state). Tests set them with reset() and
// setPrefix().
#include <string>

struct lua_State;

// Plain files only.
class CBasicLuaPathTrack {
public:
    static char const * const funcName;

    // The text after the last '/' or '\' (all of it when there is none).
    static std::string getNamePart(std::string const & path);
    // The text up to and including the last '/' or '\' (empty when none).
    static std::string getDirPart(std::string const & path);
    static void reset(std::string const & path) { mLuaCurrentPath = getDirPart(path); }
    static void setPrefix(std::string const & prefix) { mPrefix = prefix; }
    static std::string const & getCurrentPath() { return mLuaCurrentPath; }
    // Sets the global "include" of the state.
    static void registerFunc(lua_State * state);

    static std::string mLuaCurrentPath;
    static std::string mPrefix;

protected:
    static int myDoFile(lua_State * state);
};

// Also reads scripts from volumes below mPrefix; the one CLuaConfig installs.
class CLuaPathTrack {
public:
    static char const * const funcName;

    static std::string getNamePart(std::string const & path) { return CBasicLuaPathTrack::getNamePart(path); }
    static std::string getDirPart(std::string const & path) { return CBasicLuaPathTrack::getDirPart(path); }
    static void reset(std::string const & path) { mLuaCurrentPath = getDirPart(path); }
    static void setPrefix(std::string const & prefix) { mPrefix = prefix; }
    static std::string const & getCurrentPath() { return mLuaCurrentPath; }
    static void registerFunc(lua_State * state);

    static std::string mLuaCurrentPath;
    static std::string mPrefix;

protected:
    static int myDoFile(lua_State * state);
};
