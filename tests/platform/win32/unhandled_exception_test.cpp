/*
 * Checks that the platform turns fatal POSIX signals into Win32 exceptions and passes them to the
 * filter set by SetUnhandledExceptionFilter. Each crash runs in a gtest death-test child, so a
 * filter installed there never reaches the test process. The filters print to standard error, and
 * the expected text is matched against that output. A filter that takes the exception makes the
 * process exit with platform::testing::crashExitStatus. A filter that declines leaves the signal
 * to end the process as before, and a fault inside the filter ends the process with SIGSEGV.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include "platform/testing.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Maps a page with no access rights, so any write to it raises SIGSEGV.
void * guardPage() {
    return mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

void writeTo(void * page) {
    *static_cast<int volatile *>(page) = 1;
}

// Set by the guard-page case before it writes, so the filter can compare it with the faulting
// address.
void * touchedPage = nullptr;

// Reports what it was given on standard error and takes the exception.
LONG reportingFilter(EXCEPTION_POINTERS * info) {
    EXCEPTION_RECORD const * r = info->ExceptionRecord;
    // With fewer than two parameters there is no faulting address to check, so the address counts
    // as right; otherwise the second parameter must be the page that was written.
    bool touchedRight = r->NumberParameters < 2 || r->ExceptionInformation[1] == reinterpret_cast<ULONG_PTR>(touchedPage);
    std::fprintf(stderr, "code=%08X at=%s parameters=%u %s\n", r->ExceptionCode,
                 r->ExceptionAddress && info->ContextRecord->InstructionPointer ==
                         reinterpret_cast<uintptr_t>(r->ExceptionAddress) ? "pc" : "none",
                 r->NumberParameters, touchedRight ? "address-ok" : "address-wrong");
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG decliningFilter(EXCEPTION_POINTERS *) { return EXCEPTION_CONTINUE_SEARCH; }

LONG faultingFilter(EXCEPTION_POINTERS *) {
    writeTo(guardPage());
    return EXCEPTION_EXECUTE_HANDLER;
}

// A segmentation fault that the filter declines may end by the signal or, under a sanitizer, with
// its own nonzero exit status, which must differ from the status a taking filter gives.
bool killedOrReportedBySanitizer(int status) {
    return WIFSIGNALED(status) ||
           (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != platform::testing::crashExitStatus);
}

}  // namespace

TEST(UnhandledExceptionFilter, SeesEachFatalSignalAsItsExceptionCode) {
    struct Case {
        char const * what;
        void (*crash)();
        char const * expected;
    };
    // Each expected text is a regular expression searched for in the child's standard error, so
    // the shorter entries check only the code.
    Case const cases[] = {
        {"write to a guard page", [] { writeTo(touchedPage = guardPage()); }, "code=C0000005 at=pc parameters=2 address-ok"},
        {"abort", [] { std::abort(); }, "code=40000015 at=pc parameters=0"},
        {"illegal instruction", [] { raise(SIGILL); }, "code=C000001D"},
        {"bus error", [] { raise(SIGBUS); }, "code=C0000006"},
        {"arithmetic fault", [] { raise(SIGFPE); }, "code=C0000090"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                SetUnhandledExceptionFilter(reportingFilter);
                c.crash();
            },
            ::testing::ExitedWithCode(platform::testing::crashExitStatus), c.expected);
    }
}

TEST(UnhandledExceptionFilter, DecliningHandsTheSignalToTheEarlierHandling) {
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(decliningFilter);
            writeTo(guardPage());
        },
        killedOrReportedBySanitizer, "");
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(decliningFilter);
            raise(SIGILL);
        },
        ::testing::KilledBySignal(SIGILL), "");
}

TEST(UnhandledExceptionFilter, FaultInsideTheFilterEndsTheProcess) {
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(faultingFilter);
            writeTo(guardPage());
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

TEST(UnhandledExceptionFilter, NullFilterRestoresTheEarlierHandling) {
    // Runs in the test process itself rather than a death-test child, so no filter is set yet.
    // Each call returns the filter it replaces, and null puts back the earlier handling, under
    // which SIGILL kills the child.
    EXPECT_EQ(SetUnhandledExceptionFilter(reportingFilter), nullptr);
    EXPECT_EQ(SetUnhandledExceptionFilter(decliningFilter), &reportingFilter);
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), &decliningFilter);
    EXPECT_EXIT(raise(SIGILL), ::testing::KilledBySignal(SIGILL), "");
}
