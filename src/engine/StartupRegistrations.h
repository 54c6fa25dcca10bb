#pragma once
// Loading the library runs one fixed sequence before any call from the game
// (StartupRegistrations.cpp): it creates the Lua state, registers every Lua
// parameter record but the HUD records, and builds the library's global
// names and constants. At exit, or when the library is unloaded, what the
// sequence built goes in the reverse order, after the few objects that
// their owners build on first use. Each such destruction is first reported
// to the exit hook, so that tests can watch the order.
//
// Process-wide instances and when they go:
// - Never destroyed (raw pointers or leaked on purpose, so that code running
//   late in exit, other threads and the exit reports themselves can still
//   use them): the console (CConsole, first use), the Lua state
//   (CSingleton<CLuaConfig>, step 1), the statistics registry
//   (CSingleton<CStatistics>, first use), the framework's shared state and
//   the application timer (first use), and every cache that a static init
//   makes and holds in CSingleton<T>: textures, cube textures, effects,
//   meshes, boned characters, PVS, levels, brelix files, sounds and
//   volumes (CVFSBundle). A second init replaces and destroys the earlier
//   cache; nothing destroys the last one.
// - Destroyed at exit, in reverse order of creation, each reported to the
//   exit hook first when it is a step below: the preload recorder
//   (Singleton<CResourcePreload>), the default theme, the sound device
//   factory with its device contexts, the key piece, the resource prefix,
//   the Lua path strings and the resource names of this file; and, built on
//   first use, the trail type registry (CStaticTrailsConfig) and the string
//   table.
// The platform layer's own registries (fonts, sound devices, the mixer) are
// never destroyed.
#include "engine/resource/ResourceId.h"

#include <memory>
#include <string>

namespace gui {
class Theme;
}

namespace startup {

// Called with the name of an exit-time destruction just before it happens.
typedef void (*ExitHook)(char const * entry);

// Names an exit-time destruction. Defined right after the static object it
// names, in the same scope, so that it is destroyed just before it.
class CExitReport {
public:
    explicit CExitReport(char const * entry) : mEntry(entry) {}
    ~CExitReport();
    CExitReport(CExitReport const &) = delete;
    CExitReport & operator=(CExitReport const &) = delete;

private:
    char const * mEntry;
};

// The sequence's objects that have no class of their own, for the files that
// use them. Each is built by its step and destroyed at exit.
extern std::string storedKeyPiece;                  // of the volume key material
extern CResourceId const defaultTerrainEffect;      // "terrain_no_morph.fx"
extern std::unique_ptr<gui::Theme> defaultTheme;    // empty until the game sets one
extern std::string globalResourcePrefix;            // ""
extern CResourceId const texturedMeshShadowEffect;  // "TexturedMesh_shadow.fx"

}  // namespace startup

// Sets the exit hook, or stops the reports with null. C linkage, so that a
// program that opens the library at run time finds it by this name.
extern "C" void coreSetExitHook(startup::ExitHook hook);
