/*
 * Win32 sinks for console lines. A file-local count shares the one process console among all
 * console contexts: every constructor, copies included, acquires it and every destructor releases
 * it. The console is freed only when the count returns to zero, and only if this code allocated
 * it. Text goes to the standard output handle through WriteConsoleA, or to the debugger through
 * OutputDebugStringA. The multi-monitor context looks up GetConsoleWindow at run time and moves
 * the console window away from the game window's monitor.
 */
#include "engine/console/ConsoleRenderingContexts.h"

#include <cstring>

namespace con {

namespace {

// Every console context shares the process's single console, so none may
// free it while another still writes into it.
struct ConsoleShare {
    // The number of live console contexts.
    int users = 0;
    bool allocatedHere = false;  // a console the process had already is not ours to free
};
ConsoleShare gConsoleShare;

HANDLE acquireConsole() {
    // Only the first acquirer calls AllocConsole. It fails when the process already has a console,
    // which leaves allocatedHere false, so that console is never freed here.
    if (gConsoleShare.users++ == 0) gConsoleShare.allocatedHere = AllocConsole() != FALSE;
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

void releaseConsole() {
    // A release without a matching acquire does nothing, so the count never goes below zero.
    if (gConsoleShare.users <= 0) return;
    if (--gConsoleShare.users == 0 && gConsoleShare.allocatedHere) {
        FreeConsole();
        gConsoleShare.allocatedHere = false;
    }
}

void writeConsole(HANDLE output, std::string const & text) {
    DWORD written = 0;
    // The length comes from strlen, so for text "ab\0c" only two bytes are written. The written
    // count is not looked at.
    WriteConsoleA(output, text.c_str(), static_cast<DWORD>(std::strlen(text.c_str())), &written, nullptr);
}

// Found at run time: older systems have no GetConsoleWindow.
typedef HWND(WINAPI * GetConsoleWindowProc)();
GetConsoleWindowProc gGetConsoleWindow = nullptr;

void resolveGetConsoleWindow() {
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    FARPROC proc = kernel ? GetProcAddress(kernel, "GetConsoleWindow") : nullptr;
    // Stays null when kernel32 or the export cannot be found; placeConsoleWindow then leaves the
    // window alone.
    gGetConsoleWindow = reinterpret_cast<GetConsoleWindowProc>(reinterpret_cast<void (*)()>(proc));
}

struct MonitorSearch {
    HMONITOR exclude;
    HMONITOR found;
};

// Returning FALSE stops the enumeration at the first monitor that is not excluded. Example: window
// on monitor A, monitors A and B: A returns TRUE and goes on, B is stored and the enumeration
// stops.
BOOL CALLBACK findOtherMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MonitorSearch * search = reinterpret_cast<MonitorSearch *>(data);
    if (monitor == search->exclude) return TRUE;
    search->found = monitor;
    return FALSE;
}

}  // namespace

CW32MultiMonitorConsoleRenderingContext::CW32MultiMonitorConsoleRenderingContext(HWND window)
    : mWindow(window), mOutput(acquireConsole()) {
    resolveGetConsoleWindow();
    placeConsoleWindow();
}

CW32MultiMonitorConsoleRenderingContext::CW32MultiMonitorConsoleRenderingContext(
    CW32MultiMonitorConsoleRenderingContext const & other)
    : IConsoleRenderingContext(other), mWindow(other.mWindow), mOutput(acquireConsole()) {}

CW32MultiMonitorConsoleRenderingContext & CW32MultiMonitorConsoleRenderingContext::operator=(
    CW32MultiMonitorConsoleRenderingContext const & other) {
    // Both objects already hold a share, so the count stays as it is.
    mWindow = other.mWindow;
    mOutput = other.mOutput;
    return *this;
}

CW32MultiMonitorConsoleRenderingContext::~CW32MultiMonitorConsoleRenderingContext() { releaseConsole(); }

void CW32MultiMonitorConsoleRenderingContext::write(std::string const & text) { writeConsole(mOutput, text); }

void CW32MultiMonitorConsoleRenderingContext::placeConsoleWindow() {
    // A window on no monitor counts as being on the primary one, so the primary monitor is
    // excluded.
    MonitorSearch search = {MonitorFromWindow(mWindow, MONITOR_DEFAULTTOPRIMARY), nullptr};
    EnumDisplayMonitors(nullptr, nullptr, findOtherMonitor, reinterpret_cast<LPARAM>(&search));
    if (!gGetConsoleWindow) return;
    HWND console = gGetConsoleWindow();
    if (search.found) {
        MONITORINFO info;
        std::memset(&info, 0, sizeof(info));
        info.cbSize = sizeof(MONITORINFO);
        if (GetMonitorInfoA(search.found, &info))
            SetWindowPos(console, mWindow, info.rcWork.left, info.rcWork.top, 0, 0, SWP_NOSIZE);
    } else {
        // With a single monitor, the console window is minimised.
        CloseWindow(console);
    }
}

CW32ColoredMultiMonitorConsoleRenderingContext::CW32ColoredMultiMonitorConsoleRenderingContext(HWND window,
                                                                                               unsigned short color)
    : CW32MultiMonitorConsoleRenderingContext(window), mColor(color) {}

CW32ColoredMultiMonitorConsoleRenderingContext::~CW32ColoredMultiMonitorConsoleRenderingContext() = default;

void CW32ColoredMultiMonitorConsoleRenderingContext::write(std::string const & text) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    // When the buffer info cannot be read, the text is written without colour, because there would
    // be no attribute to restore.
    if (!GetConsoleScreenBufferInfo(mOutput, &info)) {
        CW32MultiMonitorConsoleRenderingContext::write(text);
        return;
    }
    SetConsoleTextAttribute(mOutput, mColor);
    CW32MultiMonitorConsoleRenderingContext::write(text);
    SetConsoleTextAttribute(mOutput, info.wAttributes);
}

// The window is only stored; this context never moves the console.
CW32StdConsoleRenderingContext::CW32StdConsoleRenderingContext(HWND window)
    : mWindow(window), mOutput(acquireConsole()) {}

CW32StdConsoleRenderingContext::CW32StdConsoleRenderingContext(CW32StdConsoleRenderingContext const & other)
    : IConsoleRenderingContext(other), mWindow(other.mWindow), mOutput(acquireConsole()) {}

CW32StdConsoleRenderingContext & CW32StdConsoleRenderingContext::operator=(
    CW32StdConsoleRenderingContext const & other) {
    mWindow = other.mWindow;
    mOutput = other.mOutput;
    return *this;
}

CW32StdConsoleRenderingContext::~CW32StdConsoleRenderingContext() { releaseConsole(); }

void CW32StdConsoleRenderingContext::write(std::string const & text) { writeConsole(mOutput, text); }

CWDebugConsoleRenderingContext::CWDebugConsoleRenderingContext() = default;

CWDebugConsoleRenderingContext::~CWDebugConsoleRenderingContext() = default;

// Also stops at the first zero byte, since only c_str is passed.
void CWDebugConsoleRenderingContext::write(std::string const & text) { OutputDebugStringA(text.c_str()); }

}  // namespace con
