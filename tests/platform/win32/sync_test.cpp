#include <gtest/gtest.h>

#include <windows.h>
#include "platform/testing.h"

#include <atomic>
#include <chrono>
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
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
    while (platform::testing::waitingThreads(object) < n) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "threads never started waiting";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A worker that waits on one object and records the result.
struct WaitJob {
    HANDLE object;
    DWORD timeout = kPatience;
    std::atomic<DWORD> result{0xDEADu};
};

DWORD WINAPI waitJob(LPVOID parameter) {
    auto * job = static_cast<WaitJob *>(parameter);
    job->result = WaitForSingleObject(job->object, job->timeout);
    return job->result;
}

HANDLE startThread(LPTHREAD_START_ROUTINE routine, void * parameter, DWORD * id = nullptr) {
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, id);
    EXPECT_NE(thread, nullptr);
    return thread;
}

std::string uniqueName(char const * base) {
    return std::string(base) + "-" + std::to_string(GetCurrentProcessId());
}

}  // namespace

TEST(Threads, ExitCodeIsStillActiveUntilTheRoutineReturns) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Job {
        HANDLE go;
        DWORD seenId = 0;
    } job{go};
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
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));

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
    HANDLE thread = startThread([](LPVOID p) -> DWORD { return WaitForSingleObject(p, INFINITE); }, go);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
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
    EXPECT_TRUE(TryEnterCriticalSection(&section));  // same thread: recursion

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
    awaitWaiters(event, 2);
    SetEvent(event);
    // Exactly one waiter gets through; the other keeps waiting.
    DWORD first = WaitForMultipleObjects(2, threads, FALSE, kPatience);
    ASSERT_LT(first, 2u);
    awaitWaiters(event, 1);
    EXPECT_EQ(WaitForSingleObject(threads[1 - first], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(jobs[0].result, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(jobs[1].result, static_cast<DWORD>(WAIT_OBJECT_0));
    // Each signal was used up by the thread it released.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(event);
}

TEST(Events, ManualResetStaysSignalledUntilReset) {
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
    awaitWaiters(event, 3);
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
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
    Case const cases[] = {{TRUE, 3, 3}, {FALSE, 3, 1}, {TRUE, 0, 0}, {FALSE, 0, 0}};
    for (Case const & c : cases) {
        SCOPED_TRACE(c.manualReset ? "manual reset" : "auto reset");
        HANDLE event = CreateEventA(nullptr, c.manualReset, FALSE, nullptr);
        std::vector<WaitJob> jobs(static_cast<size_t>(c.waiters));
        std::vector<HANDLE> threads;
        for (WaitJob & job : jobs) {
            job.object = event;
            threads.push_back(startThread(waitJob, &job));
        }
        awaitWaiters(event, jobs.size());
        EXPECT_TRUE(PulseEvent(event));
        EXPECT_EQ(platform::testing::waitingThreads(event), static_cast<size_t>(c.waiters - c.released));
        // The pulse left the event reset: a later wait times out.
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

        // Let the rest go, one signal each.
        while (platform::testing::waitingThreads(event) > 0) {
            SetEvent(event);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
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
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(events[1]);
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
    awaitWaiters(events[0], 1);
    SetEvent(events[1]);
    ASSERT_EQ(WaitForSingleObject(thread, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(job.result, WAIT_OBJECT_0 + 1);
    CloseHandle(thread);
    for (HANDLE e : events) CloseHandle(e);
}

TEST(Waits, WaitAllTakesEveryObjectTogetherOrNone) {
    HANDLE autoEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE manualEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[2] = {autoEvent, manualEvent};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    // The unsatisfied wait-all left the auto-reset event signalled.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));

    SetEvent(autoEvent);
    SetEvent(manualEvent);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));

    // Completed later, by signals from another thread.
    ResetEvent(manualEvent);
    std::thread signaller([&] {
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
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.waitAll, INFINITE),
                  WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
    CloseHandle(event);
}

TEST(Waits, TimeOutLeavesTheObjectUntouched) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(platform::testing::waitingThreads(event), 0u);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 30), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(event);
}

TEST(Mutexes, OwnerMayTakeAgainAndMustReleaseAsOften) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    WaitJob job;
    job.object = mutex;
    HANDLE thread = startThread(waitJob, &job);
    awaitWaiters(mutex, 1);

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));  // still held once
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The waiter took it, and its thread ended holding it.
    ASSERT_EQ(WaitForSingleObject(thread, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(job.result, static_cast<DWORD>(WAIT_OBJECT_0));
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
            HANDLE thread = startThread([](LPVOID m) -> DWORD { return WaitForSingleObject(m, 0); }, mutex);
            ASSERT_EQ(WaitForSingleObject(thread, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
            CloseHandle(thread);
        } else {
            std::thread([mutex] { EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0)); }).join();
        }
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
    std::thread([mutex] { WaitForSingleObject(mutex, 0); }).join();
    HANDLE both[2] = {event, mutex};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kPatience), WAIT_ABANDONED_0 + 1);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    CloseHandle(event);
}

TEST(NamedObjects, NamesAreSharedWithinTheProcess) {
    std::string name = uniqueName("named-mutex");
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
        waited = WaitForSingleObject(again, 0);
        CloseHandle(again);
    });
    other.join();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_TIMEOUT));

    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(ReleaseMutex(opened));  // the same mutex, owned by this thread

    // An event cannot take a mutex's name, nor be opened as one.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    std::string eventName = uniqueName("named-event");
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, eventName.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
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
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    for (HANDLE h : {event, sameEvent}) CloseHandle(h);
}

TEST(NamedObjects, OpeningAnUnknownNameFails) {
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, uniqueName("never-created").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    std::string name = uniqueName("closed-mutex");
    CloseHandle(CreateMutexA(nullptr, FALSE, name.c_str()));
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Interlocked, ReturnsWhatWindowsReturns) {
    LONG volatile value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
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
            for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
        });
    }
    for (auto & t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}
