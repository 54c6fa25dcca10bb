#pragma once
// Conversions between 8-bit and wide text. The system's 8-bit code page is
// UTF-8, so CP_ACP and CP_UTF8 are the same; a byte that starts no whole
// sequence stands for itself.
#include "platform/win32/types.h"

#define CP_ACP 0
#define CP_UTF8 65001

// A length of -1 takes the text up to and with its terminating NUL. Without a
// buffer (size 0) the size needed is returned; a buffer too small gives 0 and
// ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int length, LPSTR text, int textSize,
                        LPCSTR defaultChar, BOOL * usedDefaultChar);
