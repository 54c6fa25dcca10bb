#pragma once
// Runs one script file in a Lua state: from disk, or, for the volume-aware
// executer, from the volume that holds the script's directory.
#include <exception>
#include <string>

struct lua_State;

class CLuaFileExecuter {
public:
    explicit CLuaFileExecuter(lua_State * state) : mState(state) {}
    CLuaFileExecuter(CLuaFileExecuter const &) = default;
    CLuaFileExecuter & operator=(CLuaFileExecuter const &) = default;
    virtual ~CLuaFileExecuter();

    // Compiles the file and pushes the chunk; on failure pushes the error
    // text instead. Returns the Lua status (LUA_OK on success). Only source
    // text is accepted: compiled chunks are refused.
    virtual int load(std::string const & path);
    // Loads and runs the file, leaving all its results on the stack. Throws
    // ELuaError and leaves nothing on the stack when either step fails; an
    // engine error raised inside the script (by include) is rethrown as is.
    void execute(std::string const & path);

    // For Lua functions written in C++: keeps the exception so that the
    // running execute rethrows it, and pushes its text as the Lua error
    // value. Returns the status to raise with.
    static int passException(lua_State * state, std::exception_ptr error);

protected:
    lua_State * mState;
};

class CLuaVFSFileExecuter : public CLuaFileExecuter {
public:
    // Trailing '/' and '\' of the prefix are dropped.
    CLuaVFSFileExecuter(lua_State * state, std::string const & prefix);
    CLuaVFSFileExecuter(CLuaVFSFileExecuter const &) = default;
    CLuaVFSFileExecuter & operator=(CLuaVFSFileExecuter const &) = default;
    ~CLuaVFSFileExecuter() override;

    // A path of the form prefix/dir/inner is read as inner from the volume
    // prefix/dir.vfs when that volume exists; anything else from disk.
    int load(std::string const & path) override;

    std::string const & getPrefix() const { return mPrefix; }

private:
    std::string mPrefix;
};
