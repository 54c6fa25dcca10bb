#pragma once
// Top-level windows on a person's desktop: when a display is present and the
// program is not under test, each top-level window of the program (dialogs
// have their own host) gets a toolkit window that mirrors it. The window
// manager stays the keeper of every window's state; the desktop window
// follows it, and what the person does there comes back as the messages the
// system would send. Everything here runs on the thread that created the
// windows; calls from other threads do nothing. Not for the engine.
#include "windows.h"

namespace platform {
namespace win32 {
namespace desktop {

// The window manager created or is destroying a window.
void windowCreated(HWND window);
void windowDestroyed(HWND window);

// Runs the toolkit's pending events when the calling thread owns desktop
// windows: the desktop windows follow their windows' state, and what the
// person did is sent and queued as messages. Cheap for other threads.
void pump();
// Whether the calling thread owns desktop windows; its message waits then
// never run out, since a person may sit idle.
bool ownsWindows();
// Pumps until something arrives: a toolkit event or wake().
void waitForEvents(DWORD milliseconds);
// A message was queued for the thread: its wait in waitForEvents ends.
void wake(DWORD threadId);

// The pointer's shape, display counter or confinement changed.
void pointerChanged();
// The program moved the pointer (screen coordinates).
void movePointer(POINT screen);

// A device put its window into a full-screen mode of the size, or back, and
// presents each frame after the given number of the display's refreshes (0:
// at once): frames shown in the window are paced so, since copying a frame to
// the window has no retrace to wait for.
void deviceMode(HWND window, bool windowed, UINT width, UINT height, UINT refreshes);
// Shows a frame of X8R8G8B8 pixels (rows from the top) in the window's client
// area, stretched to it; false for a window that has no desktop window
// (every window, headless).
bool presentPixels(HWND window, void const * bits, UINT pitch, UINT width, UINT height);

// The mode of the monitor the program's windows are on (the primary monitor
// before there are any): its size and refresh rate in hertz. False without a
// desktop, and on another thread than the windows'.
bool monitorMode(UINT * width, UINT * height, UINT * refreshHz);

// How many times the display has changed (its size, outputs, monitors or
// work area) since the program started: a full-screen device looks again at
// whether its mode is still there when this moves on.
unsigned displayChanges();

// The toolkit window (a GtkWindow) of a window, for the dialogs it owns.
void * toolkitWindowOf(HWND window);

// The window's icon changed (WM_SETICON).
void iconChanged(HWND window);
// Gives a toolkit window (a GtkWindow) the window's icon: the one set with
// WM_SETICON, else its class's; one without a visible pixel, or none, is the
// system's application icon, as the title bar shows for a program without one.
void applyIcon(void * toolkitWindow, HWND window);

}  // namespace desktop
}  // namespace win32
}  // namespace platform
