#pragma once
// Waiting on kernel objects and the thread's message queue together.
#include "platform/win32/types.h"

#include <memory>

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

// As WaitForMultipleObjects, and also ends with WAIT_OBJECT_0 + count when
// the calling thread's queue holds a message (for any wake mask but 0).
DWORD MsgWaitForMultipleObjects(DWORD count, HANDLE const * handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

namespace platform {
namespace win32 {
class Waitable;
// The thread's message queue as a waitable object, signalled while it holds
// messages. Creates the queue.
std::shared_ptr<Waitable> messageQueueOf(DWORD threadId);
}  // namespace win32
}  // namespace platform
