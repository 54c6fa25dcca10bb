#pragma once
// Start-up settings of the game program, filled by its configuration
// scripts through the Lua classes "ApplicationParams" and "_AppOptions".
#include <string>

struct lua_State;

struct SGameAppOptions {
    bool enablePostProcessing = false;
    bool enableSelfShadows = false;
    bool enableShadows = true;
    bool enableWaterReflection = false;
    bool enableGrass = true;
    float treeK = 1.0f;
};

struct SGameAppParams {
    SGameAppParams();
    // A copy's appOptions points at the copy's own options.
    SGameAppParams(SGameAppParams const & other);
    SGameAppParams & operator=(SGameAppParams const & other);

    static void bind(lua_State * state);

    std::string title;
    unsigned long width;
    unsigned long height;
    unsigned long pixelFormat;
    unsigned long maxRefresh;
    bool windowed;
    bool showCursorWhenFullscreen;
    bool clipCursorWhenFullscreen;
    bool enableOutputConsole;
    int renderToFileWidth;
    int renderToFileHeight;
    int renderToFileFormat;
    std::string renderToFilePrefix;
    float renderToFileDeltaTime;
    std::string localeName;
    std::string texturePrefix;
    bool useVFS;
    bool VFSEncrypted;
    bool preloadResources;
    bool recordResources;
    SGameAppOptions options;
    // Lua edits the options through this pointer, so scripts change the
    // record itself.
    SGameAppOptions * appOptions;
};
