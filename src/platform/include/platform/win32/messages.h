#pragma once
// Per-thread message queues: the thread-message subset. Every thread that
// calls one of these gets a queue; WM_QUIT passes any filter.
#include "platform/win32/types.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG * LPMSG;
typedef MSG * PMSG;

#define WM_NULL 0x0000
#define WM_QUIT 0x0012
#define WM_USER 0x0400
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

// Fails with ERROR_INVALID_THREAD_ID when the thread has no queue.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// The message range (0, 0: all) chooses what is retrieved.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);

inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM wp, LPARAM lp) { return PostThreadMessageA(t, m, wp, lp); }
inline BOOL PeekMessage(LPMSG msg, HWND w, UINT lo, UINT hi, UINT flags) { return PeekMessageA(msg, w, lo, hi, flags); }
