// The load-time sequence of the library: one ordered list. Objects of one
// file are initialised in the order they are defined, so the definitions
// below are the steps, and each object with a destructor is put on the exit
// list as its step runs; the list is run backwards at exit or unload.
//
// The build links this file after every other file of the library: the Lua
// binding's class ids, which the registrations use, are initialised by the
// files that bind the classes.
#include "engine/StartupRegistrations.h"

#include "engine/animation/AnimationEvents.h"
#include "engine/app/GameAppParams.h"
#include "engine/geometry/Transform.h"
#include "engine/gui/GuiBindings.h"
#include "engine/gui/Theme.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaPathTrack.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/vfs/KeyMaterial.h"
#include "engine/scene/AnimatedScreen.h"
#include "engine/scene/StaticTrails.h"
#include "engine/sound/ds9_factory.h"
#include "engine/terrain/TerrainParams.h"
#include "engine/terrain/TerrainPicker.h"
#include "engine/text/TextRenderer.h"

namespace {

// Constant-initialised, so a report at any point of the exit sees it.
startup::ExitHook gExitHook = nullptr;

// A step that registers Lua records: takes the Lua state, creating it with
// the value types when there is none, and calls the registration function.
struct Registration {
    explicit Registration(CLuaConfig::BindFunction bind) { CLuaConfig::registerBindings(bind); }
};

}  // namespace

startup::CExitReport::~CExitReport() {
    if (gExitHook) gExitHook(mEntry);
}

extern "C" void coreSetExitHook(startup::ExitHook hook) { gExitHook = hook; }

// 1. "AnimatedScreenParams"; this first registration creates the Lua state
// with the value types.
template <>
CLuaConfig * CSingleton<CLuaConfig>::mSingleInstance = nullptr;
Registration const step1(&CAnimatedScreen::Params::bind);

// 2. The preload recorder instance, deleted at exit.
template <>
std::unique_ptr<CResourcePreload> Singleton<CResourcePreload>::mInstance{};
startup::CExitReport const step2("preload recorder");

// 3. The stored piece of the volume key material; the game may set another.
std::string startup::storedKeyPiece = vfs::kDefaultStoredKeyPiece;
startup::CExitReport const step3("stored key piece");

// 4. The terrain's effect.
CResourceId const startup::defaultTerrainEffect(std::string("terrain_no_morph.fx"));
startup::CExitReport const step4("default terrain effect name");

// 5. "TerrainParams", "LODLevelParams".
Registration const step5(&STerrainParams::bind);

// 6. What a missed pick returns.
CTerrainPick CTerrainPicker::mNoPick = {D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0, 0};

// 7. "FontIds".
Registration const step7(&gui::bindFontIds);

// 8. The interface toolkit's classes and "RenderContexParams".
Registration const step8(&gui::bindGuiConfig);

// 9. The default interface theme, deleted at exit.
std::unique_ptr<gui::Theme> startup::defaultTheme;
startup::CExitReport const step9("default theme");

// 10. The widgets' records, in the interface's own order.
Registration const step10(&gui::bindWidgetParams);

// 21. The track marker animators read.
std::string const CAnimationEvents::ANIM_CLIP_NAME = "markers";
startup::CExitReport const step21("marker track name");

// 22. "ApplicationParams", "_AppOptions".
Registration const step22(&SGameAppParams::bind);

// 23. The global resource prefix.
std::string startup::globalResourcePrefix;
startup::CExitReport const step23("global resource prefix");

// 24 to 27. Where include() looks.
std::string CBasicLuaPathTrack::mLuaCurrentPath;
startup::CExitReport const step24("CBasicLuaPathTrack::mLuaCurrentPath");
std::string CBasicLuaPathTrack::mPrefix;
startup::CExitReport const step25("CBasicLuaPathTrack::mPrefix");
std::string CLuaPathTrack::mLuaCurrentPath;
startup::CExitReport const step26("CLuaPathTrack::mLuaCurrentPath");
std::string CLuaPathTrack::mPrefix;
startup::CExitReport const step27("CLuaPathTrack::mPrefix");

// 28. The shadow effect of plain meshes.
CResourceId const startup::texturedMeshShadowEffect(std::string("TexturedMesh_shadow.fx"));
startup::CExitReport const step28("textured-mesh shadow effect name");

// 29. "StaticTrail", "addTrailToManager".
Registration const step29(&CStaticTrailsConfig::bind);

// 30. "TextRendererParams".
Registration const step30(&STextRendererParams::bind);

// 31. The identity transform.
CTransform const CTransform::mIdentityTransform(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f),
                                               D3DXVECTOR3(1.0f, 1.0f, 1.0f));

// 32. The sound device factory, deleted at exit.
std::unique_ptr<directsound::ds9_factory> directsound::ds9_factory::instance;
startup::CExitReport const step32("sound device factory");
