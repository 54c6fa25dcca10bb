/*
 * Debug output goes to standard error, or, while a test has turned capture on, is appended to an
 * in-memory string. One lock guards the capture flag, the text and the writes. Wide strings are
 * converted to UTF-8 and then take the narrow path. No debugger is ever reported, and DebugBreak
 * does nothing.
 */
#include "windows.h"
#include "platform/testing/debug.h"
#include "win32/utf8.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace {
struct DebugSink {
    std::mutex lock;
    bool capturing = false;
    std::string captured;
};

DebugSink & sink() {
    static DebugSink * instance = new DebugSink;
    return *instance;
}
}  // namespace

void OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    DebugSink & s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.capturing) {
        // Captured text accumulates until clearDebugOutput. Turning capture off keeps it.
        s.captured += text;
    } else {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

// The debugger's output here is the process's standard error, a terminal or
// a file that reads UTF-8.
void OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    std::string narrow;
    for (; *text; ++text) {
        uint32_t code = static_cast<uint32_t>(*text);
        // Each element is taken as a whole code point. Surrogate values and values past 0x10FFFF
        // become U+FFFD.
        platform::win32::appendUtf8(narrow, code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) ? 0xFFFD : code);
    }
    OutputDebugStringA(narrow.c_str());
}

BOOL IsDebuggerPresent() { return FALSE; }

void DebugBreak() {}

namespace platform {
namespace testing {

void captureDebugOutput(bool enable) {
    DebugSink & s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.capturing = enable;
}

std::string capturedDebugOutput() {
    DebugSink & s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.captured;
}

void clearDebugOutput() {
    DebugSink & s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.captured.clear();
}

}  // namespace testing
}  // namespace platform
