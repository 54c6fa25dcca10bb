#pragma once
// The process-wide prefix put in front of the paths of the loading screen,
// the terrain, the texture atlases and the visibility tables. Empty at load.
// A string of the library's, destroyed at exit; set by the game on its main
// thread before loading, read on that thread. Tests set it back to "".
#include <string>

namespace global {

std::string const & getGlobalResourcePrefix();
void setGlobalResourcePrefix(std::string const & prefix);

}  // namespace global
