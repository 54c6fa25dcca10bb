#pragma once
// Test control of the process console, its window and the display monitors.
#include "platform/win32/types.h"

#include <string>
#include <vector>

namespace platform {
namespace testing {

// While capturing, WriteConsoleA keeps each piece in memory with the text
// attribute in force for it, instead of writing to standard output.
struct ConsoleWrite {
    std::string text;
    unsigned short attribute;
};
void captureConsoleOutput(bool enable);
std::vector<ConsoleWrite> capturedConsoleWrites();
// All captured pieces joined.
std::string capturedConsoleText();
void clearConsoleOutput();

// 1 while the process has a console, else 0 (a process has at most one).
int allocatedConsoleCount();

// The console window as placed by SetWindowPos and CloseWindow.
struct ConsoleWindowState {
    bool exists;
    LONG x;
    LONG y;
    LONG width;
    LONG height;
    bool minimized;
    HWND insertAfter;  // the last window it was placed after, or null
};
ConsoleWindowState consoleWindowState();

// The display monitors, in enumeration order. Exactly one should be primary.
struct Monitor {
    RECT area;
    RECT workArea;
    bool primary;
};
void setMonitors(std::vector<Monitor> const & monitors);
// Back to the default: one primary monitor of 1920x1080 with a 40-pixel task bar.
void resetMonitors();

}  // namespace testing
}  // namespace platform
