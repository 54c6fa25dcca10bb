#pragma once
// The parameter records (Lua module "ui") of the pictures, scroll counters,
// scroll and selection windows, scroll bars and grids.
struct lua_State;

namespace gui {

// "AnimatedImageParams", "DynamicContentPictureParams",
// "ScrollCounterParams", "ScrollWindowParams", "SelectionScrollWindowParams",
// "SPassiveSelectionScrollWindowParams", "ScrollBar" and "GridWindow".
void bindContainerParams(lua_State * L);

}  // namespace gui
