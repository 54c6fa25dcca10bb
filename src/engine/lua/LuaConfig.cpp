#include "engine/lua/LuaConfig.h"

#include "engine/console/Console.h"
#include "engine/geometry/Bounds.h"
#include "engine/lua/LuaFileExecuter.h"
#include "engine/lua/LuaPathTrack.h"
#include "engine/resource/ResourceId.h"
#include "engine/text/LanguageTable.h"

#include <d3dx9math.h>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/object_rep.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// cprint(...): the arguments through the global tostring, joined by tabs,
// as one line on channel "LUA". Lua errors are raised before any C++
// object exists in this frame.
int luaConsolePrint(lua_State * L) {
    int const n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        luaL_checkstack(L, 3, "too many arguments to cprint");
        if (i > 1)
            lua_pushliteral(L, "\t");
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "`tostring' must return a string to `print'");
    }
    int const pieces = lua_gettop(L) - (n + 1);
    lua_concat(L, pieces);  // no pieces give the empty string
    size_t length = 0;
    char const * text = lua_tolstring(L, -1, &length);
    try {
        con::getChannel("LUA") << std::string(text, length) << con::endl;
    } catch (...) {
        // Nothing may unwind through the Lua library; the line is lost.
    }
    return 0;
}

// The binding library keeps C++ objects inside Lua userdata and wants them
// on 16-byte boundaries, while Lua puts userdata 8 bytes into a header that
// is not a multiple of 16. The allocator shifts every block by the offset
// that brings userdata onto the boundary; Lua's own objects need only 8.
std::size_t const kAlignment = 16;

void * shiftedAlloc(void * shift, void * block, size_t, size_t size) {
    std::size_t const offset = *static_cast<std::size_t *>(shift);
    char * base = block ? static_cast<char *>(block) - offset : nullptr;
    if (size == 0) {
        std::free(base);
        return nullptr;
    }
    char * grown = static_cast<char *>(std::realloc(base, size + offset));
    return grown ? grown + offset : nullptr;
}

std::size_t userdataShift() {
    static std::size_t shift = [] {
        std::size_t none = 0;
        lua_State * probe = lua_newstate(&shiftedAlloc, &none);
        if (!probe)
            throw std::bad_alloc();
        std::uintptr_t const at = reinterpret_cast<std::uintptr_t>(lua_newuserdata(probe, 8));
        lua_close(probe);
        return (kAlignment - at % kAlignment) % kAlignment;
    }();
    return shift;
}

// The binding library finds an operator through the first operand and stops
// the process (a failed assertion) when that is no bound object, as in
// 2 * v or 1 < v; the guard makes such an expression the script's error.
int guardedOperator(lua_State * L) {
    if (!luabind::detail::get_instance(L, 1))
        return luaL_error(L, "no operator of a bound class takes a %s as its first operand", luaL_typename(L, 1));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Every bound class shares one metatable for its instances.
void guardOperators(lua_State * L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, luabind::detail::class_registry::get_registry(L)->cpp_instance());
    for (char const * name : {"__add", "__sub", "__mul", "__div", "__mod", "__pow", "__unm", "__concat", "__len", "__eq",
                              "__lt", "__le"}) {
        lua_getfield(L, -1, name);
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, &guardedOperator, 1);
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

int luaPanic(lua_State * L) {
    char const * text = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", text ? text : "?");
    return 0;
}

void openLibrary(lua_State * L, char const * name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

void bindValueTypes(lua_State * L) {
    using namespace luabind;
    module(L)[
        class_<CLuaConfig::EnumFogMode>("FogMode")
            .enum_("constants")[value("NONE", 0), value("EXP", 1), value("EXP2", 2), value("LINEAR", 3)],
        class_<CLuaConfig::EnumMipFilter>("MipFilter")
            .enum_("constants")[value("POINT", 1), value("LINEAR", 2), value("ANISOTROPIC", 3)],
        def("lng_res", &global::get_language_resource),
        class_<std::wstring>("gstring"),
        class_<CBounds>("bounds")
            .def(constructor<float, float>())
            .property("h", &CBounds::getHeight, &CBounds::setHeight)
            .property("r", &CBounds::getRadius, &CBounds::setRadius),
        class_<CResourceId>("res")
            .def(constructor<std::string const &>())
            .property("id", &CResourceId::getId),
        class_<D3DXCOLOR>("color")
            .def(constructor<float, float, float, float>())
            .def_readwrite("r", &D3DXCOLOR::r)
            .def_readwrite("g", &D3DXCOLOR::g)
            .def_readwrite("b", &D3DXCOLOR::b)
            .def_readwrite("a", &D3DXCOLOR::a),
        class_<D3DXQUATERNION>("quaternion")
            .def(constructor<float, float, float, float>())
            .def_readwrite("x", &D3DXQUATERNION::x)
            .def_readwrite("y", &D3DXQUATERNION::y)
            .def_readwrite("z", &D3DXQUATERNION::z)
            .def_readwrite("w", &D3DXQUATERNION::w),
        class_<D3DXVECTOR4>("vec4")
            .def(constructor<float, float, float, float>())
            .def_readwrite("x", &D3DXVECTOR4::x)
            .def_readwrite("y", &D3DXVECTOR4::y)
            .def_readwrite("z", &D3DXVECTOR4::z)
            .def_readwrite("w", &D3DXVECTOR4::w),
        // The base before the class derived from it.
        class_<D3DVECTOR>("__vec3")
            .def_readwrite("x", &D3DVECTOR::x)
            .def_readwrite("y", &D3DVECTOR::y)
            .def_readwrite("z", &D3DVECTOR::z),
        class_<D3DXVECTOR3, D3DVECTOR>("vec3")
            .def(constructor<float, float, float>()),
        class_<D3DXVECTOR2>("vec2")
            .def(constructor<float, float>())
            .def_readwrite("x", &D3DXVECTOR2::x)
            .def_readwrite("y", &D3DXVECTOR2::y)
    ];
}

} // namespace

CLuaConfig::CLuaConfig() : mAllocShift(userdataShift()), mState(lua_newstate(&shiftedAlloc, &mAllocShift)) {
    if (!mState)
        throw std::bad_alloc();
    lua_atpanic(mState, &luaPanic);
    openLibrary(mState, "_G", luaopen_base);
    openLibrary(mState, LUA_STRLIBNAME, luaopen_string);
    openLibrary(mState, LUA_TABLIBNAME, luaopen_table);
    openLibrary(mState, LUA_MATHLIBNAME, luaopen_math);
    openLibrary(mState, LUA_IOLIBNAME, luaopen_io);
    luabind::open(mState);
    guardOperators(mState);

    CLuaPathTrack::registerFunc(mState);
    lua_register(mState, "cprint", &luaConsolePrint);
    bindValueTypes(mState);

    // The single-precision pi, as the engine's own math uses it.
    lua_pushnumber(mState, static_cast<double>(D3DX_PI));
    lua_setglobal(mState, "PI");
}

CLuaConfig::~CLuaConfig() {
    lua_close(mState);
}

CLuaConfig * CLuaConfig::createInstance() {
    if (!CSingleton<CLuaConfig>::mSingleInstance)
        CSingleton<CLuaConfig>::mSingleInstance = new CLuaConfig;
    return CSingleton<CLuaConfig>::mSingleInstance;
}

int CLuaConfig::deleteInstance(CLuaConfig & instance) {
    if (CSingleton<CLuaConfig>::mSingleInstance == &instance)
        CSingleton<CLuaConfig>::mSingleInstance = nullptr;
    delete &instance;
    return 0;
}

void CLuaConfig::registerBindings(BindFunction bind) {
    bind(createInstance()->getState());
}

void CLuaConfig::exec(std::string const & path) {
    CLuaVFSFileExecuter executer(mState, mPrefix);
    std::string full;
    if (!path.empty() && path[0] != '!') {
        CLuaPathTrack::reset(mPrefix + CLuaPathTrack::getDirPart(path));
        full = mPrefix + path;
    } else {
        full = path.empty() ? path : path.substr(1);
        CLuaPathTrack::reset(full);
    }
    mLastScript = full;
    con::getChannel("lua") << "Executing `" << full << "'" << con::endl;
    executer.execute(full);
}

luabind::object CLuaConfig::pop() {
    if (lua_gettop(mState) == 0)
        return luabind::object();
    luabind::object top(luabind::from_stack(mState, -1));
    lua_pop(mState, 1);
    return top;
}

void CLuaConfig::setPrefix(std::string const & prefix) {
    mPrefix = prefix;
    CLuaPathTrack::setPrefix(prefix);
}
