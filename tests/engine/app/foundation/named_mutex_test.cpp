#include <gtest/gtest.h>

#include "engine/app/NamedMutex.h"

#include <windows.h>
#include "platform/testing.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kPatience = 10000;

extern "C" char ** environ;

// Another instance of the game: this program again, running only the peer
// below, which calls the mutex functions it is told to on its fd 3.
class OtherProcess {
public:
    OtherProcess() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        int const peerEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);  // clear of fd 3
        close(ends[1]);
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        std::string program(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        std::string filter = "--gtest_filter=NamedMutexPeer.DISABLED_CallsTheMutexFunctions";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char * argv[] = {&program[0], &filter[0], &disabled[0], nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, peerEnd, 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char *> environment;
        for (char ** e = environ; *e; ++e) environment.push_back(*e);
        std::string peer = "NAMED_MUTEX_PEER=1";
        environment.push_back(&peer[0]);
        environment.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environment.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(peerEnd);
        channel_ = ends[0];
    }
    ~OtherProcess() {
        if (pid_) kill();
        close(channel_);
    }
    OtherProcess(OtherProcess const &) = delete;
    OtherProcess & operator=(OtherProcess const &) = delete;

    // Sends "create NAME", "lock NAME" or "release NAME"; true once done.
    bool call(std::string const & command) {
        std::string line = command + "\n";
        if (send(channel_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return false;
        pollfd p{channel_, POLLIN, 0};
        char answer = 0;
        return poll(&p, 1, kPatience) == 1 && read(channel_, &answer, 1) == 1 && answer == '+';
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int channel_ = -1;
};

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
            lockMutex(name.c_str());
            // Nothing was created or taken on the way.
            found = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
            SetEvent(done);
        });
        EXPECT_EQ(WaitForSingleObject(done, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
        caller.join();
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
        createMutex(name.c_str());
        EXPECT_FALSE(freeForOthers(name.c_str()));

        HANDLE locked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::thread second([&] {
            lockMutex(name.c_str());
            SetEvent(locked);
            WaitForSingleObject(go, kPatience);
            releaseMutex(name.c_str());
        });
        if (killed)
            other.kill();
        else
            EXPECT_TRUE(other.call("release " + name));
        EXPECT_EQ(WaitForSingleObject(locked, kPatience), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_FALSE(freeForOthers(name.c_str()));  // the second thread holds it
        SetEvent(go);
        second.join();
        EXPECT_TRUE(freeForOthers(name.c_str()));
        CloseHandle(go);
        CloseHandle(locked);
    }
}

// The other process's part: "create NAME", "lock NAME" and "release NAME",
// each answered with '+' once done.
TEST(NamedMutexPeer, DISABLED_CallsTheMutexFunctions) {
    if (!std::getenv("NAMED_MUTEX_PEER")) GTEST_SKIP() << "run by the tests of other processes";
    FILE * commands = fdopen(3, "r");
    ASSERT_NE(commands, nullptr);
    char line[1024];
    while (std::fgets(line, sizeof line, commands)) {
        std::string command(line, std::strlen(line) - 1);
        std::string name = command.substr(command.find(' ') + 1);
        if (command.compare(0, 7, "create ") == 0) createMutex(name.c_str());
        if (command.compare(0, 5, "lock ") == 0) lockMutex(name.c_str());
        if (command.compare(0, 8, "release ") == 0) releaseMutex(name.c_str());
        if (write(3, "+", 1) != 1) break;
    }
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
