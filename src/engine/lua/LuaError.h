#pragma once
// A script that failed to load or to run. The status is the Lua library's
// own code (LUA_ERRSYNTAX, LUA_ERRFILE, LUA_ERRRUN, ...).
#include "engine/BaseError.h"

class ELuaError : public EBaseError {
public:
    ELuaError(int status, std::string const & message, std::string const & file, int line);
    ~ELuaError() override;

    int getLuaStatus() const { return mStatus; }

private:
    int mStatus;
};

#define THROW_LUA_ERROR(status, message) throw ELuaError((status), (message), __FILE__, __LINE__)
