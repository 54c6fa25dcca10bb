#pragma once
// Starting another program through the shell. The program is spawned
// directly, without a command interpreter, and not waited for: "open" (or no
// verb) of an executable file is the only action. A relative file name is
// taken relative to the given directory, else the current one; no other
// directory is searched.
#include "windows.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// A value above 32 when the program started, else one of the errors above
// (or ERROR_BAD_FORMAT for a file that is no program). The parameters are
// split as a command line is; the working directory, when not empty, is the
// program's current directory.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand);
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);
inline HINSTANCE ShellExecute(HWND o, LPCWSTR v, LPCWSTR f, LPCWSTR p, LPCWSTR d, INT s) {
    return ShellExecuteW(o, v, f, p, d, s);
}
inline HINSTANCE ShellExecute(HWND o, LPCSTR v, LPCSTR f, LPCSTR p, LPCSTR d, INT s) {
    return ShellExecuteA(o, v, f, p, d, s);
}
