#include "engine/lua/LuaFileExecuter.h"

#include "engine/lua/LuaError.h"
#include "engine/lua/LuaHeaders.h"
#include "engine/lua/LuaPathTrack.h"
#include "engine/resource/vfs/Path.h"
#include "engine/resource/VFSBundle.h"
#include "utils/InputFiles.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An engine error raised inside a script by a function written in C++. It
// crosses the Lua library as a plain Lua error (C++ exceptions must not
// unwind through C frames) and is rethrown once the protected call is back.
std::exception_ptr gPendingError;
std::string gPendingText;

std::string describe(std::exception_ptr const & error) {
    try {
        std::rethrow_exception(error);
    } catch (std::exception const & e) {
        return e.what();
    } catch (...) {
        return "unknown C++ exception";
    }
}

// Takes the error value off the stack and builds the exception's text.
std::string takeErrorText(lua_State * L, std::string const & what, std::string const & path) {
    std::string text = what + " `" + path + "'";
    if (lua_isstring(L, -1))
        text += std::string(": ") + lua_tostring(L, -1);
    else
        text += ", but error message not available";
    return text;
}

} // namespace

CLuaFileExecuter::~CLuaFileExecuter() = default;

int CLuaFileExecuter::load(std::string const & path) {
    // Opened by the engine rather than the Lua library, so that a FIFO or a
    // device fails here instead of blocking or feeding the parser for ever;
    // the rest is what the library's own file loader does.
    std::FILE * const file = utils::open_for_reading(path);
    if (!file) {
        char const * const why = GetLastError() == ERROR_CANT_ACCESS_FILE ? "not a regular file" : std::strerror(errno);
        lua_pushfstring(mState, "cannot open %s: %s", path.c_str(), why);
        return LUA_ERRFILE;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    int const readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError) {
        lua_pushfstring(mState, "cannot read %s: %s", path.c_str(), std::strerror(readError));
        return LUA_ERRFILE;
    }
    // A byte-order mark goes, and so does a first line starting with '#'
    // but for its line break, which keeps the line numbers.
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (start < text.size() && text[start] == '#')
        start = std::min(text.find('\n', start), text.size());
    std::string const chunkName = "@" + path;
    return luaL_loadbufferx(mState, text.data() + start, text.size() - start, chunkName.c_str(), "t");
}

void CLuaFileExecuter::execute(std::string const & path) {
    int const top = lua_gettop(mState);
    int status = load(path);
    char const * what = "Error while parsing";
    if (status == LUA_OK) {
        gPendingError = nullptr;
        status = lua_pcall(mState, 0, LUA_MULTRET, 0);
        what = "Error while executing";
    }
    if (status == LUA_OK)
        return;

    std::exception_ptr pending;
    // Only the error that actually came back: a script may have caught an
    // earlier one with pcall.
    if (gPendingError && lua_type(mState, -1) == LUA_TSTRING && gPendingText == lua_tostring(mState, -1))
        pending = gPendingError;
    gPendingError = nullptr;
    std::string const text = takeErrorText(mState, what, path);
    lua_settop(mState, top);
    if (pending)
        std::rethrow_exception(pending);
    THROW_LUA_ERROR(status, text);
}

int CLuaFileExecuter::passException(lua_State * state, std::exception_ptr error) {
    gPendingText = describe(error);
    gPendingError = error;
    lua_pushstring(state, gPendingText.c_str());
    return LUA_ERRRUN;
}

CLuaVFSFileExecuter::CLuaVFSFileExecuter(lua_State * state, std::string const & prefix)
    : CLuaFileExecuter(state), mPrefix(prefix) {
    while (!mPrefix.empty() && (mPrefix.back() == '/' || mPrefix.back() == '\\'))
        mPrefix.pop_back();
}

CLuaVFSFileExecuter::~CLuaVFSFileExecuter() = default;

int CLuaVFSFileExecuter::load(std::string const & path) {
    // Without a volume cache there are no volumes to read from.
    CVFSBundle * const volumes = CSingleton<CVFSBundle>::mSingleInstance;
    if (mPrefix.empty() || !volumes)
        return CLuaFileExecuter::load(path);

    // The prefix is compared in the same normal form as the path, and only
    // as a whole directory: "data" is no prefix of "database/x.lua".
    std::string const normalised = vfs::normalisePath(path);
    std::string const prefix = vfs::normalisePath(mPrefix);
    if (prefix.empty() || normalised.size() <= prefix.size() || normalised.compare(0, prefix.size(), prefix) != 0 ||
        normalised[prefix.size()] != '/')
        return CLuaFileExecuter::load(path);
    std::string rest = normalised.substr(prefix.size());
    rest.erase(0, rest.find_first_not_of("/\\"));
    std::string::size_type const split = rest.find_first_of("/\\");
    if (split == std::string::npos)
        return CLuaFileExecuter::load(path);
    std::string const inner = rest.substr(split + 1);

    CVFSBundle::Volume * volume = nullptr;
    try {
        volume = volumes->getResourceById(CResourceId(mPrefix + "/" + rest.substr(0, split) + ".vfs"));
    } catch (vfs::EVFSFileNotFound const &) {
        // No such volume (or volumes are switched off): the script is on disk.
    }
    if (!volume)
        return CLuaFileExecuter::load(path);

    // A script missing from its volume is the volume layer's error.
    std::unique_ptr<std::vector<unsigned char>> const source = volume->readFile(inner);
    std::string const chunkName = "@" + CBasicLuaPathTrack::getNamePart(inner);
    char const * const text = source->empty() ? "" : reinterpret_cast<char const *>(source->data());
    return luaL_loadbufferx(mState, text, source->size(), chunkName.c_str(), "t");
}
