#include "utils/FrameTime.h"

// Constant-initialised: usable from other static initialisers.
CFrameTime const CFrameTime::CONST_TIME{};
