#pragma once
// The display's monitors as its own extension (RandR) has them, and its
// notifications of their changes. Only the files that include GTK include this.
#include <gtk/gtk.h>

#include "windows.h"

#include <vector>

namespace platform {
namespace win32 {
namespace desktop {

struct DisplayMonitor {
    RECT area = {};
    RECT workArea = {};
    bool primary = false;
    int refreshMillihertz = 0;  // 0: the display does not say
};

// The display's monitors now, in the toolkit's coordinates: those set on it
// while the program runs too, which the toolkit does not hear of. False where
// the display cannot say (not X11, or a display without monitors of its own).
bool displayMonitors(GdkDisplay * display, std::vector<DisplayMonitor> * monitors);

// From the first call on, a change of the display's size, outputs or
// monitors takes the monitors again and, without a window manager, brings
// back the windows left off them.
void watchDisplay(GdkDisplay * display);

}  // namespace desktop
}  // namespace win32
}  // namespace platform
