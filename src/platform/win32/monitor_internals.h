#pragma once
// The monitors as the window manager places windows on them; not for the
// engine.
#include "platform/win32/monitor.h"

namespace platform {
namespace win32 {

// The primary monitor's area and work area.
void primaryMonitor(RECT * area, RECT * workArea);
// The union of all monitors and their number.
RECT virtualScreen();
int monitorCount();

}  // namespace win32
}  // namespace platform
