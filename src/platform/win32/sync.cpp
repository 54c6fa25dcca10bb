#include "windows.h"
#include "win32/crash_report.h"
#include "win32/named_objects.h"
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
    // Named mutexes live on while one of the process's threads owns them,
    // handles or not: another process may have the name open, and the
    // thread may open it again to release it.
    std::map<Mutex const *, std::shared_ptr<Mutex>> kept;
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
            if (!o->isSignalledFor(w.threadId)) {
                for (auto const & reserved : objects) reserved->cancelReservation();
                return false;
            }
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

// A mutex. A named one is shared with the user's other processes through its
// file: the process holds the file's owner lock while one of its threads owns
// the mutex, and between its threads the mutex passes as an unnamed one does.
class Mutex : public Waitable, public std::enable_shared_from_this<Mutex> {
public:
    Mutex() = default;
    // processHolds: the owner lock was taken when the file was opened.
    Mutex(std::shared_ptr<NamedMutexFile> file, bool processHolds)
        : file_(std::move(file)), processHolds_(processHolds) {}

    bool isSignalledFor(DWORD threadId) const override {
        if (lost()) return false;
        if (owner_ == threadId) return true;
        return owner_ == 0 && reserveProcessHold();
    }

    bool acquireFor(DWORD threadId) override {
        bool abandoned = abandoned_;
        abandoned_ = false;
        if (owner_ == 0) {
            owner_ = threadId;
            WaitState & state = waitState();
            state.owned[threadId].push_back(weak_from_this());
            if (shared() && processHolds_) {
                state.kept[this] = shared_from_this();
                if (!heldMarked_) {
                    file_->markHeld();
                    heldMarked_ = true;
                    abandoned = abandoned || fileAbandoned_;
                    fileAbandoned_ = false;
                }
            }
        }
        ++count_;
        return abandoned;
    }

    void cancelReservation() override {
        if (owner_ == 0) letProcessHoldGo();
    }

    bool changesInOtherProcesses() const override { return shared(); }

    // The caller keeps a reference: the mutex may be let go here.
    bool release(DWORD threadId) {
        if (owner_ != threadId || count_ == 0) return false;
        if (--count_ == 0) {
            std::shared_ptr<Mutex> kept = forgetOwner();
            wakeWaiters();  // a thread of this process takes it over as it is
            if (owner_ == 0) letProcessHoldGo();
        }
        return true;
    }

    // The owner ended while holding the mutex. The caller keeps a reference.
    void abandon() {
        std::shared_ptr<Mutex> kept = keptNoLonger();
        owner_ = 0;
        count_ = 0;
        abandoned_ = true;
        wakeWaiters();
        if (owner_ == 0) letProcessHoldGo();
    }

    DWORD owner() const { return owner_; }
    void changeOwner(DWORD threadId) { owner_ = threadId; }

    bool named() const { return file_ != nullptr; }
    // Named, but its file is lost to the process (a forked child could not
    // hold it): waits on it fail with the error that lostError gives.
    bool lost() const { return file_ && !file_->live(); }
    DWORD lostError() const { return file_->lostError(); }

    // In a forked child: the parent's threads own a named mutex, not the
    // child's, and the parent holds its file. The child's copy starts as a
    // fresh open. Returns the reference kept while it was owned.
    std::shared_ptr<Mutex> leaveToParent() {
        std::shared_ptr<Mutex> kept = keptNoLonger();
        owner_ = 0;
        count_ = 0;
        abandoned_ = false;
        processHolds_ = false;
        fileAbandoned_ = false;
        heldMarked_ = false;
        return kept;
    }

private:
    bool shared() const { return file_ && file_->live(); }

    // Free within the process: takes the process's hold on it, when no other
    // process has it.
    bool reserveProcessHold() const {
        if (!file_ || processHolds_) return true;
        if (!shared()) return false;
        bool abandoned = false;
        if (!file_->tryTakeOwner(abandoned)) return false;
        processHolds_ = true;
        fileAbandoned_ = abandoned;
        return true;
    }

    // No thread of the process owns the mutex any more.
    void letProcessHoldGo() {
        if (!processHolds_) return;
        if (shared()) {
            if (heldMarked_) {
                // An abandonment that no thread here took goes to the next
                // owner, in whichever process.
                file_->releaseOwner(abandoned_ ? NamedMutexFile::State::Abandoned : NamedMutexFile::State::Free);
                abandoned_ = false;
            } else {
                file_->returnOwner();
            }
        }
        processHolds_ = false;
        heldMarked_ = false;
        fileAbandoned_ = false;
    }

    std::shared_ptr<Mutex> keptNoLonger() {
        auto & kept = waitState().kept;
        auto found = kept.find(this);
        if (found == kept.end()) return nullptr;
        std::shared_ptr<Mutex> self = std::move(found->second);
        kept.erase(found);
        return self;
    }

    std::shared_ptr<Mutex> forgetOwner() {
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
        return keptNoLonger();
    }

    DWORD owner_ = 0;
    unsigned count_ = 0;
    bool abandoned_ = false;
    std::shared_ptr<NamedMutexFile> file_;
    // The process's hold on a named mutex's file, and what the file said
    // when it was taken. isSignalledFor reserves the hold, hence mutable.
    mutable bool processHolds_ = false;
    mutable bool fileAbandoned_ = false;
    bool heldMarked_ = false;  // the file says a thread here holds it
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

// Named events and mutexes share one namespace per process, by their keys;
// named mutexes reach other processes through their files.
struct Names {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<Waitable>> objects;
};

Names & names() {
    static Names * instance = new Names;
    return *instance;
}

// A forked child has only the forking thread: it keeps its holds of unnamed
// mutexes under its new id, and the other threads' holds are abandoned. Named
// mutexes are the parent's to hold: the child's copies work as if it had
// opened them itself, and one it cannot hold fails its waits.
void lockBeforeFork() {
    names().lock.lock();
    waitState().lock.lock();
    lockNamedFilesBeforeFork();
}
void unlockAfterFork() {
    unlockNamedFilesAfterFork();
    waitState().lock.unlock();
    names().lock.unlock();
}
void resetAfterFork() {
    std::vector<std::shared_ptr<Waitable>> seen;  // let go after the locks
    reattachNamedFilesAfterFork();
    Names & n = names();
    for (auto it = n.objects.begin(); it != n.objects.end();) {
        std::shared_ptr<Waitable> object = it->second.lock();
        auto mutex = std::dynamic_pointer_cast<Mutex>(object);
        seen.push_back(std::move(object));
        if (mutex && mutex->named()) {
            seen.push_back(mutex->leaveToParent());
            // A fresh open in the child tries the name again.
            if (mutex->lost()) {
                it = n.objects.erase(it);
                continue;
            }
        }
        ++it;
    }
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
    unlockNamedFilesAfterFork();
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

// CreateEvent and CreateMutex: open a name this process has, or make the
// object. make(name, elsewhere) gives the new object (name null for an
// unnamed one), or null with the last error set; it sets elsewhere when
// another process has the name.
template <class T, class Make>
HANDLE createNamed(LPCSTR name, Make make) {
    bool elsewhere = false;
    if (!name || !*name) {
        std::shared_ptr<T> object = make(nullptr, elsewhere);
        HANDLE handle = openHandle(object);
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    ObjectName parsed;
    if (!parseObjectName(name, parsed)) return nullptr;
    Names & n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    bool found = false;
    std::shared_ptr<T> existing = findNamed<T>(parsed.key(), found);
    if (existing) {
        HANDLE handle = openHandle(existing);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    if (found) {  // the name belongs to another kind of object
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::shared_ptr<T> object = make(&parsed, elsewhere);
    if (!object) return nullptr;
    n.objects[parsed.key()] = object;
    HANDLE handle = openHandle(object);
    SetLastError(elsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace

std::mutex & waitLock() { return waitState().lock; }

void Waitable::wakeWaiters() { wakeWaitersOf(this); }

void wakeAllWaiters() { wakeWaitersOf(nullptr); }

DWORD waitForObjects(std::vector<std::shared_ptr<Waitable>> const & objects, bool waitAll, DWORD milliseconds) {
    for (auto const & o : objects) {
        auto const * mutex = dynamic_cast<Mutex const *>(o.get());
        if (mutex && mutex->lost()) {
            SetLastError(mutex->lostError());
            return WAIT_FAILED;
        }
    }
    Waiter w;
    w.threadId = currentThreadId();
    w.objects = &objects;
    w.waitAll = waitAll;
    WaitState & state = waitState();
    std::unique_lock<std::mutex> lock(state.lock);
    if (trySatisfy(w)) return w.result;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    auto entry = state.waiters.insert(state.waiters.end(), &w);
    auto const done = [&w] { return w.done; };
    bool const timed = milliseconds != INFINITE;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timed ? milliseconds : 0);
    bool const polled = std::any_of(objects.begin(), objects.end(),
                                    [](std::shared_ptr<Waitable> const & o) { return o->changesInOtherProcesses(); });
    if (!polled) {
        if (timed)
            w.wake.wait_until(lock, deadline, done);
        else
            w.wake.wait(lock, done);
    } else {
        // Nothing here tells of a release in another process: look again,
        // soon at first, then every few hundredths of a second.
        auto pause = std::chrono::milliseconds(1);
        while (!w.done) {
            auto until = std::chrono::steady_clock::now() + pause;
            if (timed && until > deadline) until = deadline;
            w.wake.wait_until(lock, until, done);
            if (w.done || trySatisfy(w)) break;
            if (timed && std::chrono::steady_clock::now() >= deadline) break;
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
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
    return createNamed<Event>(name, [&](ObjectName const *, bool &) {
        return std::make_shared<Event>(manualReset != FALSE, initialState != FALSE);
    });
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
    return createNamed<Mutex>(name, [&](ObjectName const * parsed, bool & elsewhere) -> std::shared_ptr<Mutex> {
        // The initial owner applies only to a mutex this call creates: for a
        // named one, one that no other process has open either.
        bool owned = initialOwner != FALSE;
        std::shared_ptr<Mutex> mutex;
        if (!parsed) {
            mutex = std::make_shared<Mutex>();
        } else {
            NamedMutexFile::Opened opened;
            if (!NamedMutexFile::open(*parsed, true, owned, opened)) return nullptr;
            elsewhere = opened.othersHaveIt;
            owned = opened.ownerTaken;
            mutex = std::make_shared<Mutex>(std::move(opened.file), owned);
        }
        if (owned) {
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
    if (!*name) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    ObjectName parsed;
    if (!parseObjectName(name, parsed)) return nullptr;
    Names & n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    bool found = false;
    std::shared_ptr<Mutex> mutex = findNamed<Mutex>(parsed.key(), found);
    if (found) {
        if (mutex) return openHandle(mutex);
        SetLastError(ERROR_INVALID_HANDLE);  // the name belongs to another kind of object
        return nullptr;
    }
    // Another process's, or no one's.
    NamedMutexFile::Opened opened;
    if (!NamedMutexFile::open(parsed, false, false, opened)) return nullptr;
    mutex = std::make_shared<Mutex>(std::move(opened.file), false);
    n.objects[parsed.key()] = mutex;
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
