#pragma once
// The process-wide Lua state. Created on first use with the standard
// libraries, the include function, cprint, the engine's value types and
// constants; other parts of the engine add their records through
// registration functions taking the state.
//
// Process-wide: CSingleton<CLuaConfig> holds it; the library's load-time
// registrations create it, nobody deletes it (the exit list does not hold
// it). A Lua state is single-threaded: the game's main thread only. Tests
// share the one state: they reset the prefix and the stack top they found.
#include "engine/lua/LuaHeaders.h"
#include "utils/CSingleton.h"

#include <cstddef>
#include <string>

class CLuaConfig {
    friend class CSingleton<CLuaConfig>;

public:
    // Carry the constant groups "FogMode" and "MipFilter" into Lua.
    struct EnumFogMode {};
    struct EnumMipFilter {};

    typedef void (*BindFunction)(lua_State *);

    // The instance, constructed first when there is none. It lives to the
    // end of the process.
    static CLuaConfig * createInstance();
    // Runs a registration function on the instance's state, creating the
    // instance first when needed.
    static void registerBindings(BindFunction bind);

    CLuaConfig(CLuaConfig const &) = delete;
    CLuaConfig & operator=(CLuaConfig const &) = delete;

    // Runs a script. A path beginning with '!' is used without the '!' and
    // without the prefix; any other path is put behind the prefix. The
    // script's results stay on the stack. Throws ELuaError, or the volume
    // layer's errors for a script that is missing from its volume.
    void exec(std::string const & path);
    // Takes the value on top of the stack (the last result of a script).
    luabind::object pop();

    // The full path of the script exec ran last (also when it failed): the
    // one whose results pop takes, for messages about them.
    std::string const & getLastScript() const { return mLastScript; }

    void setPrefix(std::string const & prefix);
    std::string getPrefix() const { return mPrefix; }

    lua_State * getState() const { return mState; }

private:
    CLuaConfig();
    ~CLuaConfig();
    static int deleteInstance(CLuaConfig & instance);

    std::size_t mAllocShift;  // see the allocator in the source
    lua_State * mState;
    std::string mPrefix;
    std::string mLastScript;
};

// Defined by the library's load-time sequence, which creates the instance.
template <>
CLuaConfig * CSingleton<CLuaConfig>::mSingleInstance;
