/*
 * Sends widget log lines to the console channel "gui" and plays the "menu_click" resource through
 * a data context.
 */
#include "engine/gui/WidgetFeedback.h"

#include "engine/console/Console.h"
#include "engine/gui/DataContext.h"
#include "engine/resource/ResourceId.h"

namespace gui {

void logGuiLine(char const * line) { con::getChannel("gui") << line << con::endl; }

void playClickSound(DataContext & dc) { dc.playSound(CResourceId("menu_click")); }

}  // namespace gui
