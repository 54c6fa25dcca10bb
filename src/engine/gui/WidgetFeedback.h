#pragma once
// What the clickable widgets do besides calling back: a line on the console
// channel "gui", and the click sound through the data context.
namespace gui {

class DataContext;

void logGuiLine(char const * line);
// "menu_click" to the game's audio listeners.
void playClickSound(DataContext & dc);

}  // namespace gui
