/*
 * Waits on handles plus, when a wake mask is given, the calling thread's message queue, by
 * resolving each handle to a Waitable and handing all to waitForObjects.
 */
#include "windows.h"
#include "platform/win32/waitable.h"

DWORD MsgWaitForMultipleObjects(DWORD count, HANDLE const * handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    using namespace platform::win32;
    // One slot is kept free for the message queue, which is appended after the handles.
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<Waitable> object = objectAs<Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    if (wakeMask != 0) objects.push_back(messageQueueOf(GetCurrentThreadId()));
    if (objects.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return waitForObjects(objects, waitAll != FALSE, milliseconds);
}
