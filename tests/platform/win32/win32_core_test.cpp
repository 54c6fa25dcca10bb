/*
 * Tests the core Win32 layer built on POSIX: type sizes and HRESULT macros, the mapping from errno
 * to the last error, FormatMessageA text, and kernel handle lifetime. It also covers the test and
 * real clocks, built-in modules found by LoadLibraryA, and captured debug output. No fixture
 * resets the test clock or debug capture, so tests that turn them on turn them off again at their
 * end.
 */
#include <gtest/gtest.h>

#include <ctime>

#include <windows.h>
#include "platform/testing.h"
#include "win32/error_internals.h"
#include "win32/handle_internals.h"
#include "win32/module_internals.h"

#include <cerrno>

TEST(Win32Types, HaveTheWindowsSizes) {
    EXPECT_EQ(sizeof(DWORD), 4u);
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(UINT), 4u);
    EXPECT_EQ(sizeof(HRESULT), 4u);
    EXPECT_EQ(sizeof(WPARAM), sizeof(void *));
    EXPECT_EQ(sizeof(LPARAM), sizeof(void *));
    EXPECT_EQ(sizeof(HANDLE), sizeof(void *));
    // FAILED looks only at the top bit, and S_FALSE counts as success even though it is not S_OK.
    EXPECT_TRUE(FAILED(0x88760868));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    // The Win32 facility and the failure bit are placed above the error code, which is 2 here.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), static_cast<HRESULT>(0x80070002u));
}

TEST(Win32Errors, ErrnoMapsToTheCodesTheEngineTests) {
    struct Case { int err; DWORD code; };
    Case const cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_ALREADY_EXISTS}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY}, {EINVAL, ERROR_INVALID_PARAMETER},
    };
    for (Case const & c : cases) {
        // setLastErrorFromErrno reads errno, stores the mapped code as the last error and returns
        // that code, so both checks must agree.
        errno = c.err;
        EXPECT_EQ(platform::win32::setLastErrorFromErrno(), c.code) << c.err;
        EXPECT_EQ(GetLastError(), c.code);
    }
}

TEST(Win32Errors, FormatMessageAllocatesTheSystemText) {
    char * text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, the buffer argument is the address of a pointer that
    // receives a buffer, which the caller frees with LocalFree.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_GT(n, 0u);
    EXPECT_STREQ(text, "Access is denied.\r\n");
    LocalFree(text);
}

TEST(Win32Handles, ClosingTwiceFailsWithInvalidHandle) {
    struct Thing : platform::win32::KernelObject {};
    // Compared against its earlier value rather than zero, so handles already open before the test
    // do not matter.
    size_t before = platform::testing::openHandleCount();
    HANDLE h = platform::win32::openHandle(std::make_shared<Thing>());
    EXPECT_EQ(platform::testing::openHandleCount(), before + 1);
    EXPECT_TRUE(CloseHandle(h));
    // The first close drops the entry, so the second close finds no handle and sets
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(platform::testing::openHandleCount(), before);
}

TEST(Win32Clock, TestClockDrivesEveryClock) {
    platform::testing::useTestClock(true);
    platform::testing::setTestClockSeconds(12.5);
    LARGE_INTEGER count, frequency;
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // The counter divided by its frequency gives the test clock's seconds, and timeGetTime gives
    // the same time in milliseconds: 12.5 s becomes 12500.
    EXPECT_DOUBLE_EQ(static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart), 12.5);
    EXPECT_EQ(timeGetTime(), 12500u);
    platform::testing::setTestSystemTime(2009, 12, 31, 23, 59, 59);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2009);
    EXPECT_EQ(st.wDay, 31);
    EXPECT_EQ(st.wDayOfWeek, 4);  // a Thursday
    EXPECT_EQ(st.wSecond, 59);
    platform::testing::useTestClock(false);
}

TEST(Win32Clock, SystemTimeDatesMatchTheCalendar) {
    // The date is worked out without the C library's calendar, which may lock.
    struct Case {
        int year, month, day, hour, minute, second, weekday;
    };
    // The cases cover the epoch, a leap day in 2000 (divisible by 400), March 1 of 2100 (not a
    // leap year), the first second past the largest signed 32-bit count of seconds since 1970, and
    // a time before 1970. Weekdays count from 0 for Sunday.
    Case const cases[] = {{1970, 1, 1, 0, 0, 0, 4},      {2000, 2, 29, 12, 30, 1, 2}, {2100, 3, 1, 0, 0, 0, 1},
                          {2038, 1, 19, 3, 14, 8, 2},   {1969, 12, 31, 23, 59, 59, 3}};
    platform::testing::useTestClock(true);
    for (Case const & c : cases) {
        SCOPED_TRACE(c.year);
        // The last argument sets the milliseconds, which are checked below.
        platform::testing::setTestSystemTime(c.year, c.month, c.day, c.hour, c.minute, c.second, 250);
        SYSTEMTIME st;
        GetSystemTime(&st);
        EXPECT_EQ(st.wYear, c.year);
        EXPECT_EQ(st.wMonth, c.month);
        EXPECT_EQ(st.wDay, c.day);
        EXPECT_EQ(st.wHour, c.hour);
        EXPECT_EQ(st.wMinute, c.minute);
        EXPECT_EQ(st.wSecond, c.second);
        EXPECT_EQ(st.wMilliseconds, 250);
        EXPECT_EQ(st.wDayOfWeek, c.weekday);
    }
    platform::testing::useTestClock(false);
    // The real clock agrees with the C library's.
    std::time_t const before = std::time(nullptr);
    SYSTEMTIME st;
    GetSystemTime(&st);
    std::tm tm{};
    gmtime_r(&before, &tm);
    // Only year, month and weekday are compared, so the two reads may differ by a moment without
    // failing unless they straddle midnight.
    EXPECT_EQ(st.wYear, tm.tm_year + 1900);
    EXPECT_EQ(st.wMonth, tm.tm_mon + 1);
    EXPECT_EQ(st.wDayOfWeek, tm.tm_wday);
}

TEST(Win32Clock, RealCounterStartsNearProcessStartAndRuns) {
    LARGE_INTEGER a, b, f;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    // Sleeping 2 ms ensures the counter has advanced; a first reading under an hour shows the
    // counter starts near process start.
    Sleep(2);
    QueryPerformanceCounter(&b);
    EXPECT_GT(b.QuadPart, a.QuadPart);
    EXPECT_LT(static_cast<double>(a.QuadPart) / static_cast<double>(f.QuadPart), 3600.0);
}

TEST(Win32Modules, BuiltinModulesResolveByNameAndCanBeHidden) {
    // The unary plus turns the capture-less lambda into a plain function pointer, which can be
    // cast to FARPROC.
    platform::win32::registerBuiltinModule("TESTLIB.DLL", "Answer", reinterpret_cast<FARPROC>(+[]() -> INT_PTR { return 42; }));
    // Registered in capitals and loaded in lower case, so built-in module names match without
    // regard to case.
    HMODULE m = LoadLibraryA("testlib.dll");
    ASSERT_NE(m, nullptr);
    FARPROC proc = GetProcAddress(m, "Answer");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(), 42);
    EXPECT_EQ(GetProcAddress(m, "Missing"), nullptr);
    // A path with directories does not match the built-in name and fails with ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(LoadLibraryA("/no/such/dir/TESTLIB.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A hidden module fails to load; unhiding it afterwards makes it loadable again for later
    // tests.
    platform::testing::hideBuiltinModule("TESTLIB.DLL", true);
    EXPECT_EQ(LoadLibraryA("TESTLIB.DLL"), nullptr);
    platform::testing::hideBuiltinModule("TESTLIB.DLL", false);
    char path[MAX_PATH];
    // A null module asks for the executable's own path, and the result is the path's length.
    EXPECT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
}

TEST(Win32Debug, DebugOutputIsCaptured) {
    platform::testing::captureDebugOutput(true);
    platform::testing::clearDebugOutput();
    // Successive strings are joined with no separator.
    OutputDebugStringA("one ");
    OutputDebugStringA("two");
    EXPECT_EQ(platform::testing::capturedDebugOutput(), "one two");
    // Wide text reaches the terminal or log file as UTF-8.
    platform::testing::clearDebugOutput();
    // Includes a character beyond the 16-bit range, which becomes four UTF-8 bytes.
    OutputDebugStringW(L"caf\u00e9 \u20ac \U0001F600");
    EXPECT_EQ(platform::testing::capturedDebugOutput(), "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
    platform::testing::captureDebugOutput(false);
}
