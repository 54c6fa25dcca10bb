#pragma once
// What the rest of the layer asks of the window manager; not for the engine.
#include "platform/win32/window.h"

#include <string>
#include <vector>

namespace platform {
namespace win32 {

// What the message layer needs to know of a window.
struct WindowTarget {
    WNDPROC proc;
    bool unicode;
    DWORD threadId;  // 0 for a window no thread of the process pumps (the console's)
};
bool windowTarget(HWND window, WindowTarget * target);
// The window and its descendants, for message filters.
bool isWindowOrDescendant(HWND ancestor, HWND window);
// Top-level windows, in creation order.
std::vector<HWND> topLevelWindows();
// The rectangle as placed (the normal one while minimised), in screen
// coordinates; false for a window that does not exist.
bool windowPlacementRect(HWND window, RECT * rect);
// The last window it was placed after with SetWindowPos, or null.
HWND lastInsertAfter(HWND window);
// The sizes the window may be dragged to, as its procedure answers
// WM_GETMINMAXINFO (window sizes, frame included).
MINMAXINFO trackingLimits(HWND window);
// Where a screen point lies on the window (an HT value).
LRESULT hitTest(HWND window, POINT screen);
// The class cursor of the window, for the default WM_SETCURSOR handling.
HCURSOR classCursor(HWND window);
// Default handling shared by DefWindowProcA and DefWindowProcW.
LRESULT defaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicode);
// The window text as the default handling keeps it.
std::wstring windowText(HWND window);
void setWindowText(HWND window, std::wstring const & text);
// Whether WM_PAINT is owed, and settling it.
void validateWindow(HWND window);
// Destroys every window, for tests that need a fresh desktop.
void destroyAllWindows();
// Called by AllocConsole and FreeConsole: the console window appears and goes.
// It is a window of the window manager that no thread of the process pumps.
HWND openConsoleWindow();
void closeConsoleWindow();

}  // namespace win32
}  // namespace platform
