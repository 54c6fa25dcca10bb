/*
 * Exercises createMutex, lockMutex, releaseMutex and reportError on named Windows mutexes, from
 * threads of this process and from a second instance of the test binary. That instance runs the
 * disabled NamedMutexPeer test, which serves text commands sent through testpeer::Process and
 * answers each with '+'. Ownership is checked from a fresh thread by freeForOthers, because a
 * thread that already holds a mutex would simply take it again. Every mutex name carries the
 * process id, so parallel runs do not share objects.
 */
#include <gtest/gtest.h>

#include "engine/app/NamedMutex.h"

#include <windows.h>
#include "platform/testing.h"

#include "support/peer_process.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Used both as a Win32 wait timeout and as a chrono deadline, so it is in milliseconds.
constexpr DWORD kPatience = 10000;

// Another instance of the game, calling the mutex functions it is told to:
// "create NAME", "lock NAME" and "release NAME", each answered with '+' once
// done.
class OtherProcess : public testpeer::Process {
public:
    OtherProcess() : testpeer::Process("NamedMutexPeer.DISABLED_CallsTheMutexFunctions") {}
    // True only when the peer answered exactly "+"; any other reply counts as failure.
    bool call(std::string const & command) { return ask(command) == "+"; }
};

std::string uniqueName(char const * base) {
    // For example base "owned" in process 4242 gives "owned-4242".
    return std::string(base) + "-" + std::to_string(GetCurrentProcessId());
}

// Whether another thread could take the mutex right now.
bool freeForOthers(char const * name) {
    DWORD result = WAIT_FAILED;
    // A separate thread is needed: Windows mutexes are recursive, so the test thread would succeed
    // on one it already holds.
    std::thread other([&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
        result = WaitForSingleObject(mutex, 0);
        // A successful probe is released at once, so the check leaves ownership as it found it.
        if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    return result == WAIT_OBJECT_0;
}

}  // namespace

TEST(NamedMutex, LockBlocksASecondThreadUntilReleased) {
    std::string name = uniqueName("game-lock");
    createMutex(name.c_str());
    lockMutex(name.c_str());

    // A handle of the test's own, used only to count the threads waiting on the mutex.
    HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(seen, nullptr);
    HANDLE locked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread second([&] {
        lockMutex(name.c_str());
        SetEvent(locked);
        releaseMutex(name.c_str());
    });
    // The second thread is waiting for the mutex and has not got it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
    // Polls until the second thread is queued on the mutex, giving up after kPatience ms so a
    // failure is reported instead of hanging.
    while (platform::testing::waitingThreads(seen) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(platform::testing::waitingThreads(seen), 1u);
    // Zero timeout: the event must still be unset, so the second thread has not got past
    // lockMutex.
    EXPECT_EQ(WaitForSingleObject(locked, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // Only after this release can the second thread take the mutex, set the event and release in
    // turn.
    releaseMutex(name.c_str());
    EXPECT_EQ(WaitForSingleObject(locked, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    second.join();
    EXPECT_TRUE(freeForOthers(name.c_str()));
    CloseHandle(locked);
    CloseHandle(seen);
}

TEST(NamedMutex, LockOfAnUnknownNameReturnsAtOnceHoldingNothing) {
    // Both cases end with no mutex of that name: either none was made, or its only handles were in
    // the killed process and closed with it.
    for (bool createdElsewhere : {false, true}) {
        SCOPED_TRACE(createdElsewhere ? "held by a process that was killed" : "never created");
        std::string name = uniqueName(createdElsewhere ? "creator-killed" : "never-created");
        if (createdElsewhere) {
            OtherProcess other;
            ASSERT_TRUE(other.call("create " + name));
            ASSERT_TRUE(other.call("lock " + name));
            other.kill();
        }
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE found = nullptr;
        std::thread caller([&] {
            // Runs on its own thread; the done event shows that it returned within kPatience.
            lockMutex(name.c_str());
            // Nothing was created or taken on the way.
            found = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
            SetEvent(done);
        });
        EXPECT_EQ(WaitForSingleObject(done, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
        caller.join();
        // A null handle shows that lockMutex neither created the mutex nor left one behind.
        EXPECT_EQ(found, nullptr);
        CloseHandle(done);
    }
}

TEST(NamedMutex, LockWaitsForAnotherProcessUntilItReleasesOrEnds) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the other process is killed" : "the other process releases");
        std::string name = uniqueName(killed ? "instance-killed" : "instance");
        OtherProcess other;
        ASSERT_TRUE(other.call("create " + name));
        ASSERT_TRUE(other.call("lock " + name));
        // Opens the mutex the peer already created and holds; the peer's lock still keeps it from
        // others.
        createMutex(name.c_str());
        EXPECT_FALSE(freeForOthers(name.c_str()));

        HANDLE locked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The second thread keeps the mutex until go is set, so its hold can be checked from
        // outside.
        std::thread second([&] {
            lockMutex(name.c_str());
            SetEvent(locked);
            WaitForSingleObject(go, kPatience);
            releaseMutex(name.c_str());
        });
        // Killing the holder abandons the mutex, which also hands it to the waiting thread.
        if (killed)
            other.kill();
        else
            EXPECT_TRUE(other.call("release " + name));
        EXPECT_EQ(WaitForSingleObject(locked, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_FALSE(freeForOthers(name.c_str()));  // the second thread holds it
        SetEvent(go);
        second.join();
        // Once the second thread releases, nothing holds the mutex in either case.
        EXPECT_TRUE(freeForOthers(name.c_str()));
        CloseHandle(go);
        CloseHandle(locked);
    }
}

TEST(NamedMutexPeer, DISABLED_CallsTheMutexFunctions) {
    // Only a process started as a peer serves commands; in any other run the test skips.
    if (!testpeer::isPeer()) GTEST_SKIP() << "run by the tests of other processes";
    // Each request arrives split into a verb and a name; an unknown verb does nothing but is still
    // answered "+".
    testpeer::serve([](std::string const & verb, std::string const & name) -> std::string {
        if (verb == "create") createMutex(name.c_str());
        if (verb == "lock") lockMutex(name.c_str());
        if (verb == "release") releaseMutex(name.c_str());
        return "+";
    });
}

TEST(NamedMutex, OnlyTheOwningThreadCanRelease) {
    std::string name = uniqueName("owned");
    createMutex(name.c_str());
    lockMutex(name.c_str());
    // The release comes from a thread that never locked, so the test thread keeps the mutex.
    std::thread([&] { releaseMutex(name.c_str()); }).join();
    EXPECT_FALSE(freeForOthers(name.c_str()));
    releaseMutex(name.c_str());
    EXPECT_TRUE(freeForOthers(name.c_str()));
}

TEST(NamedMutex, LocksNestAndCreateGivesUpOneHold) {
    std::string name = uniqueName("nested");
    createMutex(name.c_str());
    lockMutex(name.c_str());
    // Two locks by one thread count twice, so one release still leaves one hold.
    lockMutex(name.c_str());
    releaseMutex(name.c_str());
    EXPECT_FALSE(freeForOthers(name.c_str()));
    // Creating an existing mutex the thread holds releases it once.
    createMutex(name.c_str());
    EXPECT_TRUE(freeForOthers(name.c_str()));
    // Releasing what is not held changes nothing.
    releaseMutex(name.c_str());
    EXPECT_TRUE(freeForOthers(name.c_str()));
}

TEST(NamedMutex, ReportErrorAcceptsKnownAndUnknownCodes) {
    // The text is looked up and freed again; nothing is shown.
    platform::testing::captureDebugOutput(true);
    // Covers success, a code the system has text for, and an unknown code.
    for (unsigned long code : {0ul, static_cast<unsigned long>(ERROR_NOT_OWNER), 0xDEADBEEFul}) reportError(code);
    // Empty captured output shows that reportError wrote nothing to the debug output for any of
    // them.
    EXPECT_EQ(platform::testing::capturedDebugOutput(), "");
    platform::testing::captureDebugOutput(false);
}
