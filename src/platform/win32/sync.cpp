#include "windows.h"
#include "win32/crash_report.h"
#include "win32/waitable.h"
#include "platform/testing/sync.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <list>
#include <map>
#include <string>
#include <system_error>
#include <thread>

namespace platform {
namespace win32 {

namespace {

struct Waiter {
    DWORD threadId;
    std::vector<std::shared_ptr<Waitable>> const * objects;
    bool waitAll;
    bool done = false;
    DWORD result = WAIT_TIMEOUT;
    std::condition_variable wake;
};

class Mutex;

struct WaitState {
    std::mutex lock;
    std::list<Waiter *> waiters;  // in order of arrival, which is the order they are served
    // The mutexes each thread owns, so that they can be abandoned when it ends.
    std::map<DWORD, std::vector<std::weak_ptr<Mutex>>> owned;
};

WaitState & waitState() {
    static WaitState * instance = new WaitState;  // outlives static destructors and late threads
    return *instance;
}

// Lock held. Hands the waiter its objects when its wait is satisfied now.
bool trySatisfy(Waiter & w) {
    auto const & objects = *w.objects;
    if (w.waitAll) {
        for (auto const & o : objects) {
            if (!o->isSignalledFor(w.threadId)) return false;
        }
        size_t abandonedAt = objects.size();
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->acquireFor(w.threadId) && abandonedAt == objects.size()) abandonedAt = i;
        }
        w.result = abandonedAt == objects.size() ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + static_cast<DWORD>(abandonedAt);
    } else {
        size_t i = 0;
        while (i < objects.size() && !objects[i]->isSignalledFor(w.threadId)) ++i;
        if (i == objects.size()) return false;
        bool abandoned = objects[i]->acquireFor(w.threadId);
        w.result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
    }
    w.done = true;
    w.wake.notify_one();
    return true;
}

void wakeWaitersOf(Waitable const * changed) {
    for (Waiter * w : waitState().waiters) {
        if (w->done) continue;
        if (changed) {
            auto const & objects = *w->objects;
            bool involved = std::any_of(objects.begin(), objects.end(),
                                        [changed](std::shared_ptr<Waitable> const & o) { return o.get() == changed; });
            if (!involved) continue;
        }
        trySatisfy(*w);
    }
}

void abandonMutexesOf(DWORD threadId);

// Thread ids are the system's; the record's end marks the thread's end.
struct ThreadRecord {
    DWORD id = static_cast<DWORD>(gettid());
    ~ThreadRecord() { abandonMutexesOf(id); }
};

ThreadRecord & threadRecord() {
    thread_local ThreadRecord record;
    return record;
}

DWORD currentThreadId() { return threadRecord().id; }

class Mutex : public Waitable, public std::enable_shared_from_this<Mutex> {
public:
    bool isSignalledFor(DWORD threadId) const override { return owner_ == 0 || owner_ == threadId; }

    bool acquireFor(DWORD threadId) override {
        if (owner_ == 0) {
            owner_ = threadId;
            waitState().owned[threadId].push_back(weak_from_this());
        }
        ++count_;
        bool abandoned = abandoned_;
        abandoned_ = false;
        return abandoned;
    }

    bool release(DWORD threadId) {
        if (owner_ != threadId || count_ == 0) return false;
        if (--count_ == 0) {
            forgetOwner();
            wakeWaiters();
        }
        return true;
    }

    // The owner ended while holding the mutex.
    void abandon() {
        owner_ = 0;
        count_ = 0;
        abandoned_ = true;
        wakeWaiters();
    }

    DWORD owner() const { return owner_; }
    void changeOwner(DWORD threadId) { owner_ = threadId; }

private:
    void forgetOwner() {
        auto & state = waitState();
        auto found = state.owned.find(owner_);
        if (found != state.owned.end()) {
            auto & list = found->second;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [this](std::weak_ptr<Mutex> const & m) {
                                          auto held = m.lock();
                                          return !held || held.get() == this;
                                      }),
                       list.end());
            if (list.empty()) state.owned.erase(found);
        }
        owner_ = 0;
    }

    DWORD owner_ = 0;
    unsigned count_ = 0;
    bool abandoned_ = false;
};

void abandonMutexesOf(DWORD threadId) {
    WaitState & state = waitState();
    std::vector<std::shared_ptr<Mutex>> held;  // released after the lock
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.owned.find(threadId);
    if (found == state.owned.end()) return;
    std::vector<std::weak_ptr<Mutex>> list;
    list.swap(found->second);
    state.owned.erase(found);
    for (auto & weak : list) {
        if (auto m = weak.lock()) {
            if (m->owner() == threadId) m->abandon();
            held.push_back(std::move(m));
        }
    }
}

class Event : public Waitable {
public:
    Event(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}

    bool isSignalledFor(DWORD) const override { return signalled_; }
    bool acquireFor(DWORD) override {
        if (!manualReset_) signalled_ = false;
        return false;
    }

    void set() {
        signalled_ = true;
        wakeWaiters();
    }
    void reset() { signalled_ = false; }
    void pulse() {
        signalled_ = true;
        wakeWaiters();
        signalled_ = false;
    }

private:
    bool manualReset_;
    bool signalled_;
};

class ThreadObject : public Waitable {
public:
    bool isSignalledFor(DWORD) const override { return finished_; }

    void finish(DWORD exitCode) {
        exitCode_ = exitCode;
        finished_ = true;
        wakeWaiters();
    }
    DWORD exitCode() const { return finished_ ? exitCode_ : static_cast<DWORD>(STILL_ACTIVE); }

    int priority = THREAD_PRIORITY_NORMAL;

private:
    bool finished_ = false;
    DWORD exitCode_ = 0;
};

// The object of a thread started by CreateThread, for its pseudo-handle.
thread_local std::shared_ptr<ThreadObject> currentThreadObject;
// The priority of a thread the layer did not start.
thread_local int otherThreadPriority = THREAD_PRIORITY_NORMAL;

// Named events and mutexes share one namespace per process.
struct Names {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<Waitable>> objects;
};

Names & names() {
    static Names * instance = new Names;
    return *instance;
}

// A forked child (a test's death test) has only the forking thread: it keeps
// its holds under its new id, and the other threads' holds are abandoned.
void lockBeforeFork() {
    names().lock.lock();
    waitState().lock.lock();
}
void unlockAfterFork() {
    waitState().lock.unlock();
    names().lock.unlock();
}
void resetAfterFork() {
    WaitState & state = waitState();
    ThreadRecord & self = threadRecord();
    DWORD oldId = self.id;
    self.id = static_cast<DWORD>(gettid());
    state.waiters.clear();
    std::map<DWORD, std::vector<std::weak_ptr<Mutex>>> owned;
    owned.swap(state.owned);
    for (auto & entry : owned) {
        for (auto & weak : entry.second) {
            std::shared_ptr<Mutex> m = weak.lock();
            if (!m || m->owner() != entry.first) continue;
            if (entry.first == oldId) {
                m->changeOwner(self.id);
                state.owned[self.id].push_back(weak);
            } else {
                m->abandon();
            }
        }
    }
    state.lock.unlock();
    names().lock.unlock();
}

[[maybe_unused]] int const forkHandlers = pthread_atfork(lockBeforeFork, unlockAfterFork, resetAfterFork);

// Opens a named object of type T when the name exists. Sets found when the
// name is taken, by whatever kind of object.
template <class T>
std::shared_ptr<T> findNamed(std::string const & name, bool & found) {
    found = false;
    auto it = names().objects.find(name);
    if (it == names().objects.end()) return nullptr;
    std::shared_ptr<Waitable> existing = it->second.lock();
    if (!existing) return nullptr;
    found = true;
    return std::dynamic_pointer_cast<T>(existing);
}

// CreateEvent and CreateMutex: open an existing name or make a new object.
template <class T, class Make>
HANDLE createNamed(LPCSTR name, Make make) {
    if (!name || !*name) {
        HANDLE handle = openHandle(make());
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    Names & n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    bool found = false;
    std::shared_ptr<T> existing = findNamed<T>(name, found);
    if (existing) {
        HANDLE handle = openHandle(existing);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    if (found) {  // the name belongs to another kind of object
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::shared_ptr<T> object = make();
    n.objects[name] = object;
    HANDLE handle = openHandle(object);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

}  // namespace

std::mutex & waitLock() { return waitState().lock; }

void Waitable::wakeWaiters() { wakeWaitersOf(this); }

void wakeAllWaiters() { wakeWaitersOf(nullptr); }

DWORD waitForObjects(std::vector<std::shared_ptr<Waitable>> const & objects, bool waitAll, DWORD milliseconds) {
    Waiter w;
    w.threadId = currentThreadId();
    w.objects = &objects;
    w.waitAll = waitAll;
    WaitState & state = waitState();
    std::unique_lock<std::mutex> lock(state.lock);
    if (trySatisfy(w)) return w.result;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    auto entry = state.waiters.insert(state.waiters.end(), &w);
    if (milliseconds == INFINITE) {
        w.wake.wait(lock, [&w] { return w.done; });
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        w.wake.wait_until(lock, deadline, [&w] { return w.done; });
    }
    state.waiters.erase(entry);
    return w.done ? w.result : WAIT_TIMEOUT;
}

}  // namespace win32
}  // namespace platform

using namespace platform::win32;

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->lock = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete static_cast<std::recursive_mutex *>(section->lock);
    section->lock = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex *>(section->lock)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex *>(section->lock)->unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return static_cast<std::recursive_mutex *>(section->lock)->try_lock() ? TRUE : FALSE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return createNamed<Event>(name, [&] { return std::make_shared<Event>(manualReset != FALSE, initialState != FALSE); });
}

namespace {
template <class F>
BOOL withEvent(HANDLE handle, F change) {
    std::shared_ptr<Event> event = objectAs<Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(waitLock());
    change(*event);
    return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE event) {
    return withEvent(event, [](Event & e) { e.set(); });
}

BOOL ResetEvent(HANDLE event) {
    return withEvent(event, [](Event & e) { e.reset(); });
}

BOOL PulseEvent(HANDLE event) {
    return withEvent(event, [](Event & e) { e.pulse(); });
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    DWORD self = currentThreadId();
    // The initial owner applies only to a mutex this call creates.
    return createNamed<Mutex>(name, [&] {
        auto mutex = std::make_shared<Mutex>();
        if (initialOwner) {
            std::lock_guard<std::mutex> guard(waitLock());
            mutex->acquireFor(self);
        }
        return mutex;
    });
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Names & n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    bool found = false;
    std::shared_ptr<Mutex> mutex = findNamed<Mutex>(name, found);
    if (!mutex) {
        SetLastError(found ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return openHandle(mutex);
}

BOOL ReleaseMutex(HANDLE handle) {
    std::shared_ptr<Mutex> mutex = objectAs<Mutex>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD self = currentThreadId();
    std::lock_guard<std::mutex> guard(waitLock());
    if (!mutex->release(self)) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, HANDLE const * handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<Waitable> object = objectAs<Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Taking one object twice in a single wait-all is refused, as the system does.
        if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    return waitForObjects(objects, waitAll != FALSE, milliseconds);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    // Shared, so the worker may still be inside set_value when the creator returns.
    auto started = std::make_shared<std::promise<DWORD>>();
    std::future<DWORD> startedId = started->get_future();
    try {
        std::thread worker([object, start, parameter, started] {
            DWORD id = currentThreadId();
            currentThreadObject = object;
            prepareThreadForCrashes();
            started->set_value(id);
            DWORD code = start(parameter);
            // Mutexes still held are abandoned before the thread counts as ended.
            abandonMutexesOf(id);
            {
                std::lock_guard<std::mutex> guard(waitLock());
                object->finish(code);
            }
            currentThreadObject.reset();
        });
        worker.detach();
    } catch (std::system_error const &) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD id = startedId.get();
    if (threadId) *threadId = id;
    return openHandle(object);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (thread == GetCurrentThread()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    std::shared_ptr<ThreadObject> object = objectAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(waitLock());
    *exitCode = object->exitCode();
    return TRUE;
}

// The system's id, asked of the system: safe in a signal handler, where the
// thread's record may not exist yet.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

namespace {
int * priorityOf(HANDLE thread, std::shared_ptr<ThreadObject> & keep) {
    if (thread == GetCurrentThread()) {
        if (currentThreadObject) return &currentThreadObject->priority;
        return &otherThreadPriority;
    }
    keep = objectAs<ThreadObject>(thread);
    if (!keep) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &keep->priority;
}
}  // namespace

BOOL SetThreadPriority(HANDLE thread, int priority) {
    bool known = priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
                 (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
    if (!known) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<ThreadObject> keep;
    std::lock_guard<std::mutex> guard(waitLock());
    int * slot = priorityOf(thread, keep);
    if (!slot) return FALSE;
    *slot = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    std::shared_ptr<ThreadObject> keep;
    std::lock_guard<std::mutex> guard(waitLock());
    int * slot = priorityOf(thread, keep);
    return slot ? *slot : THREAD_PRIORITY_ERROR_RETURN;
}

size_t platform::testing::waitingThreads(void * handle) {
    std::shared_ptr<Waitable> object = objectAs<Waitable>(handle);
    if (!object) return 0;
    std::lock_guard<std::mutex> guard(waitLock());
    size_t count = 0;
    for (Waiter const * w : waitState().waiters) {
        if (w->done) continue;
        for (auto const & o : *w->objects) {
            if (o == object) {
                ++count;
                break;
            }
        }
    }
    return count;
}
