#pragma once
// Shared between the fatal-signal handling and the dump writer of the
// debug-help module. Not part of windows.h.
#include "platform/win32/seh.h"

namespace platform {
namespace win32 {

// Gives the calling thread an alternate signal stack of the layer's, so a
// stack overflow still reaches the filter. Idempotent.
void prepareThreadForCrashes();

// Loads what the dump writer needs ahead of a crash, when loading it inside
// a signal handler would not be safe.
void prepareDumpWriter();

// Whether the calling thread is inside the fatal-signal handler. The calls
// a crash filter makes (the time, creating, writing and closing its file)
// then take paths that neither allocate nor lock.
bool handlingCrash();

struct CrashSignal {
    int number;     // the signal
    int code;       // its si_code
    void * address; // its si_addr
};
// The signal behind an exception record the layer made for a fatal signal.
bool crashSignalOf(EXCEPTION_RECORD const * record, CrashSignal & out);

}  // namespace win32
}  // namespace platform
