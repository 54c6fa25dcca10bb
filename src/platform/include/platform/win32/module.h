#pragma once
// Modules: the program's own module and a registry of built-in libraries that
// LoadLibrary finds by file name (the layer's stand-ins for system DLLs).
#include "platform/win32/types.h"

HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
HMODULE GetModuleHandleA(LPCSTR moduleName);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
LPSTR GetCommandLineA();
DWORD GetCurrentProcessId();
HANDLE GetCurrentProcess();
