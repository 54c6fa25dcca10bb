#include "engine/resource/ResourcePrefix.h"

#include "engine/StartupRegistrations.h"

namespace global {

// Built empty by the library's load-time sequence.
std::string const & getGlobalResourcePrefix() { return startup::globalResourcePrefix; }

void setGlobalResourcePrefix(std::string const & newPrefix) { startup::globalResourcePrefix = newPrefix; }

}  // namespace global
