#pragma once
// Thread queues as the window manager and input see them; not for the engine.
#include "platform/win32/messages.h"

namespace platform {
namespace win32 {

// Queues a message for a thread; input messages wait behind posted ones and
// update the keyboard state when they are retrieved. False when the thread
// has no queue.
bool postToThread(DWORD threadId, MSG const & msg, bool input, UINT specificKey = 0);
// Forgets the queued messages of a window that is being destroyed.
void dropQueuedMessages(HWND window);
// Sends through the function, converting the text arguments of the text and
// combo box messages when the window's procedure has the other character size.
typedef LRESULT (*SendFunction)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT sendWithTextOf(bool callerUnicode, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       SendFunction send);

}  // namespace win32
}  // namespace platform
