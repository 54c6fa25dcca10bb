// Per-thread message queues, message sending and the message loop calls.
#include "windows.h"
#include "platform/testing/windows.h"
#include "win32/waitable.h"
#include "win32/desktop_windows.h"
#include "win32/handle_internals.h"
#include "win32/input_internals.h"
#include "win32/message_internals.h"
#include "win32/resource_internals.h"
#include "win32/window_internals.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace {

// specificKey keeps the left or right key behind a generic key message; it is passed to
// applyRetrievedInput when the message is taken.
struct Queued {
    MSG msg;
    UINT specificKey;
};

struct Queue;

// The queue as a waitable object: signalled while it holds messages of the
// kinds its thread waits for.
class QueueSignal : public platform::win32::Waitable {
public:
    explicit QueueSignal(Queue & queue) : queue_(queue) {}
    bool isSignalledFor(DWORD) const override;
    // The mask is the wake mask of the current MsgWaitForMultipleObjects call, and isSignalledFor
    // reads it.
    void setMask(DWORD mask) {
        std::lock_guard<std::mutex> guard(platform::win32::waitLock());
        mask_ = mask;
    }
    // Something arrived in the queue.
    void changed() {
        std::lock_guard<std::mutex> guard(platform::win32::waitLock());
        wakeWaiters();
    }

private:
    Queue & queue_;
    DWORD mask_ = 0;
};

// posted holds posted messages and input holds injected input. peek empties posted first, so input
// waits behind every posted message. quit stands apart from both lists, so WM_QUIT is returned
// only once both are empty.
struct Queue {
    // Each queue owns one signal, which MsgWaitForMultipleObjects adds to its wait list.
    Queue() : signal(std::make_shared<QueueSignal>(*this)) {}
    std::shared_ptr<QueueSignal> signal;
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Queued> posted;
    std::deque<Queued> input;
    bool quit = false;
    int quitCode = 0;
    uint64_t generation = 0;  // counts arrivals, so a waiter can tell something new came
};

// Milliseconds a thread without desktop windows waits for a message before it is told to quit.
DWORD const kDefaultWaitLimit = 5000;

// Shared by all threads: each thread's queue by thread id, plus the test settings for waiting.
struct Queues {
    std::mutex lock;
    std::map<DWORD, std::shared_ptr<Queue>> byThread;
    std::function<void()> waitHook;
    DWORD waitLimit = kDefaultWaitLimit;
    unsigned timeouts = 0;
};

// Maps a message to the QS_ bit a wake mask must hold for it. WM_MOUSEMOVE is tested before the
// mouse range because it is the first message of that range. Non-input messages count as posted.
DWORD kindOf(UINT message) {
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
    if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return QS_MOUSEBUTTON;
    return QS_POSTMESSAGE;
}

// Posted messages and a pending quit count under QS_POSTMESSAGE or QS_ALLPOSTMESSAGE. Each input
// message counts only if its own kind is in the mask. Example: with a mask of QS_KEY and only a
// WM_MOUSEMOVE queued, the queue is not signalled.
bool QueueSignal::isSignalledFor(DWORD) const {
    std::lock_guard<std::mutex> guard(queue_.lock);
    if ((mask_ & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (queue_.quit || !queue_.posted.empty())) return true;
    for (auto const & q : queue_.input)
        if (kindOf(q.msg.message) & mask_) return true;
    return false;
}

Queues & queues() {
    static Queues * instance = new Queues;  // outlives static destructors
    return *instance;
}

// The calling thread's queue, created on its first message call and
// forgotten when the thread ends.
struct ThreadQueue {
    DWORD id;
    std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    ThreadQueue() : id(GetCurrentThreadId()) {
        Queues & q = queues();
        std::lock_guard<std::mutex> guard(q.lock);
        q.byThread[id] = queue;
    }
    // The entry is erased only if it still holds this queue, since a later thread given the same
    // id may already have registered its own.
    ~ThreadQueue() {
        Queues & q = queues();
        std::lock_guard<std::mutex> guard(q.lock);
        auto it = q.byThread.find(id);
        if (it != q.byThread.end() && it->second == queue) q.byThread.erase(it);
    }
};

// The thread_local is built on a thread's first call, which registers its queue, and it is
// destroyed when the thread exits.
Queue & myQueue() {
    thread_local ThreadQueue threadQueue;
    return *threadQueue.queue;
}

// The shared pointer keeps the queue alive for a poster even if its thread exits meanwhile. Gives
// null when the thread has never made a message call.
std::shared_ptr<Queue> queueOf(DWORD threadId) {
    if (threadId == GetCurrentThreadId()) myQueue();  // a thread always reaches its own queue
    Queues & q = queues();
    std::lock_guard<std::mutex> guard(q.lock);
    auto it = q.byThread.find(threadId);
    return it == q.byThread.end() ? nullptr : it->second;
}

// As a filter, it accepts only messages posted without a window.
HWND const kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// WM_QUIT passes every filter. A window filter accepts that window and its descendants. A range
// with low and high both 0 accepts every message. Example: low WM_KEYFIRST and high WM_KEYLAST
// accept only key messages.
bool matches(MSG const & msg, HWND filter, UINT low, UINT high) {
    if (msg.message == WM_QUIT) return true;
    if (filter == kThreadMessagesOnly) {
        if (msg.hwnd) return false;
    } else if (filter) {
        if (!msg.hwnd || !platform::win32::isWindowOrDescendant(filter, msg.hwnd)) return false;
    }
    return (low == 0 && high == 0) || (msg.message >= low && msg.message <= high);
}

// Takes the oldest matching message. Without remove the message stays queued, as PM_NOREMOVE
// needs.
bool takeFrom(std::deque<Queued> & list, HWND filter, UINT low, UINT high, bool remove, Queued * out) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!matches(it->msg, filter, low, high)) continue;
        *out = *it;
        if (remove) list.erase(it);
        return true;
    }
    return false;
}

bool peek(LPMSG msg, HWND filter, UINT low, UINT high, UINT flags) {
    // Pumping first turns pending desktop events into queued messages that this call can return.
    platform::win32::desktop::pump();
    Queue & q = myQueue();
    Queued found = {};
    bool input = false;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        bool remove = (flags & PM_REMOVE) != 0;
        if (takeFrom(q.posted, filter, low, high, remove, &found)) {
        } else if (takeFrom(q.input, filter, low, high, remove, &found)) {
            // input is set only for removed messages, so peeking without removal leaves the
            // keyboard state alone.
            input = remove;
        } else if (q.quit) {
            // WM_QUIT is built here with no window and the exit code in wParam; the flag is
            // cleared only when the message is removed.
            found.msg = {nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {0, 0}};
            if (remove) q.quit = false;
        } else {
            return false;
        }
    }
    // Applied after the queue lock is released.
    if (input) platform::win32::applyRetrievedInput(found.msg.message, found.msg.wParam, found.msg.lParam, found.specificKey);
    if (msg) *msg = found.msg;
    return true;
}

// Ignores filters and the wake mask: anything queued counts.
bool queueHasMessages(Queue & q) {
    std::lock_guard<std::mutex> guard(q.lock);
    return !q.posted.empty() || !q.input.empty() || q.quit;
}

// Waits for something new in the calling thread's queue. A wait that runs
// out of time asks the thread to quit, since nobody else will; a thread with
// windows on the desktop waits for its person as long as it takes.
void waitForMessages(uint64_t seen) {
    // Each time desktop events wake the thread, generation and quit are checked again under the
    // queue lock.
    if (platform::win32::desktop::ownsWindows()) {
        Queue & q = myQueue();
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(q.lock);
                if (q.generation != seen || q.quit) return;
            }
            platform::win32::desktop::waitForEvents(INFINITE);
        }
    }
    // The limit is read under the shared lock and kept, so the wait itself holds only this queue's
    // lock.
    Queues & qs = queues();
    DWORD limit;
    {
        std::lock_guard<std::mutex> guard(qs.lock);
        limit = qs.waitLimit;
    }
    Queue & q = myQueue();
    std::unique_lock<std::mutex> guard(q.lock);
    // Compares against the generation seen before the caller's peek, so a message that arrived
    // after that peek ends the wait at once.
    auto arrived = [&] { return q.generation != seen || q.quit; };
    bool got = true;
    if (limit == INFINITE)
        q.arrived.wait(guard, arrived);
    else
        got = q.arrived.wait_for(guard, std::chrono::milliseconds(limit), arrived);
    // On timeout, quit is set with code 0 but no new generation; the next peek returns it. The
    // queue lock is released before the shared lock is taken, so the two are never held together.
    if (!got) {
        q.quit = true;
        q.quitCode = 0;
        guard.unlock();
        std::lock_guard<std::mutex> g(qs.lock);
        ++qs.timeouts;
    }
}

uint64_t generationOf(Queue & q) {
    std::lock_guard<std::mutex> guard(q.lock);
    return q.generation;
}

// The hook is copied under the lock and run after it is released. The hook may post messages, and
// posting takes that same lock through queueOf.
void runWaitHook() {
    std::function<void()> hook;
    {
        Queues & qs = queues();
        std::lock_guard<std::mutex> guard(qs.lock);
        hook = qs.waitHook;
    }
    if (hook) hook();
}

// Returns -1 for a null msg or a filter that is not a window, 0 for WM_QUIT, and 1 for any other
// message.
BOOL getMessage(LPMSG msg, HWND filter, UINT low, UINT high) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (filter && filter != kThreadMessagesOnly && !IsWindow(filter)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        // The generation is read before peek so that an arrival between the peek and the wait is
        // not missed.
        uint64_t seen = generationOf(myQueue());
        if (peek(msg, filter, low, high, PM_REMOVE)) return msg->message != WM_QUIT;
        runWaitHook();
        // The hook posted something, so the queue is read again without waiting.
        if (generationOf(myQueue()) != seen) continue;
        waitForMessages(seen);
    }
}

POINT pointerNow() {
    POINT p = {0, 0};
    GetCursorPos(&p);
    return p;
}

// Returns false for a window without a target, and when the window's thread has no queue; only the
// latter sets ERROR_INVALID_THREAD_ID.
bool postTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) {
        // A null window posts a thread message to the calling thread.
        MSG m = {nullptr, message, wParam, lParam, GetTickCount(), pointerNow()};
        return platform::win32::postToThread(GetCurrentThreadId(), m, false);
    }
    if (window == HWND_BROADCAST) {
        // A broadcast reaches each top-level window and reports success whatever each post
        // returns.
        for (HWND top : platform::win32::topLevelWindows()) postTo(top, message, wParam, lParam);
        return true;
    }
    platform::win32::WindowTarget t;
    if (!platform::win32::windowTarget(window, &t)) return false;
    if (t.threadId == 0) return true;  // nobody here pumps its messages
    MSG m = {window, message, wParam, lParam, GetTickCount(), pointerNow()};
    if (!platform::win32::postToThread(t.threadId, m, false)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    return true;
}

// The window procedure runs on the calling thread, whichever thread owns the window. Unknown
// windows and windows without a procedure give 0.
LRESULT sendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        for (HWND top : platform::win32::topLevelWindows()) sendTo(top, message, wParam, lParam);
        return 0;
    }
    platform::win32::WindowTarget t;
    if (!platform::win32::windowTarget(window, &t) || !t.proc) return 0;
    return t.proc(window, message, wParam, lParam);
}

LRESULT dispatch(MSG const * msg) {
    // Thread messages, which have no window, are not dispatched and give 0.
    if (!msg || !msg->hwnd) return 0;
    return sendTo(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

}  // namespace

namespace platform {
namespace win32 {

// The message is pushed and generation raised under the queue lock. The condition variable, the
// queue signal and the desktop loop are woken only after that lock is released.
bool postToThread(DWORD threadId, MSG const & msg, bool input, UINT specificKey) {
    std::shared_ptr<Queue> q = queueOf(threadId);
    if (!q) return false;
    {
        std::lock_guard<std::mutex> guard(q->lock);
        (input ? q->input : q->posted).push_back({msg, specificKey});
        ++q->generation;
    }
    q->arrived.notify_all();
    q->signal->changed();
    platform::win32::desktop::wake(threadId);
    return true;
}

void makeThreadQueue() { myQueue(); }

// The queue list is copied under the shared lock, and each queue is then locked on its own, so the
// shared lock and a queue lock are never held together here.
void dropQueuedMessages(HWND window) {
    std::vector<std::shared_ptr<Queue>> all;
    {
        Queues & qs = queues();
        std::lock_guard<std::mutex> guard(qs.lock);
        for (auto const & entry : qs.byThread) all.push_back(entry.second);
    }
    for (auto const & q : all) {
        std::lock_guard<std::mutex> guard(q->lock);
        for (auto * list : {&q->posted, &q->input})
            for (auto it = list->begin(); it != list->end();)
                it = it->msg.hwnd == window ? list->erase(it) : it + 1;
    }
}

}  // namespace win32
}  // namespace platform

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // false says the caller passes narrow text; sendWithTextOf converts it when the window
    // procedure has the other character size.
    return platform::win32::sendWithTextOf(false, window, message, wParam, lParam, sendTo);
}
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return platform::win32::sendWithTextOf(true, window, message, wParam, lParam, sendTo);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return postTo(window, message, wParam, lParam) ? TRUE : FALSE;
}
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return postTo(window, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m = {nullptr, message, wParam, lParam, GetTickCount(), pointerNow()};
    if (!platform::win32::postToThread(threadId, m, false)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // Posting converts no text, so the wide call shares the narrow one.
    return PostThreadMessageA(threadId, message, wParam, lParam);
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT low, UINT high, UINT flags) {
    return peek(msg, window, low, high, flags) ? TRUE : FALSE;
}
BOOL PeekMessageW(LPMSG msg, HWND window, UINT low, UINT high, UINT flags) {
    return peek(msg, window, low, high, flags) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT low, UINT high) { return getMessage(msg, window, low, high); }
BOOL GetMessageW(LPMSG msg, HWND window, UINT low, UINT high) { return getMessage(msg, window, low, high); }

// Returns at once when anything is queued, even a message that a filtered peek left behind.
BOOL WaitMessage() {
    Queue & q = myQueue();
    uint64_t seen = generationOf(q);
    if (queueHasMessages(q)) return TRUE;
    runWaitHook();
    if (generationOf(q) != seen || queueHasMessages(q)) return TRUE;
    waitForMessages(seen);
    return TRUE;
}

// Sets a flag rather than queuing a message, so WM_QUIT comes after all queued messages. A second
// call replaces the exit code.
void PostQuitMessage(int exitCode) {
    Queue & q = myQueue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.quit = true;
        q.quitCode = exitCode;
        ++q.generation;
    }
    q.arrived.notify_all();
    q.signal->changed();
}

DWORD MsgWaitForMultipleObjects(DWORD count, HANDLE const * handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    // One slot of MAXIMUM_WAIT_OBJECTS is kept for the queue's signal, which is appended after the
    // count handles.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<platform::win32::Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<platform::win32::Waitable> object = platform::win32::objectAs<platform::win32::Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    Queue & q = myQueue();
    // The wake mask decides which queued messages signal the queue during this wait.
    q.signal->setMask(wakeMask);
    objects.push_back(q.signal);
    if (!platform::win32::desktop::ownsWindows())
        return platform::win32::waitForObjects(objects, waitAll != FALSE, milliseconds);
    // The desktop's events become queued messages only while the thread pumps
    // them, so it waits in short slices.
    DWORD const slice = 10;
    DWORD const start = GetTickCount();
    for (;;) {
        platform::win32::desktop::pump();
        DWORD const spent = GetTickCount() - start;
        DWORD const left = milliseconds == INFINITE ? INFINITE : (spent >= milliseconds ? 0 : milliseconds - spent);
        // Example: a 25 ms wait runs slices of 10, 10 and 5 ms, then a final wait of 0 whose
        // result is returned. INFINITE waits in 10 ms slices until something is signalled.
        DWORD const result = platform::win32::waitForObjects(objects, waitAll != FALSE, std::min(left, slice));
        if (result != WAIT_TIMEOUT || left == 0) return result;
    }
}

BOOL TranslateMessage(MSG const * msg) {
    if (!msg) return FALSE;
    bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool up = msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    if (!down && !up) return FALSE;
    // A key up gives TRUE without posting anything.
    if (!down) return TRUE;
    BYTE state[256];
    GetKeyboardState(state);
    wchar_t buffer[16];
    // Bits 16 to 23 of lParam hold the scan code.
    UINT scan = static_cast<UINT>((msg->lParam >> 16) & 0xFF);
    int count = ToUnicodeEx(static_cast<UINT>(msg->wParam), scan, state, buffer, 16, 0, GetKeyboardLayout(0));
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Each produced character is posted with the key's lParam. Posted messages come out before
    // input, so the characters are read before any input still queued. A key down that produces no
    // character still returns TRUE.
    for (int i = 0; i < count; ++i)
        postTo(msg->hwnd, charMessage, static_cast<WPARAM>(static_cast<uint32_t>(buffer[i])), msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(MSG const * msg) { return dispatch(msg); }
LRESULT DispatchMessageW(MSG const * msg) { return dispatch(msg); }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // false tells defaultWindowProc that the caller uses narrow text.
    return platform::win32::defaultWindowProc(window, message, wParam, lParam, false);
}
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return platform::win32::defaultWindowProc(window, message, wParam, lParam, true);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null procedure gives 0.
    return proc ? proc(window, message, wParam, lParam) : 0;
}
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// ---- Test control ----------------------------------------------------------

namespace {

// Left and right modifier keys map to their generic key; other keys are returned unchanged.
UINT genericKey(UINT vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// A generic modifier is taken as its left key, so injecting VK_SHIFT also presses VK_LSHIFT.
UINT specificKeyOf(UINT vk) {
    switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return vk;
    }
}

}  // namespace

namespace platform {
namespace win32 {

void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT specificKey) {
    platform::win32::WindowTarget t;
    // Messages for windows that are unknown or have no thread are dropped silently.
    if (!platform::win32::windowTarget(window, &t) || t.threadId == 0) return;
    MSG m = {window, message, wParam, lParam, GetTickCount(), pointerNow()};
    platform::win32::postToThread(t.threadId, m, true, specificKey);
}

void deliverKey(HWND window, UINT virtualKey, bool down, UINT repeats, UINT scanCode) {
    using platform::win32::asyncKeyDown;
    UINT generic = genericKey(virtualKey);
    UINT specific = specificKeyOf(virtualKey);
    bool extended = false;
    // Without a given scan code, the layout's scan code and extended flag are used.
    UINT scan = platform::win32::scanCodeOf(virtualKey, &extended);
    if (scanCode) {
        // A given scan code sets the extended flag when its high byte is 0xE0. Example: 0xE04B
        // gives scan 0x4B, extended.
        extended = (scanCode & 0xE000) == 0xE000;
        scan = scanCode & 0xFF;
    }
    bool alt = asyncKeyDown(VK_MENU) || generic == VK_MENU;
    bool ctrl = asyncKeyDown(VK_CONTROL) || generic == VK_CONTROL;
    // A system key is Alt without Ctrl, or F10.
    bool system = (alt && !ctrl) || generic == VK_F10;
    // Read before the state is set below, so the first down of a key that is not yet down has bit
    // 30 clear.
    bool wasDown = asyncKeyDown(static_cast<int>(generic));
    // Puts repeat count 1 in bits 0 to 15, the scan code in bits 16 to 23, the extended flag in
    // bit 24 and the Alt context in bit 29.
    LPARAM base = static_cast<LPARAM>(1 | (scan << 16) | (extended ? 1u << 24 : 0u) | (alt && !ctrl ? 1u << 29 : 0u));
    if (down) {
        platform::win32::setAsyncKey(static_cast<int>(generic), true);
        if (specific != generic) platform::win32::setAsyncKey(static_cast<int>(specific), true);
        UINT message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
        postInput(window, message, generic, base | (wasDown ? (1 << 30) : 0), specific);
        // Each repeat is marked with bit 30 as previously down.
        for (UINT i = 0; i < repeats; ++i) postInput(window, message, generic, base | (1 << 30), specific);
    } else {
        platform::win32::setAsyncKey(static_cast<int>(generic), false);
        if (specific != generic) platform::win32::setAsyncKey(static_cast<int>(specific), false);
        // Key ups set bit 30 and the transition bit 31.
        LPARAM lParam = base | (1 << 30) | static_cast<LPARAM>(1u << 31);
        postInput(window, system ? WM_SYSKEYUP : WM_KEYUP, generic, static_cast<LPARAM>(static_cast<DWORD>(lParam)),
                  specific);
    }
}

}  // namespace win32
}  // namespace platform

namespace {

using platform::win32::postInput;

// Builds the MK_ flags of mouse messages from the async key state.
WPARAM mouseKeys() {
    using platform::win32::asyncKeyDown;
    WPARAM keys = 0;
    if (asyncKeyDown(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (asyncKeyDown(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (asyncKeyDown(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (asyncKeyDown(VK_SHIFT)) keys |= MK_SHIFT;
    if (asyncKeyDown(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

LPARAM pointParam(LONG x, LONG y) {
    // Each coordinate is cut to a signed 16-bit word, so -5 becomes 0xFFFB in its half.
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Moves the pointer to a client point of the window and gives the window
// that gets the mouse message, with the point in its client coordinates.
HWND pointAt(HWND window, int x, int y, POINT * client) {
    POINT screen = {x, y};
    // Returns null when ClientToScreen rejects the window.
    if (!ClientToScreen(window, &screen)) return nullptr;
    platform::win32::setPointerPosition(screen);
    HWND capture = GetCapture();
    // A window holding the capture gets the message even when the point lies in another window.
    HWND target = capture ? capture : window;
    *client = screen;
    ScreenToClient(target, client);
    return target;
}

}  // namespace

namespace platform {
namespace win32 {

void deliverMouseMove(HWND window, int x, int y) {
    POINT client;
    HWND target = pointAt(window, x, y, &client);
    if (target) postInput(target, WM_MOUSEMOVE, mouseKeys(), pointParam(client.x, client.y), 0);
}

void deliverMouseButton(HWND window, int button, bool down, int x, int y) {
    POINT client;
    HWND target = pointAt(window, x, y, &client);
    if (!target) return;
    // Any button other than 0 and 1 is the middle one.
    int key = button == 0 ? VK_LBUTTON : button == 1 ? VK_RBUTTON : VK_MBUTTON;
    // Set before mouseKeys runs, so a button's own MK_ bit is set on its down message and clear on
    // its up message.
    platform::win32::setAsyncKey(key, down);
    UINT message;
    switch (button) {
    case 0: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case 1: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    default: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    }
    postInput(target, message, mouseKeys(), pointParam(client.x, client.y), 0);
}

void deliverMouseWheel(HWND window, int delta, int x, int y) {
    POINT screen = {x, y};
    if (!ClientToScreen(window, &screen)) return;
    platform::win32::setPointerPosition(screen);
    WPARAM wParam = MAKEWPARAM(static_cast<WORD>(mouseKeys()), static_cast<WORD>(static_cast<SHORT>(delta)));
    // The wheel message carries screen coordinates and goes to the given window regardless of
    // capture; the delta is in the high word of wParam.
    postInput(window, WM_MOUSEWHEEL, wParam, pointParam(screen.x, screen.y), 0);
}

}  // namespace win32

namespace testing {

using platform::win32::deliverKey;

void setMessageWaitHook(std::function<void()> hook) {
    Queues & qs = queues();
    std::lock_guard<std::mutex> guard(qs.lock);
    qs.waitHook = std::move(hook);
}

// INFINITE removes the limit; any other value applies to each later wait.
void setMessageWaitLimit(DWORD milliseconds) {
    Queues & qs = queues();
    std::lock_guard<std::mutex> guard(qs.lock);
    qs.waitLimit = milliseconds;
}

// Counts waits that ran out of time; nothing resets the count.
unsigned messageWaitTimeouts() {
    Queues & qs = queues();
    std::lock_guard<std::mutex> guard(qs.lock);
    return qs.timeouts;
}

// Only the calling thread's queue is emptied; other threads' queues and the generation are left as
// they are.
void resetWindows() {
    platform::win32::destroyAllWindows();
    Queue & q = myQueue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.posted.clear();
    q.input.clear();
    q.quit = false;
}

// Goes to the input list, like injected keys, not to the posted list.
void injectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::win32::postInput(window, message, wParam, lParam, 0);
}

void injectKeyDown(HWND window, UINT virtualKey, UINT repeats, UINT scanCode) {
    deliverKey(window, virtualKey, true, repeats, scanCode);
}

void injectKeyUp(HWND window, UINT virtualKey, UINT scanCode) { deliverKey(window, virtualKey, false, 0, scanCode); }

// A single down without repeats, followed by its up.
void injectKeyPress(HWND window, UINT virtualKey) {
    deliverKey(window, virtualKey, true, 0, 0);
    deliverKey(window, virtualKey, false, 0, 0);
}

void injectMouseMove(HWND window, int x, int y) { platform::win32::deliverMouseMove(window, x, y); }

void injectMouseButton(HWND window, MouseButton button, bool down, int x, int y) {
    // Any value other than Left and Right is the middle button.
    int const index = button == MouseButton::Left ? 0 : button == MouseButton::Right ? 1 : 2;
    platform::win32::deliverMouseButton(window, index, down, x, y);
}

void injectMouseWheel(HWND window, int delta, int x, int y) {
    platform::win32::deliverMouseWheel(window, delta, x, y);
}

void injectInputLanguageChange(HWND window, HKL layout, WPARAM wParam) {
    // Posted as an ordinary message, so it is read ahead of queued input.
    PostMessageA(window, WM_INPUTLANGCHANGEREQUEST, wParam, reinterpret_cast<LPARAM>(layout));
}

}  // namespace testing
}  // namespace platform
