#include "windows.h"
#include "platform/testing/debug.h"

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
        s.captured += text;
    } else {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    std::string narrow;
    for (; *text; ++text) {
        wchar_t c = *text;
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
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
