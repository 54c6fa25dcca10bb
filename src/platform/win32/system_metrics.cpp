// System metrics: the screen, the window frame's parts and the input devices.
#include "windows.h"
#include "win32/window_manager.h"
#include "win32/monitor_internals.h"

using namespace platform::win32::windows;

// ---- Metrics -------------------------------------------------------------------

int GetSystemMetrics(int index) {
    // Both rectangles are read on each call, whatever the index, so every answer follows the
    // current monitor layout; area is the primary monitor's whole rectangle and work is its work
    // area.
    RECT area, work;
    platform::win32::primaryMonitor(&area, &work);
    RECT screen = platform::win32::virtualScreen();
    switch (index) {
    // Sizes are differences of edges: a primary area from left 0 to right 1920 gives 1920.
    case SM_CXSCREEN: return area.right - area.left;
    case SM_CYSCREEN: return area.bottom - area.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return kMenuBar;
    case SM_CXFULLSCREEN: return work.right - work.left;
    // Work-area height less one caption bar, unlike SM_CYMAXIMIZED below, which gives the whole
    // work-area height.
    case SM_CYFULLSCREEN: return work.bottom - work.top - kCaption;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 112;
    // A caption plus one sizing frame at the top and one at the bottom; SM_CYMINTRACK gives the
    // same value.
    case SM_CYMIN: return kCaption + 2 * kSizingFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return kCaption + 2 * kSizingFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return kClientEdge;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return kSmallCaption;
    case SM_CXMAXIMIZED: return work.right - work.left;
    case SM_CYMAXIMIZED: return work.bottom - work.top;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEWHEELPRESENT: return 1;
    // The origin of the virtual screen, which can be negative when a monitor lies left of or above
    // the primary one.
    case SM_XVIRTUALSCREEN: return screen.left;
    case SM_YVIRTUALSCREEN: return screen.top;
    case SM_CXVIRTUALSCREEN: return screen.right - screen.left;
    case SM_CYVIRTUALSCREEN: return screen.bottom - screen.top;
    case SM_CMONITORS: return platform::win32::monitorCount();
    // Any index not listed above yields 0.
    default: return 0;
    }
}
