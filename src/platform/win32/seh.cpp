/*
 * Turns the fatal POSIX signals into calls of a Windows-style unhandled-exception filter.
 * SetUnhandledExceptionFilter stores the filter atomically. When a filter is first set, it
 * installs onFatalSignal for five signals and keeps the actions it replaced; setting a null filter
 * puts those actions back. On a fault, the handler claims crashingThread, builds a record and
 * context in the static crashFrame from siginfo and ucontext, and calls the filter. "Execute
 * handler" ends the process; any other verdict hands the signal back to the previous handling.
 * Each prepared thread gets an mmap'd alternate stack, so the handler has room even when the fault
 * came from stack overflow.
 */
#include "windows.h"
#include "platform/testing/crash.h"
#include "win32/crash_report.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// The order here fixes the indices of Installation::previous: previous[i] is the action that was
// replaced for kFatalSignals[i].
int const kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
// Room for the filter and the dump writer, sanitizer instrumentation included.
constexpr size_t kAltStackSize = 256 * 1024;

struct Installation {
    std::mutex lock;
    bool installed = false;
    struct sigaction previous[kSignalCount];
};

Installation & installation() {
    // Never deleted, so it stays usable after static destructors have run.
    static Installation * instance = new Installation;
    return *instance;
}

// Atomic so that the signal handler can read it without taking the installation mutex.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> currentFilter{nullptr};

// One crash is filtered at a time; this is the thread doing it.
std::atomic<pid_t> crashingThread{0};

struct CrashFrame {
    EXCEPTION_RECORD record;
    CONTEXT context;
    EXCEPTION_POINTERS pointers;
    platform::win32::CrashSignal signal;
};
// A single static frame works because crashingThread lets only one thread fill it at a time; the
// handler allocates nothing.
CrashFrame crashFrame;

// Picks the exception code from the signal and si_code. For example, SIGFPE with FPE_INTDIV gives
// EXCEPTION_INT_DIVIDE_BY_ZERO, any unlisted FPE code gives EXCEPTION_FLT_INVALID_OPERATION, and
// SIGABRT falls to STATUS_FATAL_APP_EXIT.
DWORD exceptionCodeOf(int signal, int code) {
    switch (signal) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return (code == ILL_PRVOPC || code == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
        }
    default: return STATUS_FATAL_APP_EXIT;
    }
}

// ContextFlags stays 0 when there is no machine context or the architecture is not handled; it
// becomes 1 only after the registers are copied. On aarch64 the frame pointer is x29, and no
// read/write flag is recorded.
void fillContext(void * machine, CONTEXT & context, EXCEPTION_RECORD & record) {
    context.ContextFlags = 0;
    if (!machine) return;
    auto * uc = static_cast<ucontext_t *>(machine);
#if defined(__x86_64__)
    context.InstructionPointer = static_cast<DWORD64>(uc->uc_mcontext.gregs[REG_RIP]);
    context.StackPointer = static_cast<DWORD64>(uc->uc_mcontext.gregs[REG_RSP]);
    context.FramePointer = static_cast<DWORD64>(uc->uc_mcontext.gregs[REG_RBP]);
    // Page-fault error code: bit 1 set for a write.
    record.ExceptionInformation[0] = (uc->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#elif defined(__i386__)
    context.InstructionPointer = static_cast<DWORD64>(uc->uc_mcontext.gregs[REG_EIP]);
    context.StackPointer = static_cast<DWORD64>(uc->uc_mcontext.gregs[REG_ESP]);
    context.FramePointer = static_cast<DWORD64>(uc->uc_mcontext.gregs[REG_EBP]);
    record.ExceptionInformation[0] = (uc->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#elif defined(__aarch64__)
    context.InstructionPointer = static_cast<DWORD64>(uc->uc_mcontext.pc);
    context.StackPointer = static_cast<DWORD64>(uc->uc_mcontext.sp);
    context.FramePointer = static_cast<DWORD64>(uc->uc_mcontext.regs[29]);
#else
    (void)uc;
#endif
    context.ContextFlags = 1;
}

// A previous action of SIG_IGN is turned into SIG_DFL before it is reinstated.
void restorePrevious(int signal) {
    Installation & inst = installation();
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (kFatalSignals[i] != signal) continue;
        struct sigaction action = inst.previous[i];
        // An ignored fault would only recur forever.
        if (!(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN) action.sa_handler = SIG_DFL;
        sigaction(signal, &action, nullptr);
        return;
    }
}

// Lets the signal take its course under the handling restored for it: a
// fault the processor raised comes back when the instruction runs again; a
// sent signal (abort, raise, kill) is sent again and arrives on return.
void passOn(int signal, siginfo_t * info) {
    // An si_code of zero or below marks a signal sent by a process rather than raised by the
    // processor.
    if (info->si_code <= 0 || signal == SIGABRT) raise(signal);
}

void onFatalSignal(int signal, siginfo_t * info, void * machine) {
    // Restored at the end, so the interrupted code sees its own errno.
    int savedErrno = errno;
    pid_t self = gettid();
    pid_t idle = 0;
    // On failure, idle receives the owning thread's id, so idle == self means the filter itself
    // faulted.
    if (!crashingThread.compare_exchange_strong(idle, self)) {
        if (idle == self) {
            // A fault inside the filter itself: no second filtering.
            struct sigaction fallback;
            std::memset(&fallback, 0, sizeof(fallback));
            fallback.sa_handler = SIG_DFL;
            sigaction(signal, &fallback, nullptr);
            passOn(signal, info);
            return;
        }
        // Another thread is being filtered; it decides how the process ends.
        for (;;) pause();
    }

    LPTOP_LEVEL_EXCEPTION_FILTER filter = currentFilter.load();
    CrashFrame & frame = crashFrame;
    std::memset(&frame, 0, sizeof(frame));
    frame.record.ExceptionCode = exceptionCodeOf(signal, info->si_code);
    frame.record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    fillContext(machine, frame.context, frame.record);
    // Stays null when fillContext found no context.
    frame.record.ExceptionAddress = reinterpret_cast<PVOID>(static_cast<uintptr_t>(frame.context.InstructionPointer));
    // For memory faults, two parameters are reported: [0] is the write flag from fillContext and
    // [1] is the faulting address. Other signals clear [0], because fillContext may have set it
    // from REG_ERR, and they report none.
    if (signal == SIGSEGV || signal == SIGBUS) {
        frame.record.NumberParameters = 2;
        frame.record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
    } else {
        frame.record.ExceptionInformation[0] = 0;
    }
    frame.pointers.ExceptionRecord = &frame.record;
    frame.pointers.ContextRecord = &frame.context;
    frame.signal = {signal, info->si_code, info->si_addr};

    // Without a filter, the signal goes straight to the previous handling.
    LONG verdict = filter ? filter(&frame.pointers) : EXCEPTION_CONTINUE_SEARCH;
    if (verdict == EXCEPTION_EXECUTE_HANDLER) _exit(platform::testing::crashExitStatus);

    // Continuing after a fatal signal would only fault again: anything but
    // "execute handler" goes on to the previous handling.
    restorePrevious(signal);
    // Cleared before passing on, so a later fault is filtered again rather than taken for a fault
    // inside the filter.
    crashingThread.store(0);
    passOn(signal, info);
    errno = savedErrno;
}

// The alternate stack the layer gave this thread, released when it ends
// unless something else has replaced it by then.
struct ThreadAltStack {
    void * memory = nullptr;
    ~ThreadAltStack() {
        if (!memory) return;
        stack_t current;
        // The stack is unmapped only while it is still this thread's registered alternate stack
        // and the thread is not running on it.
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory && !(current.ss_flags & SS_ONSTACK)) {
            stack_t off;
            std::memset(&off, 0, sizeof(off));
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
            munmap(memory, kAltStackSize);
        }
    }
};

}  // namespace

namespace platform {
namespace win32 {

// Runs once per thread. If mmap or sigaltstack fails, memory stays null and a later call tries
// again.
void prepareThreadForCrashes() {
    thread_local ThreadAltStack altStack;
    if (altStack.memory) return;
    void * memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kAltStackSize);
        return;
    }
    altStack.memory = memory;
}

bool handlingCrash() {
    pid_t const thread = crashingThread.load();
    // The crashing thread's own id is stored in crashingThread, so this holds only inside the
    // filter.
    return thread != 0 && thread == gettid();
}

bool crashSignalOf(EXCEPTION_RECORD const * record, CrashSignal & out) {
    // Only the record the handler built is accepted. Before any crash, signal.number is zero.
    if (!record || record != &crashFrame.record || crashFrame.signal.number == 0) return false;
    out = crashFrame.signal;
    return true;
}

}  // namespace win32
}  // namespace platform

// The mutex serialises changes. A second non-null filter only swaps the pointer; a null one
// uninstalls the handlers and returns the old filter.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    Installation & inst = installation();
    std::lock_guard<std::mutex> guard(inst.lock);
    LPTOP_LEVEL_EXCEPTION_FILTER previous = currentFilter.exchange(filter);
    if (filter && !inst.installed) {
        // The dump writer and the calling thread's alternate stack are readied before any handler
        // can run.
        platform::win32::prepareDumpWriter();
        platform::win32::prepareThreadForCrashes();
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_sigaction = onFatalSignal;
        // SA_ONSTACK makes the handler use the stack from prepareThreadForCrashes; the empty mask
        // blocks no extra signals.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &inst.previous[i]);
        inst.installed = true;
    } else if (!filter && inst.installed) {
        for (size_t i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &inst.previous[i], nullptr);
        inst.installed = false;
    }
    return previous;
}
