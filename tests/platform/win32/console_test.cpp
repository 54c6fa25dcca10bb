/*
 * Tests the Win32 console and monitor calls, capturing console output through a POSIX
 * pseudo-terminal. TerminalStdout points standard output at the slave end of a pseudo-terminal
 * while it lives, and a test reads what was written from the master end. The console tests check
 * that only one console exists at a time, that its handle stops working after FreeConsole, and
 * that text attributes come out as ANSI colour sequences. The monitor test installs a two-monitor
 * list, checks enumeration, primary lookup and work areas, and then moves the console window from
 * one monitor to the other. Each test frees any console it allocates before it ends.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include "platform/testing.h"

#include <pty.h>
#include <unistd.h>

#include <string>

namespace {

// Standard output redirected into a pseudo-terminal while it lives.
class TerminalStdout {
public:
    TerminalStdout() {
        // If openpty fails, mSaved stays -1, so ok() is false and restore() leaves standard output
        // alone.
        if (openpty(&mMaster, &mSlave, nullptr, nullptr, nullptr) != 0) return;
        // Flushing first keeps bytes already buffered by stdio going to the old target rather than
        // the terminal.
        std::fflush(stdout);
        mSaved = dup(STDOUT_FILENO);
        dup2(mSlave, STDOUT_FILENO);
    }
    ~TerminalStdout() {
        restore();
        if (mMaster >= 0) close(mMaster);
    }
    bool ok() const { return mSaved >= 0; }
    // The slave is closed before reading. The loop stops at the first short read, so four bytes
    // such as "text" take a single read, and only a full 256-byte read goes round again.
    std::string restoreAndRead() {
        restore();
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(mMaster, buffer, sizeof(buffer))) > 0) {
            text.append(buffer, static_cast<size_t>(n));
            if (static_cast<size_t>(n) < sizeof(buffer)) break;
        }
        return text;
    }

private:
    // Each descriptor is reset to -1 after it is closed, so calling this from both restoreAndRead
    // and the destructor closes nothing twice.
    void restore() {
        if (mSaved >= 0) {
            dup2(mSaved, STDOUT_FILENO);
            close(mSaved);
            mSaved = -1;
        }
        if (mSlave >= 0) {
            close(mSlave);
            mSlave = -1;
        }
    }
    int mMaster = -1, mSlave = -1, mSaved = -1;
};

}  // namespace

TEST(ProcessConsole, ThereIsOneConsoleAndItsHandleDiesWithIt) {
    // This relies on no earlier test having left a console allocated.
    ASSERT_EQ(platform::testing::allocatedConsoleCount(), 0);
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), nullptr);
    EXPECT_FALSE(FreeConsole());

    ASSERT_TRUE(AllocConsole());
    // While a console exists, a second allocation fails with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(AllocConsole());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), output);

    ASSERT_TRUE(FreeConsole());
    DWORD written = 99;
    // A handle fetched before FreeConsole is dead afterwards, and the failed write still sets
    // written to 0 from 99.
    EXPECT_FALSE(WriteConsoleA(output, "x", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(SetConsoleTextAttribute(output, FOREGROUND_RED));
    CONSOLE_SCREEN_BUFFER_INFO info;
    EXPECT_FALSE(GetConsoleScreenBufferInfo(output, &info));
    EXPECT_EQ(platform::testing::allocatedConsoleCount(), 0);
}

TEST(ProcessConsole, TerminalShowsTheAttributeAsAnsiColours) {
    struct Case {
        WORD attribute;
        char const * expected;
    };
    // White without intensity prints bare text. Intensity selects the bright codes, for example 94
    // for blue instead of 34, and background bits add a second code after a semicolon.
    Case const cases[] = {
        {FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE, "text"},
        {FOREGROUND_RED, "\x1b[31mtext\x1b[0m"},
        {FOREGROUND_BLUE | FOREGROUND_INTENSITY, "\x1b[94mtext\x1b[0m"},
        {FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY, "\x1b[93mtext\x1b[0m"},
        {FOREGROUND_GREEN | BACKGROUND_RED | BACKGROUND_BLUE, "\x1b[32;45mtext\x1b[0m"},
        {FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY | BACKGROUND_BLUE |
             BACKGROUND_INTENSITY,
         "\x1b[97;104mtext\x1b[0m"},
    };
    ASSERT_TRUE(AllocConsole());
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    for (Case const & c : cases) {
        // A fresh terminal for each case means each read returns only that case's output.
        TerminalStdout terminal;
        ASSERT_TRUE(terminal.ok());
        ASSERT_TRUE(SetConsoleTextAttribute(output, c.attribute));
        DWORD written = 0;
        EXPECT_TRUE(WriteConsoleA(output, "text", 4, &written, nullptr));
        EXPECT_EQ(written, 4u);
        EXPECT_EQ(terminal.restoreAndRead(), c.expected) << c.attribute;
    }
    EXPECT_TRUE(FreeConsole());
}

TEST(Monitors, EnumerationAndInformationFollowTheTestList) {
    // The third field marks the second monitor as primary, and the first monitor's work area stops
    // 30 pixels short of its bottom (738 against 768).
    platform::testing::setMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 738}, false},
                                    {{1024, 0, 2048, 768}, {1024, 0, 2048, 768}, true}});
    std::vector<HMONITOR> seen;
    // The lambda captures nothing, so it converts to the enumeration callback, and the vector
    // reaches it through the LPARAM.
    auto collect = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HMONITOR> *>(data)->push_back(monitor);
        return TRUE;
    };
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.size(), 2u);

    HMONITOR primary = MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY);
    EXPECT_EQ(primary, seen[1]);
    EXPECT_EQ(MonitorFromWindow(nullptr, MONITOR_DEFAULTTONULL), nullptr);

    MONITORINFO info = {};
    info.cbSize = sizeof(MONITORINFO);
    ASSERT_TRUE(GetMonitorInfoA(seen[0], &info));
    EXPECT_EQ(info.rcWork.bottom, 738);
    EXPECT_EQ(info.dwFlags, 0u);
    ASSERT_TRUE(GetMonitorInfoA(primary, &info));
    EXPECT_EQ(info.rcMonitor.left, 1024);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
    // A cbSize of 39 is refused.
    info.cbSize = 39;
    EXPECT_FALSE(GetMonitorInfoA(primary, &info));

    // The console window lies on the monitor under its top-left corner.
    ASSERT_TRUE(AllocConsole());
    // GetConsoleWindow is looked up at run time, and the pointer is cast through a plain function
    // pointer type to reach its real signature.
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    auto getConsoleWindow =
        reinterpret_cast<HWND (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetConsoleWindow")));
    ASSERT_NE(getConsoleWindow, nullptr);
    HWND console = getConsoleWindow();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(MonitorFromWindow(console, MONITOR_DEFAULTTONULL), seen[0]);
    // x = 1500 lies in the second monitor's range of 1024 to 2048.
    EXPECT_TRUE(SetWindowPos(console, nullptr, 1500, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(MonitorFromWindow(console, MONITOR_DEFAULTTONULL), seen[1]);
    // A pointer that is not a window handle is refused.
    EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(&info), nullptr, 0, 0, 0, 0, SWP_NOSIZE));
    EXPECT_TRUE(FreeConsole());
    EXPECT_EQ(getConsoleWindow(), nullptr);

    // The default monitor list is put back for the tests that follow.
    platform::testing::resetMonitors();
}
