// The built-in "DBGHELP.DLL". Its dump is a text report written from inside
// a fatal-signal handler, so it formats into a fixed buffer of its own and
// calls nothing that allocates once it has started.
#include <dbghelp.h>
#include "win32/crash_report.h"
#include "win32/module_internals.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// Bytes collect in a 512-byte buffer that is written with WriteFile when full or on flush. After a
// failed or short write, later flushes drop their data but still empty the buffer.
class ReportWriter {
public:
    explicit ReportWriter(HANDLE file) : file_(file) {}

    ReportWriter & text(char const * s) { return text(s, std::strlen(s)); }
    ReportWriter & text(char const * s, size_t n) {
        for (size_t i = 0; i < n; ++i) put(s[i]);
        return *this;
    }
    ReportWriter & decimal(long long value) {
        char digits[24];
        size_t n = 0;
        // The magnitude is taken in unsigned arithmetic so the most negative value works. For
        // -9223372036854775808 the result is 9223372036854775808, which no signed 64-bit type
        // holds.
        unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        // The do-while loop makes zero print as "0". Digits come out least significant first and
        // are emitted in reverse.
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (value < 0) put('-');
        while (n) put(digits[--n]);
        return *this;
    }
    ReportWriter & hex(unsigned long long value, int width) {
        static char const kDigits[] = "0123456789ABCDEF";
        text("0x");
        // The width is counted in hex digits, and higher digits are dropped. For example, value
        // 0x1A with width 8 prints 0x0000001A.
        for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) put(kDigits[(value >> shift) & 0xF]);
        return *this;
    }
    ReportWriter & address(void const * p) {
        // Two hex digits are printed per pointer byte, which is 16 on a 64-bit build.
        return hex(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)), static_cast<int>(sizeof(void *) * 2));
    }

    bool flush() {
        if (used_ && ok_) {
            DWORD written = 0;
            if (!WriteFile(file_, buffer_, static_cast<DWORD>(used_), &written, nullptr) || written != used_) ok_ = false;
        }
        used_ = 0;
        return ok_;
    }

private:
    void put(char c) {
        // A full buffer is written out before the next byte is stored.
        if (used_ == sizeof(buffer_)) flush();
        buffer_[used_++] = c;
    }

    HANDLE file_;
    char buffer_[512];
    size_t used_ = 0;
    bool ok_ = true;
};

char const * signalName(int number) {
    switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Frames of the calling thread, from the faulting instruction outwards when
// it is among them (the frames of the handler and the filter come first).
void writeBacktrace(ReportWriter & out, void const * faultingInstruction) {
    void * frames[64];
    int count = backtrace(frames, 64);
    int first = 0;
    // When the faulting address is not among the frames, first stays 0 and the handler's own
    // frames are included.
    for (int i = 0; faultingInstruction && i < count; ++i) {
        if (frames[i] == faultingInstruction) {
            first = i;
            break;
        }
    }
    // Symbol names come out on a descriptor; an in-memory file holds them
    // until they go to the dump's handle.
    int fd = memfd_create("backtrace", MFD_CLOEXEC);
    if (fd >= 0) {
        backtrace_symbols_fd(frames + first, count - first, fd);
        if (lseek(fd, 0, SEEK_SET) == 0) {
            char chunk[256];
            ssize_t n;
            while ((n = read(fd, chunk, sizeof(chunk))) > 0) out.text(chunk, static_cast<size_t>(n));
        }
        close(fd);
        return;
    }
    // Without an in-memory file, only raw addresses are written, with no symbol names.
    for (int i = first; i < count; ++i) out.text("[").address(frames[i]).text("]\n");
}

// The static object registers the export when the library is loaded.
struct Registration {
    Registration() {
        platform::win32::registerBuiltinModule(
            "DBGHELP.DLL", "MiniDumpWriteDump",
            reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&MiniDumpWriteDump)));
    }
} const registration;

}  // namespace

namespace platform {
namespace win32 {
void prepareDumpWriter() {
    // The first backtrace loads the unwinder; do that now, not in a handler.
    void * frames[4];
    // The frames are discarded. Only the loading matters.
    backtrace(frames, 4);
}
}  // namespace win32
}  // namespace platform

// The process handle, dump type, user streams and callbacks are ignored, so every call writes the
// same kind of text report.
BOOL MiniDumpWriteDump(HANDLE, DWORD processId, HANDLE file, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION) {
    ReportWriter out(file);
    out.text("Crash report\nProcess: ").decimal(processId).text("\n");
    out.text("Thread: ").decimal(GetCurrentThreadId()).text("\n");

    void const * faultingInstruction = nullptr;
    EXCEPTION_RECORD const * record =
        exceptionParam && exceptionParam->ExceptionPointers ? exceptionParam->ExceptionPointers->ExceptionRecord : nullptr;
    if (record) {
        faultingInstruction = record->ExceptionAddress;
        out.text("Exception code: ").hex(record->ExceptionCode, 8).text("\n");
        out.text("Exception address: ").address(record->ExceptionAddress).text("\n");
        // For an access violation, the first parameter is nonzero for a write and the second is
        // the address accessed.
        if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
            out.text(record->ExceptionInformation[0] ? "Access: write of " : "Access: read of ")
                .address(reinterpret_cast<void const *>(record->ExceptionInformation[1]))
                .text("\n");
        }
        platform::win32::CrashSignal signal;
        // These lines appear only for records made from a fatal signal.
        if (platform::win32::crashSignalOf(record, signal)) {
            out.text("Signal: ").decimal(signal.number).text(" (").text(signalName(signal.number)).text("), code ")
                .decimal(signal.code).text("\n");
            out.text("Fault address: ").address(signal.address).text("\n");
        }
    }
    out.text("Backtrace:\n");
    // The header goes out before the backtrace, and a failed write returns FALSE without producing
    // one.
    if (!out.flush()) return FALSE;
    writeBacktrace(out, faultingInstruction);
    return out.flush() ? TRUE : FALSE;
}
