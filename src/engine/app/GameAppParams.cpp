/*
 * Gives the start-up settings their defaults, copies them so that each copy owns its options, and
 * publishes both structs to Lua. Scripts construct an "ApplicationParams", set its fields and
 * change the rendering options through its appOptions pointer rather than through options itself.
 * Copying reads the options from wherever the source's pointer is aimed and then aims the copy's
 * pointer at the copy's own options, so no two records share one options struct after a copy.
 */
#include "engine/app/GameAppParams.h"

#include "engine/lua/LuaHeaders.h"

// Defaults are a 640 by 480 window with cursor and console enabled and a 1024 by 1024
// render-to-file size; renderToFilePrefix starts empty. appOptions starts aimed at this record's
// own options, so a script that edits through it changes this record.
SGameAppParams::SGameAppParams()
    : title("Zorvic: Ostravan Conflict"),
      width(640),
      height(480),
      pixelFormat(0),
      maxRefresh(0),
      windowed(true),
      showCursorWhenFullscreen(true),
      clipCursorWhenFullscreen(true),
      enableOutputConsole(true),
      renderToFileWidth(1024),
      renderToFileHeight(1024),
      renderToFileFormat(-1),
      renderToFileDeltaTime(0.05f),
      localeName("en_EN"),
      texturePrefix("texture/"),
      useVFS(false),
      VFSEncrypted(false),
      preloadResources(false),
      recordResources(false),
      appOptions(&options) {}

// The pointer is aimed at the new record's options before the assignment runs; the other members
// start default-constructed and are then overwritten by operator=.
SGameAppParams::SGameAppParams(SGameAppParams const & other) : appOptions(&options) {
    *this = other;
}

SGameAppParams & SGameAppParams::operator=(SGameAppParams const & other) {
    // Keeps self-assignment a no-op; otherwise a pointer aimed at another struct would overwrite
    // this record's options and then be re-aimed at them.
    if (this == &other)
        return *this;
    title = other.title;
    width = other.width;
    height = other.height;
    pixelFormat = other.pixelFormat;
    maxRefresh = other.maxRefresh;
    windowed = other.windowed;
    showCursorWhenFullscreen = other.showCursorWhenFullscreen;
    clipCursorWhenFullscreen = other.clipCursorWhenFullscreen;
    enableOutputConsole = other.enableOutputConsole;
    renderToFileWidth = other.renderToFileWidth;
    renderToFileHeight = other.renderToFileHeight;
    renderToFileFormat = other.renderToFileFormat;
    renderToFilePrefix = other.renderToFilePrefix;
    renderToFileDeltaTime = other.renderToFileDeltaTime;
    localeName = other.localeName;
    texturePrefix = other.texturePrefix;
    useVFS = other.useVFS;
    VFSEncrypted = other.VFSEncrypted;
    preloadResources = other.preloadResources;
    recordResources = other.recordResources;
    // The options the source's readers see, wherever its pointer was aimed.
    options = other.appOptions ? *other.appOptions : other.options;
    // The pointer is aimed back at this record's own options, never at the source's, so later
    // edits to the copy cannot reach the source.
    appOptions = &options;
    return *this;
}

// Registers both classes for the given Lua state. The options member is not bound, only the
// appOptions pointer, so scripts reach the options through that pointer. "_AppOptions" registers
// no constructor, so a script gets one only through a params record.
void SGameAppParams::bind(lua_State * state) {
    using namespace luabind;
    module(state)[
        class_<SGameAppParams>("ApplicationParams")
            .def(constructor<>())
            .def_readwrite("title", &SGameAppParams::title)
            .def_readwrite("width", &SGameAppParams::width)
            .def_readwrite("height", &SGameAppParams::height)
            .def_readwrite("pixelFormat", &SGameAppParams::pixelFormat)
            .def_readwrite("maxRefresh", &SGameAppParams::maxRefresh)
            .def_readwrite("windowed", &SGameAppParams::windowed)
            .def_readwrite("showCursorWhenFullscreen", &SGameAppParams::showCursorWhenFullscreen)
            .def_readwrite("clipCursorWhenFullscreen", &SGameAppParams::clipCursorWhenFullscreen)
            .def_readwrite("texturePrefix", &SGameAppParams::texturePrefix)
            .def_readwrite("VFSEncrypted", &SGameAppParams::VFSEncrypted)
            .def_readwrite("useVFS", &SGameAppParams::useVFS)
            .def_readwrite("preloadResources", &SGameAppParams::preloadResources)
            .def_readwrite("enableOutputConsole", &SGameAppParams::enableOutputConsole)
            .def_readwrite("renderToFileWidth", &SGameAppParams::renderToFileWidth)
            .def_readwrite("renderToFileHeight", &SGameAppParams::renderToFileHeight)
            .def_readwrite("renderToFileFormat", &SGameAppParams::renderToFileFormat)
            .def_readwrite("renderToFileDeltaTime", &SGameAppParams::renderToFileDeltaTime)
            .def_readwrite("renderToFilePrefix", &SGameAppParams::renderToFilePrefix)
            .def_readwrite("recordResources", &SGameAppParams::recordResources)
            .def_readwrite("localeName", &SGameAppParams::localeName)
            .def_readwrite("appOptions", &SGameAppParams::appOptions),
        class_<SGameAppOptions>("_AppOptions")
            .def_readwrite("enablePostProcessing", &SGameAppOptions::enablePostProcessing)
            .def_readwrite("enableSelfShadows", &SGameAppOptions::enableSelfShadows)
            .def_readwrite("enableShadows", &SGameAppOptions::enableShadows)
            .def_readwrite("enableWaterReflection", &SGameAppOptions::enableWaterReflection)
            .def_readwrite("enableGrass", &SGameAppOptions::enableGrass)
            .def_readwrite("treeK", &SGameAppOptions::treeK)
    ];
}
