// Runs arbitrary bytes as a configuration script through the engine's
// executers: behind the prefix from disk, with include reaching scripts on
// disk and in a volume. The target gives the script a sandbox of its own:
// no io library and no file loaders, a memory cap, and an instruction
// budget that pcall cannot swallow; the globals are put back after each run.
// Whatever the script returns is then read back as each kind of record the
// game reads from its scripts: the interface's render and data contexts, an
// atlas table, terrain, loading-screen and application parameters.
// Script errors are fine; crashes, hangs and reads out of bounds are not.
#include "engine/app/GameAppParams.h"
#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/Theme.h"
#include "engine/gui/UIConfig.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaRecord.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureAtlas.h"
#include "engine/resource/TextureAtlasReader.h"
#include "engine/resource/VFSBundle.h"
#include "engine/scene/AnimatedScreen.h"
#include "engine/terrain/TerrainParams.h"
#include "support/headless_device.h"
#include "support/volume_writer.h"
#include "scratch_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// ------------------------------------------------------------------ limits

std::size_t const kMemoryCap = 64u << 20;
int const kHookEvery = 1000;
int const kBudget = 300;  // hooks, so 300,000 instructions a run

struct Allocator {
    lua_Alloc next;
    void * nextData;
    std::ptrdiff_t used;
};
Allocator gAllocator;
int gHooks = 0;

void * cappedAlloc(void * data, void * block, std::size_t oldSize, std::size_t newSize) {
    Allocator & a = *static_cast<Allocator *>(data);
    std::size_t const had = block ? oldSize : 0;
    if (newSize > had && a.used + static_cast<std::ptrdiff_t>(newSize - had) > static_cast<std::ptrdiff_t>(kMemoryCap))
        return nullptr;
    void * result = a.next(a.nextData, block, oldSize, newSize);
    if (result || newSize == 0) a.used += static_cast<std::ptrdiff_t>(newSize) - static_cast<std::ptrdiff_t>(had);
    return result;
}

bool overBudget() { return gHooks > kBudget; }

void countHook(lua_State * L, lua_Debug *) {
    if (++gHooks > kBudget) luaL_error(L, "script ran too long");
}

// pcall and xpcall that pass the budget's error on.
int guardedCall(lua_State * L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (overBudget()) return luaL_error(L, "script ran too long");
    return lua_gettop(L);
}

void guard(lua_State * L, char const * name) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, &guardedCall, 1);
    lua_setglobal(L, name);
}

// ------------------------------------------------------- putting back _G

// registry[kSaved] = { [table] = copy } for _G, the libraries and the
// strings' metatable.
char kSaved;

void copyInto(lua_State * L, int saved, int table) {
    lua_pushvalue(L, table);
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, table)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    lua_rawset(L, saved);
}

int snapshot(lua_State * L) {
    lua_newtable(L);
    int const saved = lua_gettop(L);
    lua_pushglobaltable(L);
    copyInto(L, saved, lua_gettop(L));
    for (char const * name : {"string", "table", "math"}) {
        lua_getglobal(L, name);
        copyInto(L, saved, lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    copyInto(L, saved, lua_gettop(L));
    lua_settop(L, saved);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kSaved);
    return 0;
}

int restore(lua_State * L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kSaved);
    int const saved = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, saved)) {
        int const copy = lua_gettop(L);
        int const table = copy - 1;
        lua_pushnil(L);
        lua_setmetatable(L, table);
        // Keys the script added go; the saved ones come back.
        lua_newtable(L);
        int const added = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_rawget(L, copy);
            bool const known = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!known) {
                lua_pushvalue(L, -1);
                lua_pushboolean(L, 1);
                lua_rawset(L, added);
            }
        }
        lua_pushnil(L);
        while (lua_next(L, added)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, table);
        }
        lua_pushnil(L);
        while (lua_next(L, copy)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, table);
        }
        lua_settop(L, table);
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// ------------------------------------------------------------------ set-up

char const kScript[] = "data/game/s.lua";

lua_State * setUp() {
    // Nothing a script opens may wait on the terminal.
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    {
        fuzz_scratch::Inside scratch;
        std::filesystem::create_directories("data/game/more");
        std::ofstream("data/game/helper.lua") << "cprint('helper', ...)\nreturn 1, 'two', {3}\n";
        std::ofstream("data/game/more/up.lua") << "return include('../helper.lua')\n";
        vfs_test::VolumeWriter()
            .file("util.lua", "return vec3(1, 2, 3), res('a.dds').id\n")
            .dir("deep")
            .file("again.lua", "return include('../util.lua')\n")
            .up()
            .file("broken.lua", "return (\n")
            .write("data/lib.vfs");
    }
    CResourcePreload::init(false);
    CVFSBundle::init("");
    // The HUD records are the game's to register; scripts may return them.
    CLuaConfig::registerBindings(&ui::bindUIConfig);
    // Every TrueType face a theme names is the one font file: the system's
    // font lookup keeps caches that would read as leaks between runs.
    platform::testing::text::pinFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    CLuaConfig * config = CLuaConfig::createInstance();
    config->setPrefix("data/");
    lua_State * L = config->getState();
    for (char const * name : {"io", "dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    guard(L, "pcall");
    guard(L, "xpcall");
    gAllocator.next = lua_getallocf(L, &gAllocator.nextData);
    gAllocator.used = 0;
    lua_setallocf(L, &cappedAlloc, &gAllocator);
    lua_pushcfunction(L, &snapshot);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) std::abort();
    return L;
}

// ------------------------------------------------------- reading back

template <class Read>
void attempt(Read read) {
    try {
        read();
    } catch (std::exception const &) {
    }
}

void readRecords(luabind::object value) {
    // Kept to the end of the process, past the exit-time destructors.
    static gui::RenderContext * const rc = new gui::RenderContext(*headlessDevice(), gui::RenderContext::InitParams());
    static gui::DataContext * const dc = new gui::DataContext(rc->getParams().viewport, *rc);
    attempt([&] { gui::RenderContext::createFromLua(value, *headlessDevice()); });
    attempt([&] {
        // Each TrueType font of a theme is built: a script's thousands would
        // only measure the font builder.
        lua_record::requireTable(value, "the script's result");
        if (lua_record::as<gui::Theme>(lua_record::field(value, "theme"), "theme", "a Theme").ttFonts.size() <= 4)
            dc->loadFromLua(value, *rc);
    });
    attempt([&] {
        CTextureAtlas atlas;
        CTextureAtlasReader(value).read(atlas);
    });
    attempt([&] { lua_record::as<STerrainParams>(value, "the script's result", "a TerrainParams"); });
    attempt([&] { lua_record::as<CAnimatedScreen::Params>(value, "the script's result", "an AnimatedScreenParams"); });
    attempt([&] { lua_record::as<SGameAppParams>(value, "the script's result", "an ApplicationParams"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    static lua_State * const L = setUp();
    fuzz_scratch::Inside scratch;
    {
        std::ofstream out(kScript, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const *>(data), static_cast<std::streamsize>(size));
    }
    gHooks = 0;
    lua_sethook(L, &countHook, LUA_MASKCOUNT, kHookEvery);
    try {
        CLuaConfig::createInstance()->exec("game/s.lua");
        readRecords(CLuaConfig::createInstance()->pop());
    } catch (std::exception const &) {
    }
    lua_sethook(L, nullptr, 0, 0);
    lua_settop(L, 0);
    lua_pushcfunction(L, &restore);
    lua_pcall(L, 0, 0, 0);
    lua_settop(L, 0);
    return 0;
}
