// What loading the library leaves behind before the game calls anything,
// and what goes at exit, in which order. Each test runs in a fresh process
// under CTest; the first ones look at the state as the load left it.
#include "engine/animation/AnimationEvents.h"
#include "engine/app/GameAppParams.h"
#include "engine/BaseError.h"
#include "engine/geometry/Bounds.h"
#include "engine/geometry/Transform.h"
#include "engine/gui/Theme.h"
#include "engine/gui/UIConfig.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaPathTrack.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/vfs/KeyMaterial.h"
#include "engine/resource/vfs/VFSErrors.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/StaticTrails.h"
#include "engine/sound/ds9_factory.h"
#include "engine/StartupRegistrations.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainParams.h"
#include "engine/terrain/TerrainPicker.h"
#include "engine/text/LanguageTable.h"
#include "engine/text/TextRenderer.h"

#include "ExitEntries.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Dereferences the singleton without a null check, so every helper below relies on the load having
// created the Lua state; the first test asserts that before its first typeOf call.
lua_State * luaState() { return CSingleton<CLuaConfig>::mSingleInstance->getState(); }

// The Lua type name of a global path such as "ui.ButtonStateModifier"
// ("nil" when a part of it is missing).
std::string typeOf(std::string const & path) {
    lua_State * L = luaState();
    // Walks the dotted path from _G, taking each part from the path passed as the chunk's
    // argument; it returns 'nil' as soon as an intermediate value cannot be indexed. For
    // "ui.Button" with ui missing, the first step sets v to nil and the second step returns 'nil'
    // rather than raising an error.
    std::string const chunk = "local v = _G for p in string.gmatch(...,'[^.]+') do "
                              "if type(v) ~= 'table' and type(v) ~= 'userdata' then return 'nil' end "
                              "v = v[p] end return type(v)";
    EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), 0);
    // luaL_loadstring left the compiled chunk on the stack, so this string becomes its single
    // argument, read through '...'.
    lua_pushstring(L, path.c_str());
    // On failure the message is popped so the stack keeps its height, and the returned "error:
    // ..." string never equals "nil", so the caller's expectations still report the failure.
    if (lua_pcall(L, 1, 1, 0) != 0) {
        std::string const error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + error;
    }
    std::string const type = lua_tostring(L, -1);
    // Popping the result keeps the stack balanced across the many calls made in the loop below.
    lua_pop(L, 1);
    return type;
}

// Runs a chunk and takes the value on top of the stack as its result; on a Lua error it records a
// test failure and returns an empty object.
luabind::object evaluate(std::string const & source) {
    lua_State * L = luaState();
    if (luaL_dostring(L, source.c_str()) != 0) {
        std::string const error = lua_tostring(L, -1);
        lua_pop(L, 1);
        ADD_FAILURE() << error;
        return luabind::object();
    }
    luabind::object value(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return value;
}

// The listed names exist straight after the load, but the button records appear only once the UI
// bindings are registered explicitly.
TEST(Startup, LoadingCreatesTheLuaStateWithEveryRecordButTheHudRecords) {
    ASSERT_NE(CSingleton<CLuaConfig>::mSingleInstance, nullptr);
    for (char const * name :
         {"AnimatedScreenParams", "ApplicationParams", "_AppOptions", "TerrainParams", "LODLevelParams", "TextRendererParams", "StaticTrail",
          "addTrailToManager", "RenderContexParams", "Theme", "gui.FontIds", "vec2", "vec3", "vec4", "quaternion",
          "color", "bounds", "res", "gstring", "include", "cprint", "lng_res", "ui.AnimatedImageParams",
          "ui.DynamicContentPictureParams", "ui.MultibuttonDialogParams", "ui.ScrollCounterParams",
          "ui.ScrollWindowParams", "ui.SelectionScrollWindowParams", "ui.ScrollBar", "ui.GridWindow",
          "ui.TextControlParams", "ui.ScrollTextControlParams"}) {
        EXPECT_NE(typeOf(name), "nil") << name;
    }
    EXPECT_EQ(typeOf("ui.ButtonStateModifier"), "nil");
    EXPECT_EQ(typeOf("ui.Button"), "nil");

    // Registers the UI bindings into the Lua state the load already created; both button names
    // resolve afterwards.
    CLuaConfig::registerBindings(&ui::bindUIConfig);
    EXPECT_NE(typeOf("ui.ButtonStateModifier"), "nil");
    EXPECT_NE(typeOf("ui.Button"), "nil");
}

// Each script builds a record through its Lua constructor, and object_cast converts it back to the
// engine type.
TEST(Startup, RecordsRegisteredAtLoadReadBackFromScripts) {
    // The registrations ran after the binding's class ids were set: records
    // made by scripts come back as the engine's types.
    auto const terrain = luabind::object_cast<STerrainParams>(evaluate(
        "local t = TerrainParams() t.heightMap = 'h.raw' t.heightMapSize = vec2(64, 32) "
        "t.LOD.detailFalloff = 0.25 t:addPatchInfo(1, 2, 'x.dds') return t"));
    EXPECT_EQ(terrain.heightMap, "h.raw");
    EXPECT_EQ(terrain.heightMapSize, D3DXVECTOR2(64, 32));
    // The script wrote through t.LOD, and the value is read here through the record's LOD member,
    // so both reach the same object.
    EXPECT_FLOAT_EQ(terrain.LOD->detailFalloff, 0.25f);
    EXPECT_EQ(terrain.patchInfos.size(), 1u);

    auto const app = luabind::object_cast<SGameAppParams>(
        evaluate("local a = ApplicationParams() a.title = 'T' a.width = 800 a.appOptions.enableShadows = true "
                 "return a"));
    EXPECT_EQ(app.title, "T");
    EXPECT_EQ(app.width, 800);
    EXPECT_TRUE(app.appOptions->enableShadows);

    auto const text = luabind::object_cast<STextRendererParams>(
        evaluate("local p = TextRendererParams() p.fontName = 'Sans' p.fontSize = 9 return p"));
    EXPECT_EQ(text.fontName, "Sans");
    EXPECT_EQ(text.fontSize, 9);

    // The script sets l_radius, which is read back below as lightRadius; the trail is looked up by
    // the name given to addTrailToManager.
    evaluate("local s = StaticTrail() s.mesh = 'road.x' s.l_radius = 3 addTrailToManager('road', s)");
    SStaticTrailParams const * trail = CStaticTrailsConfig::getInstance().getTrailId("road").params;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->mesh, "road.x");
    EXPECT_FLOAT_EQ(trail->lightRadius, 3.0f);

    // bounds(2, 3) takes the height first and the radius second.
    auto const bounds = luabind::object_cast<CBounds>(evaluate("return bounds(2, 3)"));
    EXPECT_FLOAT_EQ(bounds.getHeight(), 2.0f);
    EXPECT_FLOAT_EQ(bounds.getRadius(), 3.0f);
}

// Only reads values and changes nothing, so it shows the state the load left behind.
TEST(Startup, GlobalsHoldTheirLoadTimeValues) {
    EXPECT_EQ(global::getGlobalResourcePrefix(), "");
    EXPECT_EQ(CTerrain::getEffectId().getId(), "terrain_no_morph.fx");
    EXPECT_EQ(CAnimationEvents::ANIM_CLIP_NAME, "markers");
    EXPECT_EQ(startup::texturedMeshShadowEffect.getId(), "TexturedMesh_shadow.fx");
    EXPECT_EQ(CTerrainPicker::mNoPick.position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(CTerrainPicker::mNoPick.column, 0);
    EXPECT_EQ(CTerrainPicker::mNoPick.row, 0);
    EXPECT_EQ(CTransform::identity().translation(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(CTransform::identity().rotation(), D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(CTransform::identity().scale(), D3DXVECTOR3(1, 1, 1));
    // identity() hands out the static member itself, not a copy.
    EXPECT_EQ(&CTransform::identity(), &CTransform::mIdentityTransform);
    // The default theme and the preload recorder are on the exit list but start out empty.
    EXPECT_EQ(gui::Theme::defaultTheme(), nullptr);
    EXPECT_EQ(Singleton<CResourcePreload>::mInstance, nullptr);
    EXPECT_EQ(CLuaPathTrack::getCurrentPath(), "");
    EXPECT_EQ(CBasicLuaPathTrack::getCurrentPath(), "");
    // The first 32 characters of the key material are the stored key piece, which is the default
    // one until the game sets its own.
    EXPECT_EQ(vfs::keyMaterial("").substr(0, 32), vfs::kDefaultStoredKeyPiece);
}

TEST(Startup, TheGamesOwnKeyPieceWinsOverTheDefault) {
    std::string const mine = "00112233445566778899aabbccddeeff";
    vfs::setStoredKeyPiece(mine);
    EXPECT_EQ(vfs::keyMaterial("k").substr(0, 32), mine);
    // A rejected piece throws EVFSError and leaves the piece set earlier in place.
    EXPECT_THROW(vfs::setStoredKeyPiece("short"), vfs::EVFSError);
    EXPECT_EQ(vfs::keyMaterial("k").substr(0, 32), mine);
}

TEST(Startup, SingletonsAreOneInstanceAcrossTheLibraryAndTheProgram) {
    // Each pair: what the program reads through the template's static and
    // what the library's own code returns.
    EXPECT_EQ(CLuaConfig::createInstance(), CSingleton<CLuaConfig>::mSingleInstance);

    CResourcePreload::init(true);
    EXPECT_EQ(&CResourcePreload::instance(), Singleton<CResourcePreload>::mInstance.get());
    // Resetting the pointer the program sees makes the library's instance() throw, which shows
    // both sides read the same storage.
    Singleton<CResourcePreload>::mInstance.reset();
    EXPECT_THROW(CResourcePreload::instance(), EBaseError);

    gui::Theme theme("mine");
    theme.setAsDefaultTheme();
    ASSERT_NE(gui::Theme::defaultTheme(), nullptr);
    // The default theme lives in startup::defaultTheme, the object behind the "default theme" exit
    // entry.
    EXPECT_EQ(gui::Theme::defaultTheme(), startup::defaultTheme.get());
    EXPECT_EQ(gui::Theme::defaultTheme()->name, "mine");

    CTextureBundle * textures = CSingleton<CTextureBundle>::mSingleInstance;
    EXPECT_EQ(textures, nullptr);
    global::setGlobalResourcePrefix("data/");
    EXPECT_EQ(startup::globalResourcePrefix, "data/");
    EXPECT_EQ(global::getGlobalResourcePrefix(), "data/");
}

// Runs body in a child process that then exits normally, and returns the
// names the exit hook reported there, in order.
int gReportFd = -1;
// Writes one line per exit entry into the pipe; the parent splits the text on newlines.
void reportToParent(char const * entry) {
    std::string const line = std::string(entry) + "\n";
    ssize_t const written = write(gReportFd, line.data(), line.size());
    (void)written;
}

// Forks, then the child installs the hook, runs body and exits normally, so the exit list runs and
// reports there. The parent reads until EOF, which comes when the child's write end closes at
// process end, and then reaps the child.
std::vector<std::string> exitReports(std::function<void()> const & body) {
    int fds[2];
    // A single unexpected entry makes every comparison with the expected list fail.
    if (pipe(fds) != 0) return {"pipe failed"};
    // Flushes stdio so that output already buffered is not written twice, once by each process.
    std::fflush(nullptr);
    pid_t const child = fork();
    if (child == 0) {
        close(fds[0]);
        gReportFd = fds[1];
        coreSetExitHook(&reportToParent);
        body();
        // Calling std::exit keeps the child from returning into the test runner and running
        // further tests, and it runs the exit handlers whose reports the parent collects.
        std::exit(0);
    }
    // The parent must close its own write end, or read would never reach EOF.
    close(fds[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A crash or a nonzero status in the child fails the test here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using startuptest::kLoadTimeEntries;

TEST(Startup, ExitDestroysInReverseOrderOfRegistration) {
    // Cases run earlier in this process may have used first-use entries;
    // those come first, and only those.
    std::vector<std::string> const reports = exitReports([] {});
    ASSERT_GE(reports.size(), kLoadTimeEntries.size());
    // The last 12 reports (the size of kLoadTimeEntries) must be the load-time entries; with 14
    // reports, the first two must both be first-use names.
    auto const loadTime = reports.end() - static_cast<std::ptrdiff_t>(kLoadTimeEntries.size());
    EXPECT_EQ(std::vector<std::string>(loadTime, reports.end()), kLoadTimeEntries);
    for (auto entry = reports.begin(); entry != loadTime; ++entry)
        EXPECT_TRUE(*entry == "language table" || *entry == "static trails config") << *entry;
}

TEST(Startup, EntriesRegisteredOnFirstUseGoFirstInReverseOrderOfUse) {
    // The string table is used after the trails config, so it is destroyed first. Its two uses
    // produce only one entry.
    std::vector<std::string> expected = {"language table", "static trails config"};
    expected.insert(expected.end(), kLoadTimeEntries.begin(), kLoadTimeEntries.end());
    EXPECT_EQ(exitReports([] {
                  // What the game holds at exit goes too: the preload
                  // recorder, the default theme, the sound device factory.
                  CResourcePreload::init(true);
                  // These objects already have load-time entries; filling them means real objects
                  // get destroyed, and they keep their load-time positions.
                  gui::Theme("exit").setAsDefaultTheme();
                  directsound::ds9_factory::get_instance();
                  CStaticTrailsConfig::getInstance();
                  global::get_string_table();
                  global::get_string_table();
              }),
              expected);
}

}  // namespace
