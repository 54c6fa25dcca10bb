/*
 * Tests MiniDumper, which on a crash writes a text report named after the application and the
 * crash time, with labelled lines such as the exception code, the access, the thread and a
 * backtrace. Some tests call MiniDumper::topLevelFilter directly with a made-up access violation;
 * others crash for real inside EXPECT_EXIT children and read the report the handled crash left
 * beside the executable. The test clock fixes the crash time so each file name is known in
 * advance, and hiding the debug help library shows the dumper declining. TearDown undoes the
 * filter, the hidden module and the test clock after each test.
 */
#include <gtest/gtest.h>

#include "engine/app/MiniDumper.h"

#include <windows.h>
#include "platform/testing.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string executableDirectory() {
    char buffer[4096] = {};
    // readlink does not add a terminator, so only the n bytes it wrote are used.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    // Keeps the trailing slash: "/a/b/tests" gives "/a/b/". If readlink failed, rfind gives npos,
    // npos + 1 wraps to 0, and the result is empty, so paths become relative to the working
    // directory.
    return path.substr(0, path.rfind('/') + 1);
}

bool exists(std::string const & path) {
    struct stat st;
    // Only checks that the path is there; any stat failure counts as absent.
    return stat(path.c_str(), &st) == 0;
}

std::string readFile(std::string const & path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Copies the whole file; a file that cannot be opened gives an empty string.
    text << in.rdbuf();
    return text.str();
}

// The rest of the report line that starts with the label.
std::string lineValue(std::string const & report, std::string const & label) {
    // The leading newline makes the label match only at the start of a line, so a label on the
    // report's very first line is not found.
    size_t at = report.find("\n" + label);
    if (at == std::string::npos) return std::string();
    at += 1 + label.size();
    // For "\nThread: 42\n" and the label "Thread: " this gives "42"; on a last line with no
    // newline, find returns npos and substr stops at the end.
    return report.substr(at, report.find('\n', at) - at);
}

void setCrashTime() {
    // All crash tests share this fixed time, so their file names share one time suffix.
    platform::testing::useTestClock(true);
    platform::testing::setTestSystemTime(2009, 12, 31, 23, 59, 59);
}

// A made-up access violation, for calling the filter directly.
struct FakeException {
    EXCEPTION_RECORD record{};
    CONTEXT context{};
    // pointers holds the addresses of this object's own record and context, so a copy would still
    // point at the original's; each FakeException is used where it was made.
    EXCEPTION_POINTERS pointers{&record, &context};
    FakeException() {
        record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        record.ExceptionAddress = reinterpret_cast<PVOID>(0x1234);
        record.NumberParameters = 2;
        // The first parameter 1 and the address 0x10 must show in the report as "write of"
        // followed by that address in sixteen hex digits.
        record.ExceptionInformation[0] = 1;
        record.ExceptionInformation[1] = 0x10;
    }
};

class MiniDumperTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Undoes what tests change, so nothing carries into the next test.
        SetUnhandledExceptionFilter(nullptr);
        platform::testing::hideBuiltinModule("DBGHELP.DLL", false);
        platform::testing::useTestClock(false);
    }
};

}  // namespace

TEST_F(MiniDumperTest, DumpIsNamedAfterTheApplicationAndTheUtcTime) {
    struct Case {
        char const * applicationName;
        int year, month, day, hour, minute, second;
        char const * fileName;
    };
    Case const cases[] = {
        {"Game", 2009, 12, 31, 23, 59, 59, "Game-crash-09_12_31-23_59-59.dmp"},
        {nullptr, 2009, 12, 31, 23, 59, 59, "Application-crash-09_12_31-23_59-59.dmp"},
        {"Game", 2001, 2, 3, 4, 5, 6, "Game-crash-01_02_03-04_05-06.dmp"},
    };
    platform::testing::useTestClock(true);
    for (Case const & c : cases) {
        SCOPED_TRACE(c.fileName);
        std::string path = executableDirectory() + c.fileName;
        // Removes any leftover file so the existence check proves this call wrote it.
        std::remove(path.c_str());
        platform::testing::setTestSystemTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
        MiniDumper dumper(c.applicationName);
        FakeException exception;
        // The filter returns EXECUTE_HANDLER once a dump is written.
        EXPECT_EQ(MiniDumper::topLevelFilter(&exception.pointers), EXCEPTION_EXECUTE_HANDLER);
        ASSERT_TRUE(exists(path));
        std::string report = readFile(path);
        EXPECT_EQ(lineValue(report, "Exception code: "), "0xC0000005");
        EXPECT_EQ(lineValue(report, "Access: "), "write of 0x0000000000000010");
        // Called directly, the filter runs on the test's own thread.
        EXPECT_EQ(lineValue(report, "Thread: "), std::to_string(GetCurrentThreadId()));
        std::remove(path.c_str());
    }
}

TEST_F(MiniDumperTest, WithoutTheDebugHelpLibraryTheFilterDeclines) {
    setCrashTime();
    std::string path = executableDirectory() + "Declined-crash-09_12_31-23_59-59.dmp";
    std::remove(path.c_str());
    // The library is looked for when the dumper is made, not in the crash.
    platform::testing::hideBuiltinModule("DBGHELP.DLL", true);
    MiniDumper dumper("Declined");
    FakeException exception;
    // With no library the filter returns CONTINUE_SEARCH, leaving the exception to the next
    // handler, and writes no file.
    EXPECT_EQ(MiniDumper::topLevelFilter(&exception.pointers), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_FALSE(exists(path));
}

TEST_F(MiniDumperTest, DumpGoesToTheTemporaryDirectoryWhenTheProgramsOneRefusesIt) {
    setCrashTime();
    // The name leads into a directory that exists only under the temporary one.
    char temp[] = "/tmp/minidumper-XXXXXX";
    ASSERT_NE(mkdtemp(temp), nullptr);
    std::string tempDir = temp;
    ASSERT_EQ(mkdir((tempDir + "/only-here").c_str(), 0755), 0);
    ASSERT_FALSE(exists(executableDirectory() + "only-here"));
    char const * oldTmp = std::getenv("TMPDIR");
    std::string savedTmp = oldTmp ? oldTmp : "";
    // Points the temporary directory at the new one; the old value is put back at the end.
    setenv("TMPDIR", tempDir.c_str(), 1);

    // The name's directory exists only under the temporary directory, so writing beside the
    // executable fails and the dump lands there.
    MiniDumper dumper("only-here/Game");
    FakeException exception;
    EXPECT_EQ(MiniDumper::topLevelFilter(&exception.pointers), EXCEPTION_EXECUTE_HANDLER);
    std::string path = tempDir + "/only-here/Game-crash-09_12_31-23_59-59.dmp";
    EXPECT_TRUE(exists(path));

    if (oldTmp) setenv("TMPDIR", savedTmp.c_str(), 1);
    else unsetenv("TMPDIR");
    std::remove(path.c_str());
    rmdir((tempDir + "/only-here").c_str());
    rmdir(tempDir.c_str());
}

namespace {

void writeToAGuardPage() {
    // A page mapped with no access at all, so the write through it raises SIGSEGV.
    void * page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<int volatile *>(page) = 1;
}

// Volatile, so the compiler cannot see the bound and cut or flatten the recursion; the stack runs
// out long before it.
int volatile recursionLimit = 1 << 30;

int recurse(int depth) {
    if (depth > recursionLimit) return 0;
    // Each level holds a 512-byte frame and reads frame[0] after the call, so every frame stays
    // live and the call is not a tail call.
    char volatile frame[512];
    frame[depth % 512] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

void overflowTheStack() {
    // Printing the result keeps the recursion from being dropped as unused.
    std::printf("%d\n", recurse(0));
}

// The filter runs on the thread that crashed, here one the layer started.
void overflowAWorkersStack() {
    // The crash happens on a new thread, so the report's thread must differ from the process.
    HANDLE worker = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        overflowTheStack();
        return 0;
    }, nullptr, 0, nullptr);
    WaitForSingleObject(worker, INFINITE);
}

void crashIn(char const * applicationName, void (*crash)()) {
    setCrashTime();
    // The dumper lives while the crash happens, inside the death-test child.
    MiniDumper dumper(applicationName);
    crash();
}

}  // namespace

TEST_F(MiniDumperTest, RealCrashWritesTheSignalAndABacktrace) {
    struct Case {
        char const * applicationName;
        void (*crash)();
        char const * code;
        char const * signal;
    };
    Case const cases[] = {
        {"CrashBySegv", writeToAGuardPage, "0xC0000005", "11 (SIGSEGV)"},
        {"CrashByAbort", [] { std::abort(); }, "0x40000015", "6 (SIGABRT)"},
        // Handled on the alternate stack the filter's installation gave the thread.
        {"CrashByOverflow", overflowTheStack, "0xC0000005", "11 (SIGSEGV)"},
        {"CrashOnAWorker", overflowAWorkersStack, "0xC0000005", "11 (SIGSEGV)"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.applicationName);
        std::string path = executableDirectory() + c.applicationName + "-crash-09_12_31-23_59-59.dmp";
        std::remove(path.c_str());
        // A handled crash ends the child with crashExitStatus; the report is checked afterwards in
        // the parent.
        EXPECT_EXIT(crashIn(c.applicationName, c.crash), ::testing::ExitedWithCode(platform::testing::crashExitStatus), "");
        ASSERT_TRUE(exists(path));
        std::string report = readFile(path);
        EXPECT_EQ(lineValue(report, "Exception code: "), c.code) << report;
        EXPECT_EQ(lineValue(report, "Signal: ").substr(0, std::strlen(c.signal)), c.signal) << report;
        // For the access-violation cases the access is a write, and its address equals the fault
        // address line.
        if (std::string(c.code) == "0xC0000005") {
            EXPECT_EQ(lineValue(report, "Access: ").substr(0, 9), "write of ") << report;
            EXPECT_EQ(lineValue(report, "Access: ").substr(9), lineValue(report, "Fault address: ")) << report;
        }
        // Thread and process match only when the crash is on the main thread.
        EXPECT_EQ(lineValue(report, "Thread: ") == lineValue(report, "Process: "),
                  std::string(c.applicationName) != "CrashOnAWorker") << report;
        // The crashing thread's frames, down into this program.
        size_t frames = report.find("\nBacktrace:\n");
        ASSERT_NE(frames, std::string::npos) << report;
        // The backtrace, after its heading, must name test_app_crash.
        EXPECT_NE(report.find("test_app_crash", frames), std::string::npos) << report;
        std::remove(path.c_str());
    }
}

TEST_F(MiniDumperTest, CrashWithoutTheDebugHelpLibraryGetsTheSystemsHandling) {
    std::string path = executableDirectory() + "Unhandled-crash-09_12_31-23_59-59.dmp";
    std::remove(path.c_str());
    // The child must be killed by the signal or exit nonzero with some status other than
    // crashExitStatus.
    auto systemHandled = [](int status) {
        // Killed by the signal, or ended by a sanitizer's report: never the
        // quiet exit of a handled crash.
        return WIFSIGNALED(status) ||
               (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != platform::testing::crashExitStatus);
    };
    EXPECT_EXIT(
        {
            platform::testing::hideBuiltinModule("DBGHELP.DLL", true);
            crashIn("Unhandled", writeToAGuardPage);
        },
        systemHandled, "");
    // No dump may be written.
    EXPECT_FALSE(exists(path));
}
