/*
 * Stores the Lua status next to the engine error's message and location.
 */
#include "engine/lua/LuaError.h"

ELuaError::ELuaError(int status, std::string const & message, std::string const & file, int line)
    : EBaseError(message, file, line), mStatus(status) {}

ELuaError::~ELuaError() = default;
