#pragma once
// Writes a crash dump beside the executable when the process meets an
// unhandled exception. The game constructs one early; the filter stays
// installed for the life of the process.
#include <windows.h>

class MiniDumper {
public:
    // A null name stands for "Application". A later construction replaces
    // the name and installs the filter again. The dump writer and the
    // directories are found here, ahead of any crash.
    explicit MiniDumper(char const * applicationName);
    ~MiniDumper();

    // EXCEPTION_EXECUTE_HANDLER when the dump was written, so the process
    // ends quietly; EXCEPTION_CONTINUE_SEARCH otherwise.
    static LONG WINAPI topLevelFilter(EXCEPTION_POINTERS * exceptionInfo);
};
