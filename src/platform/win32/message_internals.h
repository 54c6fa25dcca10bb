#pragma once
// Thread queues as the window manager and input see them; not for the engine.
#include "platform/win32/messages.h"

namespace platform {
namespace win32 {

// Queues a message for a thread; input messages wait behind posted ones and
// update the keyboard state when they are retrieved. False when the thread
// has no queue.
bool postToThread(DWORD threadId, MSG const & msg, bool input, UINT specificKey = 0);
// Gives the calling thread its queue, as its first window does: messages
// posted to the window before the thread first reads its queue wait there.
void makeThreadQueue();
// Forgets the queued messages of a window that is being destroyed.
void dropQueuedMessages(HWND window);
// Sends through the function, converting the text arguments of the text and
// combo box messages when the window's procedure has the other character size.
typedef LRESULT (*SendFunction)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT sendWithTextOf(bool callerUnicode, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       SendFunction send);


// Input as the system delivers it, queued for the window's thread. A key:
// generic and specific key state, auto-repeat and system-key flags follow the
// keys already down (scan code 0: the layout's). The mouse: client
// coordinates of the window; the pointer follows and a window holding the
// capture gets the message. Buttons: 0 left, 1 right, 2 middle.
void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT specificKey);
void deliverKey(HWND window, UINT virtualKey, bool down, UINT repeats, UINT scanCode);
void deliverMouseMove(HWND window, int x, int y);
void deliverMouseButton(HWND window, int button, bool down, int x, int y);
void deliverMouseWheel(HWND window, int delta, int x, int y);

}  // namespace win32
}  // namespace platform
