#pragma once
// Unhandled exceptions. Installing a filter wires the fatal signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) to it; the filter runs on the faulting
// thread, on an alternate stack where the layer has given the thread one.
// EXCEPTION_EXECUTE_HANDLER ends the process with a failure status;
// EXCEPTION_CONTINUE_SEARCH hands the signal to the handling that was in
// place before the filter (the system's default, or a sanitizer's).
#include "platform/win32/types.h"

#define EXCEPTION_MAXIMUM_PARAMETERS 15
#define EXCEPTION_NONCONTINUABLE 0x1

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
// What an abort() is reported as.
#define STATUS_FATAL_APP_EXIT 0x40000015u

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD * ExceptionRecord;
    PVOID ExceptionAddress;  // the faulting instruction
    DWORD NumberParameters;
    // For access violations: [0] 1 when writing, else 0; [1] the address touched.
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
typedef EXCEPTION_RECORD * PEXCEPTION_RECORD;

// The registers that locate the fault; nothing here resumes from them.
struct CONTEXT {
    DWORD ContextFlags;
    DWORD64 InstructionPointer;
    DWORD64 StackPointer;
    DWORD64 FramePointer;
};
typedef CONTEXT * PCONTEXT;

struct EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
};
typedef EXCEPTION_POINTERS * PEXCEPTION_POINTERS;

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

typedef LONG (*PTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS * exceptionInfo);
typedef PTOP_LEVEL_EXCEPTION_FILTER LPTOP_LEVEL_EXCEPTION_FILTER;

// Returns the filter installed before; a null filter restores the handling
// of the fatal signals that was in place before the first filter.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
