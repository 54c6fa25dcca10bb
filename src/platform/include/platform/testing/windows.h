#pragma once
// Test control of the window manager: the program's resources, the user's
// input, the message loop's waits, message boxes and popup menus.
#include "platform/testing/under_test.h"
#include "platform/win32/types.h"
#include "platform/win32/input.h"
#include "platform/win32/menu.h"
#include "platform/win32/resources.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace testing {

// ---- The program's resources -------------------------------------------
// The program registers them through platform/resources.h.

// Forgets every registered resource (data already locked stays readable).
void clearResources();

// ---- Input ---------------------------------------------------------------
// Input is queued for the window's thread behind its posted messages, as the
// system delivers it; the key state of GetKeyState follows when the thread
// retrieves the messages. With Alt down (and Ctrl up) and for F10, key
// messages are the WM_SYS... ones; a key pressed while down is an auto-repeat
// (previous-state bit set).

// A raw input message.
void injectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The key goes down, followed by repeats auto-repeat messages. A scan code of
// 0 takes the current layout's. VK_LSHIFT and the like arrive as VK_SHIFT...
void injectKeyDown(HWND window, UINT virtualKey, UINT repeats = 0, UINT scanCode = 0);
void injectKeyUp(HWND window, UINT virtualKey, UINT scanCode = 0);
// A press and release of each key in turn.
void injectKeyPress(HWND window, UINT virtualKey);

enum class MouseButton { Left, Right, Middle };
// Client coordinates of the window; they may lie outside it (negative ones
// too). The pointer follows; while a window holds the capture, the message
// goes to it, in its own client coordinates.
void injectMouseMove(HWND window, int x, int y);
void injectMouseButton(HWND window, MouseButton button, bool down, int x, int y);
// WM_MOUSEWHEEL carries screen coordinates, as the system sends it.
void injectMouseWheel(HWND window, int delta, int x, int y);
// The user asks for another input language: WM_INPUTLANGCHANGEREQUEST is
// queued; its default handling switches the layout and sends WM_INPUTLANGCHANGE.
void injectInputLanguageChange(HWND window, HKL layout, WPARAM wParam = 0);

// The user drags the frame of the window to the rectangle (screen
// coordinates): WM_ENTERSIZEMOVE, WM_GETMINMAXINFO (its minimum tracking size
// is honoured), the move with its WM_MOVE and WM_SIZE, WM_EXITSIZEMOVE.
void dragWindowFrame(HWND window, RECT const & rect);

// All keys up, lock keys off, the US layout, the pointer at (0, 0), free and
// shown with the arrow shape, the accessibility settings back to their defaults.
void resetInput();

// ---- The message loop ----------------------------------------------------

// Called on a thread whose GetMessage or WaitMessage finds nothing to
// retrieve, before it waits; it may post or inject what the loop is to get.
void setMessageWaitHook(std::function<void()> hook);
// The longest a thread waits for a message (INFINITE allowed; 5000 ms at
// start). A wait that runs out leaves the thread with a quit request, so its
// loop ends with WM_QUIT (exit code 0).
void setMessageWaitLimit(DWORD milliseconds);
unsigned messageWaitTimeouts();
// Destroys every window and forgets the calling thread's queued messages.
void resetWindows();

// ---- Message boxes -------------------------------------------------------

struct MessageBoxCall {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
    int answer;
};
// The next message box answers this (IDOK, IDNO...); answers are used in order.
void scriptMessageBoxAnswer(int answer);
std::vector<MessageBoxCall> messageBoxCalls();
void resetMessageBoxes();

// ---- Popup menus ---------------------------------------------------------

struct PopupMenuCall {
    HMENU menu;
    UINT flags;
    int x;
    int y;
    HWND window;
};
// The next popup menu chooses this item (0: dismissed, the default).
void scriptPopupMenuChoice(UINT item);
std::vector<PopupMenuCall> popupMenuCalls();
void resetPopupMenus();

// ---- The pointer ---------------------------------------------------------

struct CursorState {
    HCURSOR cursor;
    int showCount;
    POINT position;
    bool clipped;
    RECT clip;
};
CursorState cursorState();

// ---- The desktop -----------------------------------------------------------
// With a display, a program's top-level windows show on the desktop unless
// it is under test.

namespace desktop {
// Top-level windows created from now on show on the desktop although the
// program is under test: for the desktop windows' own tests.
void showWindows(bool show);
// The X11 window that is the client area of a window on the desktop; 0 when
// it has none.
unsigned long nativeWindowOf(HWND window);
// Whether a change of the window's state, size or place is on its way on the
// desktop: asked of the window manager and not answered yet, or a drag of
// its frame not ended.
bool changing(HWND window);
// While held, the window manager's answers of the windows' states (minimised,
// maximised) wait, as a loaded window manager's would; let go, they arrive.
void holdStateAnswers(bool hold);
}  // namespace desktop

}  // namespace testing
}  // namespace platform
