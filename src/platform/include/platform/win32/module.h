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

namespace platform {
namespace win32 {
// Adds a built-in library under its file name ("DBGHELP.DLL"); its exports
// are looked up by name. Names compare without regard to case.
void registerBuiltinModule(char const * fileName, char const * procName, FARPROC proc);
}  // namespace win32
}  // namespace platform
