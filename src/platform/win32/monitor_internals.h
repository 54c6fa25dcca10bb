#pragma once
// The monitors as the window manager places windows on them; not for the
// engine.
#include "platform/win32/monitor.h"
#include "platform/testing/console.h"

#include <vector>

namespace platform {
namespace win32 {

// The primary monitor's area and work area.
void primaryMonitor(RECT * area, RECT * workArea);
// The union of all monitors and their number.
RECT virtualScreen();
int monitorCount();
// The monitors from now on: on a desktop, the display's.
void useMonitors(std::vector<testing::Monitor> const & monitors);

}  // namespace win32
}  // namespace platform
