#pragma once
// Paths that are not regular files, as a hostile caller hands them to a
// reader of game data, and a guard that fails a test blocked on one of them
// instead of letting it stall the run.
#include "support/temp_dir.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

struct SpecialFile {
    char const * what;
    std::string path;
    bool directory;
};

// A FIFO with no writer (made in the directory), a device that never ends,
// two kernel files that say they are empty, and a directory.
inline std::vector<SpecialFile> specialFiles(TempDir const & dir, std::string const & fifoName = "pipe") {
    std::string const fifo = dir / fifoName;
    mkfifo(fifo.c_str(), 0600);
    return {
        {"a FIFO with no writer", fifo, false},
        {"a device that never ends", "/dev/zero", false},
        {"a kernel file that says it is empty", "/proc/self/status", false},
        {"another one", "/proc/self/cmdline", false},
        {"a directory", dir.path(), true},
    };
}

// Ends the process with a message when the test is still running after the
// given time: a reader waiting on a FIFO would otherwise wait for ever.
class BlockingGuard {
public:
    explicit BlockingGuard(unsigned seconds = 20) {
        struct sigaction action {};
        action.sa_handler = [](int) {
            static char const text[] = "\nblocked on a file that is not a regular file\n";
            ssize_t const ignored = write(2, text, sizeof text - 1);
            (void)ignored;
            _exit(1);
        };
        sigaction(SIGALRM, &action, &mPrevious);
        alarm(seconds);
    }
    ~BlockingGuard() {
        alarm(0);
        sigaction(SIGALRM, &mPrevious, nullptr);
    }
    BlockingGuard(BlockingGuard const &) = delete;
    BlockingGuard & operator=(BlockingGuard const &) = delete;

private:
    struct sigaction mPrevious {};
};
