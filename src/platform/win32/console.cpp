/*
 * Emulates one process console. AllocConsole creates the output handle and opens the console
 * window, and FreeConsole closes both. WriteConsoleA sends bytes either to a capture list or to
 * the process's standard output. On standard output, the text is wrapped in ANSI colour escapes
 * when the attribute is not the default and stdout is a terminal. All state is in one
 * ProcessConsole, and every entry point holds its mutex. The testing functions switch capture on
 * and off, read or clear the captured writes, and report whether a console is allocated.
 */
#include "windows.h"
#include "platform/testing/console.h"
#include "win32/handle_internals.h"
#include "win32/window_internals.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Stands behind the console's output handle.
struct ConsoleBuffer : platform::win32::KernelObject {};

// Grey text on black, the value a new console starts with and the one written without escapes.
WORD const kDefaultAttribute = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

struct ProcessConsole {
    std::mutex lock;
    bool allocated = false;
    HANDLE output = nullptr;
    WORD attribute = kDefaultAttribute;
    bool capturing = false;
    // Each write is stored with the attribute in effect when it was made.
    std::vector<platform::testing::ConsoleWrite> captured;
};

ProcessConsole & console() {
    static ProcessConsole * instance = new ProcessConsole;  // outlives static destructors
    return *instance;
}

// After FreeConsole, allocated is false, so a handle from the earlier allocation is rejected.
bool isConsoleOutput(ProcessConsole const & c, HANDLE handle) {
    return c.allocated && handle && handle == c.output;
}

// ANSI colour index of the red, green and blue bits (Windows has blue as bit 0).
int ansiColour(WORD bits) {
    // Example: red plus green gives 3 (ANSI yellow), and blue alone gives 4.
    return ((bits & FOREGROUND_RED) ? 1 : 0) | ((bits & FOREGROUND_GREEN) ? 2 : 0) | ((bits & FOREGROUND_BLUE) ? 4 : 0);
}

// Example: bright red on blue (attribute 0x1C) gives foreground 1 + 90 = 91 and background 4 + 40
// = 44, which is "\x1b[91;44m".
std::string ansiSequence(WORD attribute) {
    int fg = ansiColour(attribute) + ((attribute & FOREGROUND_INTENSITY) ? 90 : 30);
    std::string sequence = "\x1b[" + std::to_string(fg);
    WORD background = static_cast<WORD>(attribute >> 4);
    // A black background is left out, so the terminal's own background shows.
    if (background & (FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY)) {
        int bg = ansiColour(background) + ((background & FOREGROUND_INTENSITY) ? 100 : 40);
        sequence += ";" + std::to_string(bg);
    }
    return sequence + "m";
}

// Loops over partial writes and stops silently on an error or a zero-byte write.
void writeAll(int fd, char const * data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;  // output errors are the caller's to ignore, as on a closed console
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

BOOL AllocConsole() {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    // Only one console at a time; a second AllocConsole fails until FreeConsole.
    if (c.allocated) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.allocated = true;
    c.output = platform::win32::openHandle(std::make_shared<ConsoleBuffer>());
    c.attribute = kDefaultAttribute;
    platform::win32::openConsoleWindow();
    return TRUE;
}

BOOL FreeConsole() {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.allocated) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    c.allocated = false;
    // Closed while the lock is held; isConsoleOutput now rejects this handle.
    CloseHandle(c.output);
    c.output = nullptr;
    platform::win32::closeConsoleWindow();
    return TRUE;
}

HANDLE GetStdHandle(DWORD stdHandle) {
    if (stdHandle != STD_INPUT_HANDLE && stdHandle != STD_OUTPUT_HANDLE && stdHandle != STD_ERROR_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    // Output and error share the one screen buffer; console input is not modelled.
    if (!c.allocated || stdHandle == STD_INPUT_HANDLE) return nullptr;
    return c.output;
}

BOOL WriteConsoleA(HANDLE handle, VOID const * buffer, DWORD length, LPDWORD written, LPVOID) {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    // Zeroed first, so every failure reports nothing written.
    if (written) *written = 0;
    if (!isConsoleOutput(c, handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!buffer && length > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Exactly length bytes are taken, embedded nulls included.
    std::string text(static_cast<char const *>(buffer), length);
    if (c.capturing) {
        c.captured.push_back({text, c.attribute});
    } else {
        std::fflush(stdout);  // keep order with stdio output of the process
        bool coloured = c.attribute != kDefaultAttribute && isatty(STDOUT_FILENO);
        // Each coloured write ends with a reset, so the colour never leaks into later stdio
        // output.
        if (coloured) text = ansiSequence(c.attribute) + text + "\x1b[0m";
        writeAll(STDOUT_FILENO, text.data(), text.size());
    }
    // Reports the full length even if writeAll stopped early.
    if (written) *written = length;
    return TRUE;
}

BOOL SetConsoleTextAttribute(HANDLE handle, WORD attributes) {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!isConsoleOutput(c, handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Any WORD is stored as given; the buffer-info call reports it back unchanged.
    c.attribute = attributes;
    return TRUE;
}

BOOL GetConsoleScreenBufferInfo(HANDLE handle, PCONSOLE_SCREEN_BUFFER_INFO info) {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!isConsoleOutput(c, handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An 80 x 300 buffer showing its first 25 lines; the cursor is not tracked.
    info->dwSize = {80, 300};
    // The cursor position is always reported as (0, 0).
    info->dwCursorPosition = {0, 0};
    info->wAttributes = c.attribute;
    info->srWindow = {0, 0, 79, 24};
    info->dwMaximumWindowSize = {80, 300};
    return TRUE;
}

namespace platform {
namespace testing {

void captureConsoleOutput(bool enable) {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    // Switching capture does not clear what was already captured; clearConsoleOutput does that.
    c.capturing = enable;
}

std::vector<ConsoleWrite> capturedConsoleWrites() {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    // Returns a copy, so the caller's vector is not affected by later writes.
    return c.captured;
}

std::string capturedConsoleText() {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    std::string text;
    for (ConsoleWrite const & piece : c.captured) text += piece.text;
    return text;
}

void clearConsoleOutput() {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    c.captured.clear();
}

int allocatedConsoleCount() {
    ProcessConsole & c = console();
    std::lock_guard<std::mutex> guard(c.lock);
    // Always 0 or 1, because only one console can be allocated.
    return c.allocated ? 1 : 0;
}

}  // namespace testing
}  // namespace platform
