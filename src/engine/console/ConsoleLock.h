#pragma once
// The console's lock, shared by the console and its channels only.
#include "engine/console/Console.h"

#include <mutex>

namespace con {

// Recursive, so a sink or filter that logs again on the same thread goes on.
class CConsole::Lock : public std::recursive_mutex {};

// Taken as std::lock_guard<std::recursive_mutex> guard(*mLock).

}  // namespace con
