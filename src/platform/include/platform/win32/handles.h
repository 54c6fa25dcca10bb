#pragma once
// Kernel object handles. A HANDLE is a small number standing for a shared
// kernel object; closing an unknown handle fails with ERROR_INVALID_HANDLE
// instead of touching freed memory.
#include "platform/win32/types.h"

BOOL CloseHandle(HANDLE handle);
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options);
