#pragma once
// The Lua library (C, 5.2 interface) and the C++ binding library, in one
// place. The binding library must be compiled with LUABIND_USE_CXX11, which
// the build sets for every user of core.
#include <lua.hpp>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
#include <luabind/luabind.hpp>
#include <luabind/object.hpp>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
