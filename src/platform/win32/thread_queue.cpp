// The queues of thread messages.
#include "windows.h"
#include "platform/win32/waitable.h"

#include <deque>
#include <map>

namespace platform {
namespace win32 {

namespace {

// One thread's posted messages in arrival order; a wait on it is satisfied while at least one
// message is queued, whichever thread waits.
class MessageQueue : public Waitable {
public:
    bool isSignalledFor(DWORD) const override { return !messages.empty(); }

    // Called with waitLock() held, as PostThreadMessageA does, so waiters re-check under the same
    // lock.
    void post(MSG const & msg) {
        messages.push_back(msg);
        wakeWaiters();
    }

    std::deque<MSG> messages;  // guarded by waitLock()
};

struct Queues {
    std::map<DWORD, std::shared_ptr<MessageQueue>> byThread;  // guarded by waitLock()
};

Queues & queues() {
    // Allocated once and never deleted, so thread-exit destructors can still reach it during
    // static destruction.
    static Queues * instance = new Queues;
    return *instance;
}

// A thread's queue goes with the thread, so a later thread with the same id
// starts empty.
struct QueueOwner {
    DWORD threadId = 0;
    ~QueueOwner() {
        // 0 means this thread never made a queue, so there is nothing to erase.
        if (threadId == 0) return;
        std::lock_guard<std::mutex> guard(waitLock());
        queues().byThread.erase(threadId);
    }
};

std::shared_ptr<MessageQueue> ownQueue() {
    // Constructed on the thread's first call here; its destructor runs when the thread exits.
    thread_local QueueOwner owner;
    DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(waitLock());
    std::shared_ptr<MessageQueue> & queue = queues().byThread[self];
    // A thread gets its queue only on first use, here; until then PostThreadMessageA to it fails
    // with ERROR_INVALID_THREAD_ID.
    if (!queue) queue = std::make_shared<MessageQueue>();
    owner.threadId = self;
    return queue;
}

bool passes(MSG const & msg, UINT filterMin, UINT filterMax) {
    // WM_QUIT passes any filter, and 0, 0 means no filter; otherwise the range is inclusive, so
    // 0x100..0x108 passes 0x108.
    if (msg.message == WM_QUIT || (filterMin == 0 && filterMax == 0)) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

std::shared_ptr<Waitable> messageQueueOf(DWORD threadId) {
    // The calling thread gets a queue made on demand; any other thread's queue is only looked up,
    // and null means that thread has none yet.
    if (threadId == GetCurrentThreadId()) return ownQueue();
    std::lock_guard<std::mutex> guard(waitLock());
    auto found = queues().byThread.find(threadId);
    return found == queues().byThread.end() ? nullptr : found->second;
}

}  // namespace win32
}  // namespace platform

using namespace platform::win32;

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> guard(waitLock());
    auto found = queues().byThread.find(threadId);
    if (found == queues().byThread.end()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    MSG msg = {};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // hwnd stays null, since these are thread messages.
    msg.time = timeGetTime();
    found->second->post(msg);
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message is passed on unchanged; no argument is converted.
    return PostThreadMessageA(threadId, message, wParam, lParam);
}

BOOL PeekMessageA(LPMSG msg, HWND, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    // Fetched before taking waitLock(): ownQueue locks that std::mutex itself, and locking it
    // twice on one thread would deadlock.
    std::shared_ptr<MessageQueue> queue = std::static_pointer_cast<MessageQueue>(messageQueueOf(GetCurrentThreadId()));
    std::lock_guard<std::mutex> guard(waitLock());
    // The oldest message that passes the filter wins; the window argument is not used.
    for (auto it = queue->messages.begin(); it != queue->messages.end(); ++it) {
        if (!passes(*it, filterMin, filterMax)) continue;
        *msg = *it;
        // Erasing invalidates it, so the return follows at once; without PM_REMOVE the message
        // stays for the next peek.
        if (removeFlags & PM_REMOVE) queue->messages.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    return PeekMessageA(msg, window, filterMin, filterMax, removeFlags);
}
