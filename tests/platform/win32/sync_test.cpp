/*
 * Checks that the Win32 thread and synchronization calls, as provided on this POSIX system, behave
 * as they do on Windows: thread exit codes and priorities, critical sections, auto- and
 * manual-reset events, single and multiple waits, mutex ownership, recursion and abandonment, and
 * named objects. Most tests start workers through startThread or std::thread, use awaitWaiters so
 * they know those workers are blocked before any signal, and then check return codes and
 * GetLastError. The cross-process tests either run this program again as a Peer that obeys text
 * commands in MutexPeer, or fork children that report through SharedReport's shared memory. Some
 * tests also inspect the per-user directory where named mutexes keep one file each. Names carry
 * the process id, so concurrent runs of the program never share an object.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include "platform/testing.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Long enough never to expire on a loaded machine; a wait that should
// succeed and hits it fails the test instead of hanging it.
constexpr DWORD kPatience = 10000;

// Blocks until n threads wait on the object, so a test signals only once
// they are all waiting.
void awaitWaiters(HANDLE object, size_t n) {
    // The deadline is fixed once, before the loop, and the object is polled every millisecond. A
    // failing ASSERT_LT returns only from this helper, not from the test, so the caller goes on
    // and fails later on its own waits.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
    while (platform::testing::waitingThreads(object) < n) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "threads never started waiting";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A worker that waits on one object and records the result.
struct WaitJob {
    // Set by the test before the thread starts; the worker only reads it.
    HANDLE object;
    DWORD timeout = kPatience;
    // Atomic because the worker writes it while the test thread may read it. The tests read it
    // only after the thread's handle is signalled, so by then it holds the wait's result.
    std::atomic<DWORD> result{0xDEADu};
};

// The result also becomes the thread's exit code.
DWORD WINAPI waitJob(LPVOID parameter) {
    auto * job = static_cast<WaitJob *>(parameter);
    job->result = WaitForSingleObject(job->object, job->timeout);
    return job->result;
}

// EXPECT rather than ASSERT, so a failed start is reported and the test goes on with a null
// handle. When id is given, it receives the new thread's id.
HANDLE startThread(LPTHREAD_START_ROUTINE routine, void * parameter, DWORD * id = nullptr) {
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, id);
    EXPECT_NE(thread, nullptr);
    return thread;
}

// For example, "named-mutex" in process 1234 becomes "named-mutex-1234".
std::string uniqueName(char const * base) {
    return std::string(base) + "-" + std::to_string(GetCurrentProcessId());
}

}  // namespace

TEST(Threads, ExitCodeIsStillActiveUntilTheRoutineReturns) {
    // A manual-reset event that starts unsignalled, so the thread stays blocked inside its routine
    // until SetEvent.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Job {
        HANDLE go;
        DWORD seenId = 0;
    } job{go};
    // Filled in by CreateThread. It is later compared with the id the thread itself saw.
    DWORD id = 0;
    HANDLE thread = startThread(
        [](LPVOID p) -> DWORD {
            auto * j = static_cast<Job *>(p);
            j->seenId = GetCurrentThreadId();
            WaitForSingleObject(j->go, INFINITE);
            return 42;
        },
        &job, &id);
    DWORD code = 0;
    // While the routine is blocked, the exit code is STILL_ACTIVE and the thread handle is
    // unsignalled.
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // Only now can the routine return 42, which becomes the exit code.
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(thread, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(job.seenId, id);
    EXPECT_NE(id, GetCurrentThreadId());
    // A finished thread's handle stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(Threads, PrioritiesAreAcceptedAndReportedBack) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The event handle itself is passed as the routine's parameter, so the thread keeps existing
    // until SetEvent. That lets its priority be read back.
    HANDLE thread = startThread([](LPVOID p) -> DWORD { return WaitForSingleObject(p, INFINITE); }, go);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    // 7 is not among the accepted priority values, so the call fails and the priority stays
    // TIME_CRITICAL.
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    // Restores this thread, which goes on to run the later tests.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

    SetEvent(go);
    WaitForSingleObject(thread, kPatience);
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(CriticalSections, AreRecursiveAndExcludeOtherThreads) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The owner's recursion count is now 2.
    EXPECT_TRUE(TryEnterCriticalSection(&section));  // same thread: recursion

    // Each call tries from a fresh thread and joins it before returning. When the try succeeds,
    // the thread leaves at once, so the section is left as it was found.
    auto otherThreadGetsIn = [&section] {
        bool got = false;
        std::thread other([&] {
            got = TryEnterCriticalSection(&section) != FALSE;
            if (got) LeaveCriticalSection(&section);
        });
        other.join();
        return got;
    };
    EXPECT_FALSE(otherThreadGetsIn());
    LeaveCriticalSection(&section);
    EXPECT_FALSE(otherThreadGetsIn());  // still held once
    // The count reaches 0 here, so another thread can enter.
    LeaveCriticalSection(&section);
    EXPECT_TRUE(otherThreadGetsIn());
    DeleteCriticalSection(&section);
}

TEST(Events, AutoResetReleasesOneWaiterAndResets) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    WaitJob jobs[2];
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i) {
        jobs[i].object = event;
        threads[i] = startThread(waitJob, &jobs[i]);
    }
    // Both threads must already be blocked. Otherwise a thread arriving after SetEvent would find
    // the event already reset by the first one, and the test would measure nothing.
    awaitWaiters(event, 2);
    SetEvent(event);
    // Exactly one waiter gets through; the other keeps waiting.
    DWORD first = WaitForMultipleObjects(2, threads, FALSE, kPatience);
    ASSERT_LT(first, 2u);
    // The other thread is still counted as waiting, which shows that the one signal was consumed.
    awaitWaiters(event, 1);
    // 1 - first picks the other index: if first is 0, this checks thread 1.
    EXPECT_EQ(WaitForSingleObject(threads[1 - first], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(event);
    // The second SetEvent releases the remaining thread, so waiting for all of them succeeds.
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(jobs[0].result, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(jobs[1].result, static_cast<DWORD>(WAIT_OBJECT_0));
    // Each signal was used up by the thread it released.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(event);
}

TEST(Events, ManualResetStaysSignalledUntilReset) {
    // Starts signalled. The zero-time waits below show that waiting does not reset a manual-reset
    // event.
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    WaitJob jobs[3];
    HANDLE threads[3];
    for (int i = 0; i < 3; ++i) {
        jobs[i].object = event;
        threads[i] = startThread(waitJob, &jobs[i]);
    }
    // All three must be blocked, so that one SetEvent is shown to release every one of them.
    awaitWaiters(event, 3);
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    // Releasing three waiters left the event signalled.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(event);
}

TEST(Events, PulseReleasesOnlyThreadsAlreadyWaiting) {
    struct Case {
        BOOL manualReset;
        int waiters;
        int released;
    };
    // Manual reset releases every thread already waiting; auto reset releases one; with no
    // waiters, a pulse releases nobody and leaves nothing behind. For example, {FALSE, 3, 1}
    // leaves 2 threads waiting.
    Case const cases[] = {{TRUE, 3, 3}, {FALSE, 3, 1}, {TRUE, 0, 0}, {FALSE, 0, 0}};
    for (Case const & c : cases) {
        SCOPED_TRACE(c.manualReset ? "manual reset" : "auto reset");
        HANDLE event = CreateEventA(nullptr, c.manualReset, FALSE, nullptr);
        // Sized once and never resized, so the pointers handed to the threads stay valid.
        std::vector<WaitJob> jobs(static_cast<size_t>(c.waiters));
        std::vector<HANDLE> threads;
        for (WaitJob & job : jobs) {
            job.object = event;
            threads.push_back(startThread(waitJob, &job));
        }
        awaitWaiters(event, jobs.size());
        EXPECT_TRUE(PulseEvent(event));
        // The released waiters must already have left the count when PulseEvent returns.
        EXPECT_EQ(platform::testing::waitingThreads(event), static_cast<size_t>(c.waiters - c.released));
        // The pulse left the event reset: a later wait times out.
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

        // Let the rest go, one signal each.
        while (platform::testing::waitingThreads(event) > 0) {
            SetEvent(event);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Every thread, whether released by the pulse or by the loop, must finish with
        // WAIT_OBJECT_0.
        for (HANDLE t : threads) {
            EXPECT_EQ(WaitForSingleObject(t, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
            CloseHandle(t);
        }
        CloseHandle(event);
    }
}

TEST(Waits, WaitAnyReportsTheLowestSignalledIndex) {
    HANDLE events[3];
    for (HANDLE & e : events) e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // No event is set, so a zero-time wait-any returns WAIT_TIMEOUT rather than blocking.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(events[2]);
    // Only event 2 is set, so the index 2 is added to WAIT_OBJECT_0.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(events[1]);
    // Events 1 and 2 are both set now; the lower index, 1, is reported.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);

    // A waiting thread is woken by any one of them.
    ResetEvent(events[1]);
    ResetEvent(events[2]);
    struct Job {
        HANDLE * events;
        std::atomic<DWORD> result{0};
    } job{events};
    HANDLE thread = startThread(
        [](LPVOID p) -> DWORD {
            auto * j = static_cast<Job *>(p);
            j->result = WaitForMultipleObjects(3, j->events, FALSE, kPatience);
            return 0;
        },
        &job);
    // A thread blocked on all three is counted among the waiters of the first one, events[0].
    awaitWaiters(events[0], 1);
    SetEvent(events[1]);
    ASSERT_EQ(WaitForSingleObject(thread, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(job.result, WAIT_OBJECT_0 + 1);
    CloseHandle(thread);
    for (HANDLE e : events) CloseHandle(e);
}

TEST(Waits, WaitAllTakesEveryObjectTogetherOrNone) {
    // The auto-reset event starts signalled; the manual-reset event does not.
    HANDLE autoEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE manualEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[2] = {autoEvent, manualEvent};
    // Times out after 20 ms because the manual event is unset. The auto event must not be consumed
    // by this unsatisfied wait.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    // The unsatisfied wait-all left the auto-reset event signalled.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));

    // Needed because the zero-time check just above consumed the auto-reset signal.
    SetEvent(autoEvent);
    SetEvent(manualEvent);
    // The wait-all takes both at once. This consumes the auto event and leaves the manual one set.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));

    // Completed later, by signals from another thread.
    ResetEvent(manualEvent);
    std::thread signaller([&] {
        // Signals only once the main thread is blocked. Setting manualEvent first leaves the wait
        // incomplete until autoEvent joins it.
        awaitWaiters(autoEvent, 1);
        SetEvent(manualEvent);
        SetEvent(autoEvent);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    signaller.join();
    CloseHandle(autoEvent);
    CloseHandle(manualEvent);
}

TEST(Waits, BadArgumentsFailAtOnce) {
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    struct Case {
        char const * what;
        std::vector<HANDLE> handles;
        BOOL waitAll;
        DWORD error;
    };
    Case const cases[] = {
        {"closed handle", {reinterpret_cast<HANDLE>(0x7ffff0)}, FALSE, ERROR_INVALID_HANDLE},
        {"null handle", {nullptr}, FALSE, ERROR_INVALID_HANDLE},
        {"pseudo-handle", {GetCurrentProcess()}, FALSE, ERROR_INVALID_HANDLE},
        {"one invalid among valid", {event, nullptr}, FALSE, ERROR_INVALID_HANDLE},
        {"same object twice in wait-all", {event, event}, TRUE, ERROR_INVALID_PARAMETER},
        {"no handles", {}, FALSE, ERROR_INVALID_PARAMETER},
        {"too many handles", std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, event), FALSE, ERROR_INVALID_PARAMETER},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared first, so an error left by an earlier call cannot satisfy the check.
        SetLastError(0);
        // An INFINITE timeout makes a missing failure hang the test instead of passing it
        // silently.
        EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.waitAll, INFINITE),
                  WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A single-object wait on null fails too; only the return value is checked here.
    EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
    CloseHandle(event);
}

TEST(Waits, TimeOutLeavesTheObjectUntouched) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    // The timed-out wait must have lasted at least the 30 ms it was given.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // A wait that timed out leaves no waiter registered on the object.
    EXPECT_EQ(platform::testing::waitingThreads(event), 0u);
    SetEvent(event);
    // Now it succeeds at once and consumes the auto-reset signal.
    EXPECT_EQ(WaitForSingleObject(event, 30), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(event);
}

TEST(Mutexes, OwnerMayTakeAgainAndMustReleaseAsOften) {
    // Created already owned, count 1. The zero-time wait then raises the count to 2.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    WaitJob job;
    job.object = mutex;
    HANDLE thread = startThread(waitJob, &job);
    awaitWaiters(mutex, 1);

    // The count drops to 1; the worker must stay blocked.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));  // still held once
    // The count reaches 0, and the worker takes the mutex.
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The waiter took it, and its thread ended holding it.
    ASSERT_EQ(WaitForSingleObject(thread, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(job.result, static_cast<DWORD>(WAIT_OBJECT_0));
    // Ownership passed to the worker, so this thread may no longer release.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(thread);
    CloseHandle(mutex);
}

TEST(Mutexes, ReleaseByAThreadThatDoesNotOwnItFails) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    DWORD error = 0;
    BOOL released = TRUE;
    std::thread other([&] {
        released = ReleaseMutex(mutex);
        error = GetLastError();
    });
    other.join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
    // The creator owned it once; one release ends that ownership and a second one fails.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}

TEST(Mutexes, OwnerThreadEndingAbandonsTheMutex) {
    // Ended through CreateThread and through a thread the layer did not start.
    for (bool layerThread : {true, false}) {
        SCOPED_TRACE(layerThread ? "CreateThread" : "std::thread");
        HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
        if (layerThread) {
            // Takes the mutex with a zero timeout and returns without releasing it.
            HANDLE thread = startThread([](LPVOID m) -> DWORD { return WaitForSingleObject(m, 0); }, mutex);
            ASSERT_EQ(WaitForSingleObject(thread, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
            CloseHandle(thread);
        } else {
            std::thread([mutex] { EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0)); }).join();
        }
        // The first wait after the owner ended reports WAIT_ABANDONED and makes this thread the
        // owner.
        EXPECT_EQ(WaitForSingleObject(mutex, kPatience), static_cast<DWORD>(WAIT_ABANDONED));
        // The abandonment is reported once; the new owner holds it normally.
        EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_TRUE(ReleaseMutex(mutex));
        CloseHandle(mutex);
    }
}

TEST(Mutexes, AbandonedMutexInWaitAnyReportsItsIndex) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    // The thread ends owning the mutex, which abandons it.
    std::thread([mutex] { WaitForSingleObject(mutex, 0); }).join();
    HANDLE both[2] = {event, mutex};
    // The event is unset, so the abandoned mutex at index 1 ends the wait, reported as
    // WAIT_ABANDONED_0 + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kPatience), WAIT_ABANDONED_0 + 1);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    CloseHandle(event);
}

TEST(NamedObjects, NamesAreSharedWithinTheProcess) {
    std::string name = uniqueName("named-mutex");
    // Set to a nonzero error first, so the check below shows that creating a new name clears it to
    // ERROR_SUCCESS.
    SetLastError(ERROR_ACCESS_DENIED);
    HANDLE created = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // Creating it again opens the same mutex and ignores the initial owner.
    DWORD error = 0;
    DWORD waited = 0;
    std::thread other([&] {
        HANDLE again = CreateMutexA(nullptr, TRUE, name.c_str());
        error = GetLastError();
        // The mutex is still owned by the main thread, so the other thread's zero-time wait times
        // out. The TRUE passed to CreateMutexA gave it nothing.
        waited = WaitForSingleObject(again, 0);
        CloseHandle(again);
    });
    other.join();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_TIMEOUT));

    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(opened, nullptr);
    // Ownership belongs to the thread, not to the handle, so a release through a second handle
    // works.
    EXPECT_TRUE(ReleaseMutex(opened));  // the same mutex, owned by this thread

    // An event cannot take a mutex's name, nor be opened as one.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    std::string eventName = uniqueName("named-event");
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, eventName.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Creating the event again returns a handle to the existing event, so a signal set through one
    // handle is seen through the other.
    HANDLE sameEvent = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    SetEvent(sameEvent);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));

    // The name lasts as long as a handle to the object is open.
    CloseHandle(created);
    HANDLE stillThere = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
    EXPECT_NE(stillThere, nullptr);
    CloseHandle(opened);
    CloseHandle(stillThere);
    // The last handle is closed here, and the name is gone.
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    for (HANDLE h : {event, sameEvent}) CloseHandle(h);
}

TEST(NamedObjects, OpeningAnUnknownNameFails) {
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, uniqueName("never-created").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    std::string name = uniqueName("closed-mutex");
    // Closing the only handle right away removes the name, so opening it afterwards fails like a
    // name never used.
    CloseHandle(CreateMutexA(nullptr, FALSE, name.c_str()));
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Interlocked, ReturnsWhatWindowsReturns) {
    LONG volatile value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // ExchangeAdd returns the old value, 9, and leaves 9 + 3 = 12 behind.
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
    // The comparand 7 is not the current 12, so the value is left unchanged and the old value is
    // returned.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);
}

TEST(Interlocked, CountsEveryIncrementFromManyThreads) {
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&counter] {
            // Four threads each add 10000; any lost update would leave fewer than 40000.
            for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
        });
    }
    for (auto & t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

// Named mutexes between processes. The other process is this program again,
// running only the peer below, which obeys one command a line on its fd 3.
namespace {

// The other process, obeying the commands of MutexPeer below.
struct Peer : testpeer::Process {
    // Starts this program again, running only the peer test, with the given environment entries
    // added.
    explicit Peer(std::vector<std::string> const & environment = {})
        : testpeer::Process("MutexPeer.DISABLED_ObeysCommands", environment) {}
};

// A mutex name with this process's id, and with bytes a file name must not take.
std::string processName(char const * base) {
    // The suffix adds path separators and a byte outside plain ASCII. A name like this can only
    // become a file if its bytes are turned into safe ones.
    return uniqueName(base) + "/..\\\xE9";
}

}  // namespace

// Commands, each answered with one line: "create NAME" and "open NAME" (the
// handle's presence and the last error), "wait MS" (the wait's result),
// "release" (its BOOL), "close".
TEST(MutexPeer, DISABLED_ObeysCommands) {
    // The DISABLED_ prefix keeps it out of normal runs. The check also skips it when disabled
    // tests are run on purpose outside a peer.
    if (!testpeer::isPeer()) GTEST_SKIP() << "run by the tests of other processes";
    // Shared by every command, so a wait, release or close applies to the handle from the latest
    // create or open.
    HANDLE mutex = nullptr;
    testpeer::serve([&](std::string const & verb, std::string const & argument) -> std::string {
        if (verb == "create" || verb == "open") {
            mutex = verb == "create" ? CreateMutexA(nullptr, FALSE, argument.c_str())
                                     : OpenMutexA(MUTEX_ALL_ACCESS, FALSE, argument.c_str());
            // For example, "1 0" means a handle was returned and the last error is 0.
            return std::to_string(mutex ? 1 : 0) + " " + std::to_string(GetLastError());
        }
        // Answers with the wait result in decimal, such as "0" or "258".
        if (verb == "wait") return std::to_string(WaitForSingleObject(mutex, std::stoul(argument)));
        if (verb == "release") return std::to_string(ReleaseMutex(mutex));
        if (verb == "close") return std::to_string(CloseHandle(mutex));
        return "?";
    });
}

TEST(NamedMutexesAcrossProcesses, ASecondProcessWaitsUntilTheOwnerReleases) {
    std::string name = processName("handed-over");
    // This thread creates the mutex and owns it before the peer starts.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    Peer peer;
    ASSERT_EQ(peer.ask("open " + name), "1 0");
    EXPECT_EQ(peer.ask("wait 0"), "258");  // WAIT_TIMEOUT while this thread owns it
    // Sent without reading the answer, so the peer's ten-second wait is still pending while this
    // thread releases.
    peer.send("wait 10000");
    EXPECT_TRUE(ReleaseMutex(mutex));
    // "0" is WAIT_OBJECT_0: the peer's wait took the mutex once it was released here.
    EXPECT_EQ(peer.answer(), "0");
    // The peer's thread keeps it after closing its handle, as lockMutex does,
    // and releases it through a handle opened again.
    EXPECT_EQ(peer.ask("close"), "1");
    // Still owned by the peer after it closed its handle.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(peer.ask("open " + name), "1 0");
    EXPECT_EQ(peer.ask("release"), "1");
    // The peer's release through its reopened handle frees the mutex for this thread.
    EXPECT_EQ(WaitForSingleObject(mutex, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(NamedMutexesAcrossProcesses, ANameLivesWhileAProcessHasItOpen) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the creator is killed" : "the creator ends");
        std::string name = processName(killed ? "killed-creator" : "ended-creator");
        Peer peer;
        // The error 0 shows the peer made a new mutex.
        ASSERT_EQ(peer.ask("create " + name), "1 0");  // new
        HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        EXPECT_NE(opened, nullptr);
        // Created again here: the same mutex, and this thread does not own it.
        HANDLE created = CreateMutexA(nullptr, TRUE, name.c_str());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(peer.ask("wait 0"), "0");
        CloseHandle(opened);
        CloseHandle(created);
        // This process never opens this name, so only the peer ever has it open.
        std::string const again = name + "-again";  // this process never opens it while the peer lives
        ASSERT_EQ(peer.ask("create " + again), "1 0");
        EXPECT_EQ(peer.ask("wait 0"), "0");

        // It ends owning both mutexes, with no other process to care.
        if (killed)
            peer.kill();
        else
            peer.finish();
        // Whatever it left behind, no living process has the name open.
        EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        // Made again, a name is a new mutex, not an abandoned one.
        HANDLE fresh = CreateMutexA(nullptr, FALSE, again.c_str());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(WaitForSingleObject(fresh, 0), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_TRUE(ReleaseMutex(fresh));
        CloseHandle(fresh);
    }
}

TEST(NamedMutexesAcrossProcesses, AnOwnerProcessThatEndsAbandonsTheMutex) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed while owning it" : "ended while owning it");
        std::string name = processName("abandoned");
        HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        Peer peer;
        ASSERT_EQ(peer.ask("open " + name), "1 0");
        // The peer owns the mutex, so this thread's zero-time wait below times out.
        ASSERT_EQ(peer.ask("wait 0"), "0");
        EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        if (killed)
            peer.kill();
        else
            peer.finish();
        // When the owning process ends, in either case, the next waiter here gets WAIT_ABANDONED
        // and becomes the owner.
        EXPECT_EQ(WaitForSingleObject(mutex, kPatience), static_cast<DWORD>(WAIT_ABANDONED));
        // Reported once; the new owner holds it normally.
        EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_TRUE(ReleaseMutex(mutex));
        CloseHandle(mutex);
    }
}

TEST(NamedMutexesAcrossProcesses, AnAbandonmentNoThreadHereTookPassesToTheNextProcess) {
    std::string name = processName("abandoned-here");
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    // A thread of this process ends owning the mutex, and no waiter here picks up the abandonment.
    // The peer must receive it instead.
    std::thread([mutex] { EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0)); }).join();
    Peer peer;
    ASSERT_EQ(peer.ask("open " + name), "1 0");
    EXPECT_EQ(peer.ask("wait 0"), "128");  // WAIT_ABANDONED
    // After taking the abandoned mutex, the peer owns it normally and can release it.
    EXPECT_EQ(peer.ask("release"), "1");
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(NamedMutexesAcrossProcesses, WaitsOnSeveralObjectsKeepTheirRules) {
    std::string name = processName("mixed");
    Peer peer;
    ASSERT_EQ(peer.ask("create " + name), "1 0");
    ASSERT_EQ(peer.ask("wait 0"), "0");
    // Opened with SYNCHRONIZE only, which is enough for waiting and releasing here.
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    // Auto-reset, so each signal ends exactly one wait and is used up.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {event, mutex};

    // Held elsewhere: a time-out runs out, and an event still ends a wait.
    EXPECT_EQ(WaitForSingleObject(mutex, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    // Signals only once the main thread is blocked on both objects.
    std::thread setter([event] {
        awaitWaiters(event, 1);
        SetEvent(event);
    });
    // The event at index 0 ends the wait-any even though the mutex is held by the peer.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();

    // Free, but the wait for both fails on the event after the mutex was
    // looked at: the mutex stays free for the other process.
    HANDLE mutexFirst[2] = {mutex, event};
    // The release sent to the peer returns "1", so the mutex is free.
    EXPECT_EQ(peer.ask("release"), "1");
    // The event was consumed by the wait above, so the wait-all finds it unset and times out
    // without taking the free mutex.
    EXPECT_EQ(WaitForMultipleObjects(2, mutexFirst, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(peer.ask("wait 0"), "0");

    // A wait for both that the other process's release completes.
    SetEvent(event);
    // Sent without reading the answer. The wait-all below then completes when the peer's release
    // arrives.
    peer.send("release");
    EXPECT_EQ(WaitForMultipleObjects(2, mutexFirst, TRUE, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(peer.answer(), "1");
    // "258" is the timeout: this thread now owns the mutex, taken together with the event.
    EXPECT_EQ(peer.ask("wait 0"), "258");
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    CloseHandle(event);
}

TEST(NamedMutexesAcrossProcesses, SessionsKeepLocalNamesApartAndShareGlobalOnes) {
    std::string local = uniqueName("session-local");
    std::string global = "Global\\" + uniqueName("session-global");
    Peer peer({"PLATFORM_SESSION=another session"});
    ASSERT_EQ(peer.ask("create " + local), "1 0");
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, local.c_str()), nullptr);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, ("Local\\" + local).c_str()), nullptr);
    ASSERT_EQ(peer.ask("create " + global), "1 0");
    HANDLE shared = OpenMutexA(SYNCHRONIZE, FALSE, global.c_str());
    EXPECT_NE(shared, nullptr);
    CloseHandle(shared);
}

namespace {

// The entries of a directory whose names hold the given text.
std::set<std::string> entriesWith(std::string const & directory, std::string const & text) {
    // Errors are ignored: a missing directory gives an empty set, which the tests read as "no
    // files left".
    std::set<std::string> found;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(directory, ignored); it != std::filesystem::directory_iterator();
         it.increment(ignored)) {
        std::string name = it->path().filename().string();
        if (name.find(text) != std::string::npos) found.insert(name);
    }
    return found;
}

// lstat does not follow links, so a symbolic link is reported as a link. When lstat fails, the
// zeroed mode fails both S_ISDIR and S_ISREG.
mode_t modeOf(std::string const & path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode;
}

}  // namespace

TEST(NamedMutexes, NamesOfAnyBytesStayFilesOfTheUsersDirectory) {
    std::string const place = platform::testing::namedObjectDirectory();
    ASSERT_FALSE(place.empty());
    EXPECT_TRUE(S_ISDIR(modeOf(place)));
    EXPECT_EQ(modeOf(place) & 0777, 0700u);
    // The pid in the mark keeps this run's files apart from other runs'. For example, process 1234
    // gives "names1234-".
    std::string const mark = "names" + std::to_string(GetCurrentProcessId()) + "-";
    struct Case {
        std::string name;
        DWORD error;
    };
    // Path-like names must stay inside the directory. "Local\" is the same name as the unprefixed
    // one above, so it finds that mutex again, while "Global\" makes a new one. A name of exactly
    // MAX_PATH bytes is allowed, and one byte more is refused.
    Case const cases[] = {
        {"../../" + mark + "up", ERROR_SUCCESS},
        {"/tmp/" + mark + "absolute", ERROR_SUCCESS},
        {mark + "\\..\\..", ERROR_SUCCESS},
        {mark + "/", ERROR_SUCCESS},
        {mark + "\xC3\xA9\xFF", ERROR_SUCCESS},
        {"Local\\" + mark + "\xC3\xA9\xFF", ERROR_ALREADY_EXISTS},  // the same as without the prefix
        {"Global\\" + mark + "\xC3\xA9\xFF", ERROR_SUCCESS},
        {"global\\" + mark + "\xC3\xA9\xFF", ERROR_SUCCESS},  // no prefix: names are case-sensitive
        {mark + std::string(MAX_PATH - mark.size(), 'n'), ERROR_SUCCESS},
        {mark + std::string(MAX_PATH + 1 - mark.size(), 'n'), ERROR_FILENAME_EXCED_RANGE},
    };
    std::vector<HANDLE> handles;
    size_t made = 0;
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE mutex = CreateMutexA(nullptr, FALSE, c.name.c_str());
        EXPECT_EQ(GetLastError(), c.error);
        // A null handle is expected only for the name that is too long.
        EXPECT_EQ(mutex != nullptr, c.error != ERROR_FILENAME_EXCED_RANGE);
        if (mutex) handles.push_back(mutex);
        if (c.error == ERROR_SUCCESS) ++made;
    }
    // One plain file for each mutex, that only the user may open; nothing
    // where the names would lead as paths.
    std::set<std::string> files = entriesWith(place, mark);
    EXPECT_EQ(files.size(), made);
    for (std::string const & file : files) {
        SCOPED_TRACE(file);
        // Every file name uses only these characters, whatever bytes the mutex name held.
        EXPECT_EQ(file.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-"),
                  std::string::npos);
        EXPECT_TRUE(S_ISREG(modeOf(place + "/" + file)));
        EXPECT_EQ(modeOf(place + "/" + file) & 0777, 0600u);
    }
    struct stat st;
    // Nothing was created at the places the path-like names point to.
    EXPECT_NE(lstat((place + "/../../" + mark + "up").c_str(), &st), 0);
    EXPECT_NE(lstat(("/tmp/" + mark + "absolute").c_str(), &st), 0);
    // The last process to close a name removes its file.
    for (HANDLE h : handles) CloseHandle(h);
    // Closing the last handles must remove every file this test caused.
    EXPECT_EQ(entriesWith(place, mark).size(), 0u);
}

TEST(NamedMutexesAcrossProcesses, ADirectoryOthersCouldReachIsNeverUsed) {
    TempDir scratch;
    // The per-user directory name expected under TMPDIR, with the effective uid in it.
    std::string const home = "core-platform-" + std::to_string(geteuid());
    mkdir((scratch / "run").c_str(), 0700);
    // chmod follows because the mode given to mkdir is reduced by the umask.
    mkdir((scratch / "open").c_str(), 0755);
    chmod((scratch / "open").c_str(), 0755);
    for (char const * t : {"tmp", "tmp-link", "tmp-open"}) mkdir((scratch / t).c_str(), 0700);
    mkdir((scratch / "elsewhere").c_str(), 0700);
    // tmp-link holds a link, named as the per-user directory, that points elsewhere.
    symlink((scratch / "elsewhere").c_str(), (scratch / "tmp-link/" + home).c_str());
    // tmp-open holds a real per-user directory that others may enter.
    mkdir((scratch / "tmp-open/" + home).c_str(), 0700);
    chmod((scratch / "tmp-open/" + home).c_str(), 0755);
    struct Case {
        char const * what;
        std::vector<std::string> environment;
        std::string place;  // where the file goes; empty: refused
    };
    // A private runtime directory is used directly. One that others may enter is passed over for
    // TMPDIR. When the per-user directory under TMPDIR is a link or open to others, creation is
    // refused rather than made elsewhere.
    Case const cases[] = {
        {"the runtime directory", {"XDG_RUNTIME_DIR=" + scratch / "run", "TMPDIR=" + scratch / "tmp"},
         scratch / "run/core-platform"},
        {"a runtime directory others may enter",
         {"XDG_RUNTIME_DIR=" + scratch / "open", "TMPDIR=" + scratch / "tmp"},
         scratch / "tmp/" + home},
        {"a symbolic link in its place", {"XDG_RUNTIME_DIR", "TMPDIR=" + scratch / "tmp-link"}, ""},
        {"a directory others may enter in its place", {"XDG_RUNTIME_DIR", "TMPDIR=" + scratch / "tmp-open"}, ""},
    };
    std::string const name = uniqueName("private");
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer(c.environment);
        // "0 5" means no handle was returned and the error is ERROR_ACCESS_DENIED.
        EXPECT_EQ(peer.ask("create " + name), c.place.empty() ? "0 5" : "1 0");  // ERROR_ACCESS_DENIED
        std::vector<std::string> files;
        // Lists the parent directory of each regular file anywhere under scratch. The expected
        // list has exactly one entry, or none when creation was refused.
        for (auto const & entry : std::filesystem::recursive_directory_iterator(scratch.path()))
            if (entry.is_regular_file()) files.push_back(entry.path().parent_path().string());
        EXPECT_EQ(files, c.place.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.place});
        // Closing removes this case's file, so the next case starts with none.
        EXPECT_EQ(peer.ask("close"), c.place.empty() ? "0" : "1");
    }
}

TEST(NamedMutexesAcrossProcesses, ANameMadeAfterItsDirectoryWasRemovedGoesToANewOne) {
    TempDir scratch;
    mkdir((scratch / "run").c_str(), 0700);
    Peer peer({"XDG_RUNTIME_DIR=" + scratch / "run"});
    ASSERT_EQ(peer.ask("create " + uniqueName("before")), "1 0");
    ASSERT_EQ(peer.ask("close"), "1");
    // rmdir succeeds only on an empty directory, so this also shows that the close removed the
    // file.
    ASSERT_EQ(rmdir((scratch / "run/core-platform").c_str()), 0);
    // The directory is made again for the new name, not looked up stale.
    EXPECT_EQ(peer.ask("create " + uniqueName("after")), "1 0");
    EXPECT_EQ(entriesWith(scratch / "run/core-platform", "after").size(), 1u);
}

TEST(NamedMutexesAcrossProcesses, FilesOfKilledHoldersAreRemovedByNamesMadeLater) {
    TempDir scratch;
    mkdir((scratch / "run").c_str(), 0700);
    std::vector<std::string> const environment = {"XDG_RUNTIME_DIR=" + scratch / "run"};
    std::string const place = scratch / "run/core-platform";
    constexpr size_t kHeld = 20;
    Peer maker(environment);
    // The maker keeps kHeld names open throughout the test.
    for (size_t i = 0; i < kHeld; ++i) ASSERT_EQ(maker.ask("create " + uniqueName("held") + std::to_string(i)), "1 0");
    {
        Peer killed(environment);
        ASSERT_EQ(killed.ask("create " + uniqueName("left")), "1 0");
        // A killed peer cannot remove its file, so one "left" file remains behind.
        killed.kill();
    }
    ASSERT_EQ(entriesWith(place, "left").size(), 1u);
    // Each name made looks at one file at least, so a pass over them all
    // takes no more names than there are files.
    size_t made = 0;
    // At most kHeld + 1 names are made, the number of files present. For example, with 20 held
    // files and 1 left file, 21 creations must be enough.
    while (!entriesWith(place, "left").empty() && made <= kHeld)
        ASSERT_EQ(maker.ask("create " + uniqueName("later") + std::to_string(made++)), "1 0");
    EXPECT_TRUE(entriesWith(place, "left").empty());
    // Files of names still open must never be removed by this cleanup.
    EXPECT_EQ(entriesWith(place, "held").size(), kHeld);  // names still open stay
}

namespace {

// The descriptors the process has open.
std::vector<int> openDescriptors() {
    std::vector<int> found;
    // The directory iterator holds its own descriptor while listing, so every count taken this way
    // includes it.
    for (auto const & entry : std::filesystem::directory_iterator("/proc/self/fd"))
        found.push_back(std::atoi(entry.path().filename().c_str()));
    return found;
}

// What forked children tell the test, in memory they share with it.
struct ChildReport {
    // Lives in shared memory, so values written by a forked child are seen by the parent. The
    // counters are atomic because several workers update them at once.
    DWORD result = 0;
    DWORD error = ERROR_SUCCESS;
    std::atomic<int> inside{0};    // workers that own the mutex right now
    std::atomic<int> overlaps{0};  // times a worker took it while another owned it
    std::atomic<int> taken{0};
    std::atomic<int> failed{0};
};

class SharedReport {
public:
    SharedReport() {
        // The mapping must be MAP_SHARED, so that children forked after this point write to the
        // same pages as the parent.
        void * memory = mmap(nullptr, sizeof(ChildReport), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(memory, MAP_FAILED);
        // The ChildReport is constructed in place in the mapped memory. The destructor only unmaps
        // it.
        report_ = new (memory) ChildReport;
    }
    ~SharedReport() { munmap(report_, sizeof(ChildReport)); }
    // Copying is forbidden, so the mapping is unmapped exactly once.
    SharedReport(SharedReport const &) = delete;
    SharedReport & operator=(SharedReport const &) = delete;
    ChildReport * operator->() const { return report_; }

private:
    ChildReport * report_;
};

// Runs body in a forked child, which ends when it returns, leaving whatever
// it holds as a process that ends does.
pid_t startChild(std::function<void()> const & body) {
    // The child calls _exit so it runs none of the parent's later tests or exit handlers. Test
    // assertions inside the child do not fail the parent's test, so children report through
    // ChildReport instead.
    pid_t const pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    EXPECT_GT(pid, 0);
    return pid;
}

// True only if the child exited normally with status 0.
bool childEnded(pid_t pid) {
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(NamedMutexesAcrossProcesses, AForkedChildDoesNotOwnWhatItsParentOwns) {
    struct Case {
        char const * what;
        std::function<void(HANDLE inherited, std::string const & name, ChildReport & out)> child;
        DWORD result;
        DWORD error;
    };
    // Neither the inherited handle nor a new open or create in the child gives the child the
    // ownership the parent holds.
    Case const cases[] = {
        {"the inherited handle waits",
         [](HANDLE inherited, std::string const &, ChildReport & out) { out.result = WaitForSingleObject(inherited, 0); },
         WAIT_TIMEOUT, ERROR_SUCCESS},
        {"the inherited handle releases",
         [](HANDLE inherited, std::string const &, ChildReport & out) {
             out.result = ReleaseMutex(inherited);
             out.error = GetLastError();
         },
         FALSE, ERROR_NOT_OWNER},
        {"a fresh open waits",
         [](HANDLE, std::string const & name, ChildReport & out) {
             HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
             out.result = opened ? WaitForSingleObject(opened, 0) : WAIT_FAILED;
         },
         WAIT_TIMEOUT, ERROR_SUCCESS},
        {"a fresh create asks to own it",
         [](HANDLE, std::string const & name, ChildReport & out) {
             HANDLE created = CreateMutexA(nullptr, TRUE, name.c_str());
             out.error = GetLastError();
             out.result = created ? WaitForSingleObject(created, 0) : WAIT_FAILED;
         },
         WAIT_TIMEOUT, ERROR_ALREADY_EXISTS},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        std::string const name = processName("forked-owner");
        // The parent owns the mutex from creation, so the child finds it held.
        HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
        ASSERT_NE(mutex, nullptr);
        SharedReport report;
        // operator->() gives the ChildReport pointer, dereferenced to pass the case a reference
        // into shared memory.
        ASSERT_TRUE(childEnded(startChild([&] { c.child(mutex, name, *report.operator->()); })));
        EXPECT_EQ(report->result, c.result);
        EXPECT_EQ(report->error, c.error);
        // The parent owns it still, once.
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_FALSE(ReleaseMutex(mutex));
        CloseHandle(mutex);
    }
}

TEST(NamedMutexesAcrossProcesses, AForkedChildsCopyWorksAsItsOwnOpen) {
    std::string const name = processName("forked-copy");
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    SharedReport report;
    // The child blocks reading this pipe until the parent closes the write end, so it stays alive
    // owning the mutex.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t const child = startChild([&] {
        // The child closes its own copy of the write end; otherwise its read would never see end
        // of file.
        close(go[1]);
        report->result = WaitForSingleObject(mutex, 0);
        ++report->taken;
        char byte;
        (void)!read(go[0], &byte, 1);  // then ends owning it
    });
    close(go[0]);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
    // Polls the shared report until the child has taken the mutex, for at most kPatience.
    while (report->taken == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(report->result, static_cast<DWORD>(WAIT_OBJECT_0));
    // The child has the name open and owns the mutex, for this process too.
    CloseHandle(mutex);
    mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // End of file lets the child return and end while owning the mutex.
    close(go[1]);
    EXPECT_TRUE(childEnded(child));
    // The child exited owning the mutex, so this wait gets WAIT_ABANDONED and the ownership.
    EXPECT_EQ(WaitForSingleObject(mutex, kPatience), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(NamedMutexesAcrossProcesses, ForkedWorkersNeverOwnTheMutexAtOnce) {
    constexpr int kWorkers = 4;
    constexpr int kTurns = 50;
    std::string const name = processName("forked-workers");
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    SharedReport report;
    std::vector<pid_t> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.push_back(startChild([&, i] {
            // Half take it through the handle they inherited, half through their own.
            HANDLE own = i % 2 ? OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()) : mutex;
            for (int turn = 0; turn < kTurns; ++turn) {
                // Any other result, including WAIT_ABANDONED, counts as a failure and stops that
                // worker.
                if (WaitForSingleObject(own, kPatience) != WAIT_OBJECT_0) {
                    ++report->failed;
                    return;
                }
                // fetch_add returns the count from before this worker entered, so a nonzero value
                // means another worker was inside. The usleep keeps the mutex held long enough for
                // an overlap to show.
                if (report->inside.fetch_add(1) != 0) ++report->overlaps;
                usleep(100);
                --report->inside;
                ++report->taken;
                ReleaseMutex(own);
            }
        }));
    }
    for (pid_t worker : workers) EXPECT_TRUE(childEnded(worker));
    EXPECT_EQ(report->overlaps, 0);
    EXPECT_EQ(report->failed, 0);
    // 4 workers times 50 turns gives 200 takes when no worker failed.
    EXPECT_EQ(report->taken, kWorkers * kTurns);
    // Every worker released it each turn, so the parent's wait sees no abandonment.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // released, not abandoned
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(NamedMutexes, OneDirectoryDescriptorServesEveryName) {
    size_t const before = openDescriptors().size();
    std::vector<HANDLE> made;
    for (int i = 0; i < 20; ++i)
        made.push_back(CreateMutexA(nullptr, FALSE, (uniqueName("descriptors") + std::to_string(i)).c_str()));
    // One for each name's file, and at most one for the directory.
    EXPECT_LE(openDescriptors().size(), before + made.size() + 1);
    for (HANDLE h : made) CloseHandle(h);
    // Once every name is closed, at most the directory's descriptor remains.
    EXPECT_LE(openDescriptors().size(), before + 1);
}

TEST(NamedMutexes, RunningOutOfDescriptorsIsReportedAsSuch) {
    SharedReport report;
    // The limit is lowered in a child, so this process keeps its own.
    ASSERT_TRUE(childEnded(startChild([&] {
        std::vector<int> const open = openDescriptors();
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        // The soft limit is set 41 above the highest open descriptor. For example, with 9 as the
        // highest it becomes 50, leaving roughly 40 slots for names.
        limit.rlim_cur = static_cast<rlim_t>(*std::max_element(open.begin(), open.end())) + 41;
        // If the limit cannot be lowered, the child returns with the report untouched, and the
        // error check below fails.
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return;
        std::vector<HANDLE> made;
        // Capped at 1000 names, so the loop ends even if the limit is never reached.
        while (made.size() < 1000) {
            HANDLE h = CreateMutexA(nullptr, FALSE, (uniqueName("limit") + std::to_string(made.size())).c_str());
            if (!h) {
                report->error = GetLastError();
                break;
            }
            made.push_back(h);
        }
        report->result = static_cast<DWORD>(made.size());
        for (HANDLE h : made) CloseHandle(h);
    })));
    EXPECT_EQ(report->error, static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES));
    // At least 30 names must fit into the roughly 40 free slots before the failure.
    EXPECT_GE(report->result, 30u);  // about one descriptor a name
}
