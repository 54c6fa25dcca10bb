#pragma once
// The process console: at most one per process, allocated and freed as a
// whole. Writes go to the process's standard output (or to the test capture);
// on a terminal the text attribute is shown with ANSI colours.
#include "platform/win32/types.h"

#define STD_INPUT_HANDLE (static_cast<DWORD>(-10))
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))

#define FOREGROUND_BLUE 0x0001
#define FOREGROUND_GREEN 0x0002
#define FOREGROUND_RED 0x0004
#define FOREGROUND_INTENSITY 0x0008
#define BACKGROUND_BLUE 0x0010
#define BACKGROUND_GREEN 0x0020
#define BACKGROUND_RED 0x0040
#define BACKGROUND_INTENSITY 0x0080

struct COORD {
    SHORT X;
    SHORT Y;
};

struct SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};
typedef CONSOLE_SCREEN_BUFFER_INFO * PCONSOLE_SCREEN_BUFFER_INFO;

// Fails with ERROR_ACCESS_DENIED when the process already has a console.
BOOL AllocConsole();
// Fails with ERROR_INVALID_PARAMETER when the process has none.
BOOL FreeConsole();
// The console's handle for the standard stream; null while there is no console.
HANDLE GetStdHandle(DWORD stdHandle);
BOOL WriteConsoleA(HANDLE console, VOID const * buffer, DWORD length, LPDWORD written, LPVOID reserved);
BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes);
BOOL GetConsoleScreenBufferInfo(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO info);
// GetConsoleWindow is not declared here: it is exported by the built-in
// module "kernel32.dll" and found with GetProcAddress.
