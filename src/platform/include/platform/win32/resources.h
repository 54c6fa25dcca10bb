#pragma once
// The program's resources: raw data such as "WAVE" sounds, registered by the
// tests through platform/testing/windows.h. The program module is
// GetModuleHandle(nullptr), or a null module. A name is a number
// (MAKEINTRESOURCE, or "#123") or a string compared without regard to case.
#include "platform/win32/types.h"

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define RT_RCDATA MAKEINTRESOURCE(10)

// Raw data resources. The data stays in place for the life of the process.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
inline HRSRC FindResource(HMODULE m, LPCSTR n, LPCSTR t) { return FindResourceA(m, n, t); }
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
