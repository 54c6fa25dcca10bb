#pragma once
// Another process for tests of what processes share: the test program again,
// running only one (disabled) test, the peer, which obeys one command a line
// on its fd 3 and answers each with one line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern "C" char ** environ;

namespace testpeer {

constexpr int kPatienceMs = 10000;

class Process {
public:
    // test: the peer's full name ("Suite.DISABLED_Name"). environment:
    // variables to set ("NAME=value") or, without '=', to unset.
    explicit Process(std::string const & test, std::vector<std::string> const & environment = {}) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        int const peerEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);  // clear of fd 3, where it goes
        close(ends[1]);
        channel_ = ends[0];
        auto nameOf = [](std::string const & v) { return v.substr(0, v.find('=')); };
        std::vector<std::string> variables;
        for (char ** e = environ; *e; ++e) {
            bool changed = std::any_of(environment.begin(), environment.end(),
                                       [&](std::string const & x) { return nameOf(x) == nameOf(*e); });
            if (!changed) variables.push_back(*e);
        }
        for (std::string const & x : environment) {
            if (x.find('=') != std::string::npos) variables.push_back(x);
        }
        variables.push_back("TEST_PEER=1");
        std::vector<char *> envp;
        for (std::string & v : variables) envp.push_back(&v[0]);
        envp.push_back(nullptr);
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        std::string program(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        std::string filter = "--gtest_filter=" + test;
        std::string disabled = "--gtest_also_run_disabled_tests";
        char * argv[] = {&program[0], &filter[0], &disabled[0], nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, peerEnd, 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(peerEnd);
    }
    ~Process() {
        if (pid_) kill();
        if (channel_ >= 0) close(channel_);
    }
    Process(Process const &) = delete;
    Process & operator=(Process const &) = delete;

    void send(std::string const & command) {
        std::string line = command + "\n";
        EXPECT_EQ(::send(channel_, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    }
    // The answer to the oldest command not yet answered; empty when none
    // comes within the patience.
    std::string answer() {
        size_t end;
        while ((end = pending_.find('\n')) == std::string::npos) {
            pollfd p{channel_, POLLIN, 0};
            char buffer[256];
            ssize_t n = poll(&p, 1, kPatienceMs) == 1 ? read(channel_, buffer, sizeof buffer) : 0;
            if (n <= 0) return std::string();
            pending_.append(buffer, static_cast<size_t>(n));
        }
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
    }
    std::string ask(std::string const & command) {
        send(command);
        return answer();
    }
    // Ends the peer as it would end by itself: whatever it holds still held.
    int finish() {
        shutdown(channel_, SHUT_WR);
        return reap();
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        reap();
    }

private:
    int reap() {
        int status = -1;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }

    pid_t pid_ = 0;
    int channel_ = -1;
    std::string pending_;
};

// Whether this process is a peer: the peer's test skips itself otherwise.
inline bool isPeer() { return std::getenv("TEST_PEER") != nullptr; }

// The peer's side: answers each command on fd 3 with what obey returns,
// until the test closes its end.
inline void serve(std::function<std::string(std::string const & verb, std::string const & argument)> const & obey) {
    FILE * commands = fdopen(3, "r");
    ASSERT_NE(commands, nullptr);
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, commands)) {
        std::string command = buffer;
        if (!command.empty() && command.back() == '\n') command.pop_back();
        size_t const space = command.find(' ');
        std::string const verb = command.substr(0, space);
        std::string const argument = space == std::string::npos ? "" : command.substr(space + 1);
        std::string line = obey(verb, argument) + "\n";
        if (write(3, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    }
}

}  // namespace testpeer
