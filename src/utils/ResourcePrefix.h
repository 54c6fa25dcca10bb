#pragma once
// The process-wide prefix put in front of the paths of the loading screen,
// the terrain, the texture atlases and the visibility tables. Empty at load.
#include <string>

namespace global {

std::string const & getGlobalResourcePrefix();
void setGlobalResourcePrefix(std::string const & prefix);

}  // namespace global
