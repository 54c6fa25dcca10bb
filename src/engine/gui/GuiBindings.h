#pragma once
// The interface's classes and constants as Lua sees them: value types,
// "FontIds", the window types and "RadioGroup" in module "gui"; font
// factories, TrueType font descriptions, theme descriptors, "Theme" and
// "RenderContexParams" in the global namespace; the widgets' parameter
// records in module "ui".
struct lua_State;

namespace gui {

// "FontIds" in module "gui".
void bindFontIds(lua_State * L);
// Everything else, in this order: bindBasicTypes (which ends with
// bindWindowTypes), bindFontFactories, bindTTFontParams,
// bindThemeDescriptors, bindTheme, then "RenderContexParams".
void bindGuiConfig(lua_State * L);
// The widgets' parameter records (module "ui"), the interface's one list of
// them, which the library's load-time sequence calls: pictures, the
// multi-button dialog, scroll counters, scroll and selection windows, scroll
// bars, grids and text controls. The HUD records are ui::bindUIConfig's.
void bindWidgetParams(lua_State * L);

void bindBasicTypes(lua_State * L);
void bindWindowTypes(lua_State * L);
void bindFontFactories(lua_State * L);
void bindTTFontParams(lua_State * L);
void bindThemeDescriptors(lua_State * L);
void bindTheme(lua_State * L);

}  // namespace gui
