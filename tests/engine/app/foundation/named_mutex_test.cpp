#include <gtest/gtest.h>

#include "engine/app/NamedMutex.h"

#include <windows.h>
#include "platform/testing.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr DWORD kPatience = 10000;

std::string uniqueName(char const * base) {
    return std::string(base) + "-" + std::to_string(GetCurrentProcessId());
}

// Whether another thread could take the mutex right now.
bool freeForOthers(char const * name) {
    DWORD result = WAIT_FAILED;
    std::thread other([&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
        result = WaitForSingleObject(mutex, 0);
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
    while (platform::testing::waitingThreads(seen) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(platform::testing::waitingThreads(seen), 1u);
    EXPECT_EQ(WaitForSingleObject(locked, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    releaseMutex(name.c_str());
    EXPECT_EQ(WaitForSingleObject(locked, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    second.join();
    EXPECT_TRUE(freeForOthers(name.c_str()));
    CloseHandle(locked);
    CloseHandle(seen);
}

TEST(NamedMutex, LockOfAnUnknownNameReturnsAtOnceHoldingNothing) {
    std::string name = uniqueName("never-created");
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread caller([&] {
        lockMutex(name.c_str());
        SetEvent(done);
    });
    EXPECT_EQ(WaitForSingleObject(done, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
    caller.join();
    // Nothing was created on the way.
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    CloseHandle(done);
}

TEST(NamedMutex, OnlyTheOwningThreadCanRelease) {
    std::string name = uniqueName("owned");
    createMutex(name.c_str());
    lockMutex(name.c_str());
    std::thread([&] { releaseMutex(name.c_str()); }).join();
    EXPECT_FALSE(freeForOthers(name.c_str()));
    releaseMutex(name.c_str());
    EXPECT_TRUE(freeForOthers(name.c_str()));
}

TEST(NamedMutex, LocksNestAndCreateGivesUpOneHold) {
    std::string name = uniqueName("nested");
    createMutex(name.c_str());
    lockMutex(name.c_str());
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
    for (unsigned long code : {0ul, static_cast<unsigned long>(ERROR_NOT_OWNER), 0xDEADBEEFul}) reportError(code);
    EXPECT_EQ(platform::testing::capturedDebugOutput(), "");
    platform::testing::captureDebugOutput(false);
}
