#include "engine/lua/LuaPathTrack.h"

#include "engine/lua/LuaFileExecuter.h"
#include "engine/lua/LuaHeaders.h"

#include <memory>

// The path strings are built by the library's load-time sequence.
char const * const CBasicLuaPathTrack::funcName = "include";
char const * const CLuaPathTrack::funcName = "include";

namespace {

// Loads and runs the script named by the string at index 1, leaving its
// results (or the error value) above it. Every object with a destructor
// lives in here, so that the caller may raise the Lua error once it is
// gone; the include directory is restored whatever happens.
int includeScript(lua_State * L, std::string & currentPath, std::unique_ptr<CLuaFileExecuter> (*makeExecuter)(lua_State *)) {
    std::string const saved = currentPath;
    int status;
    try {
        std::string const path = lua_tostring(L, 1);
        std::string const full = saved + path;
        currentPath += CBasicLuaPathTrack::getDirPart(path);
        status = makeExecuter(L)->load(full);
        if (status == LUA_OK)
            status = lua_pcall(L, 0, LUA_MULTRET, 0);
    } catch (...) {
        status = CLuaFileExecuter::passException(L, std::current_exception());
    }
    currentPath = saved;
    return status;
}

std::unique_ptr<CLuaFileExecuter> plainExecuter(lua_State * L) {
    return std::make_unique<CLuaFileExecuter>(L);
}

std::unique_ptr<CLuaFileExecuter> volumeExecuter(lua_State * L) {
    return std::make_unique<CLuaVFSFileExecuter>(L, CLuaPathTrack::mPrefix);
}

// Shared by both include functions; nothing here has a destructor, since
// lua_error does not return.
int doInclude(lua_State * L, std::string & currentPath, std::unique_ptr<CLuaFileExecuter> (*makeExecuter)(lua_State *)) {
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (includeScript(L, currentPath, makeExecuter) != LUA_OK)
        return lua_error(L);
    return lua_gettop(L) - 1;
}

} // namespace

std::string CBasicLuaPathTrack::getNamePart(std::string const & path) {
    std::string::size_type const k = path.find_last_of("/\\");
    return k == std::string::npos ? path : path.substr(k + 1);
}

std::string CBasicLuaPathTrack::getDirPart(std::string const & path) {
    std::string::size_type const k = path.find_last_of("/\\");
    return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

void CBasicLuaPathTrack::registerFunc(lua_State * state) {
    lua_register(state, funcName, &CBasicLuaPathTrack::myDoFile);
}

int CBasicLuaPathTrack::myDoFile(lua_State * state) {
    return doInclude(state, mLuaCurrentPath, &plainExecuter);
}

void CLuaPathTrack::registerFunc(lua_State * state) {
    lua_register(state, funcName, &CLuaPathTrack::myDoFile);
}

int CLuaPathTrack::myDoFile(lua_State * state) {
    return doInclude(state, mLuaCurrentPath, &volumeExecuter);
}
