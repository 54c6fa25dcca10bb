#pragma once
// Debugger output. Tests capture it (platform/testing/debug.h); otherwise it
// goes to standard error.
#include "platform/win32/types.h"

void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
BOOL IsDebuggerPresent();
void DebugBreak();
