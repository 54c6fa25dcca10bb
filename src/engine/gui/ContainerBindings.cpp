/*
 * Registers the container widgets' parameter records with the Lua state in one call; the order of
 * the calls matters where one record builds on another.
 */
#include "engine/gui/ContainerBindings.h"

#include "engine/gui/AnimatedImage.h"
#include "engine/gui/DynamicContentPicture.h"
#include "engine/gui/GridWindow.h"
#include "engine/gui/PassiveSelectionScrollWindow.h"
#include "engine/gui/ScrollBar.h"
#include "engine/gui/ScrollCounter.h"

namespace gui {

void bindContainerParams(lua_State * L) {
    SAnimatedImageParams::bind(L);
    SDynamicContentPictureParams::bind(L);
    SScrollCounterParams::bind(L);
    // Bases before the records derived from them.
    SScrollWindowParams::bind(L);
    SSelectionScrollWindowParams::bind(L);
    SPassiveSelectionScrollWindowParams::bind(L);
    SScrollBarParams::bind(L);
    SGridWindowParams::bind(L);
}

}  // namespace gui
