#pragma once
// The keyboard: virtual keys, key state, keyboard layouts and their
// characters, and the accessibility settings of the keyboard.
//
// Two layouts are installed: US English (0x04090409, the default) and German
// (0x04070407). GetKeyState and GetKeyboardState follow the key messages a
// thread has retrieved; GetAsyncKeyState follows the keys as they are pressed.
#include "platform/win32/types.h"

DECLARE_HANDLE(HKL);

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2

// High bit: down; low bit (lock keys): toggled on.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetKeyboardState(PBYTE keyState);
BOOL SetKeyboardState(PBYTE keyState);

#define KL_NAMELENGTH 9
#define KLF_ACTIVATE 0x00000001
#define HKL_PREV 0
#define HKL_NEXT 1
// The layout of the process's threads (one for all of them).
HKL GetKeyboardLayout(DWORD threadId);
int GetKeyboardLayoutList(int size, HKL * list);
// By its name, eight hexadecimal digits ("00000407"); null for one that is not installed.
HKL LoadKeyboardLayoutA(LPCSTR id, UINT flags);
// Returns the previous layout (null for one that is not installed); the
// focus window (else the active one) is told with WM_INPUTLANGCHANGE.
HKL ActivateKeyboardLayout(HKL layout, UINT flags);

// The characters of a key in the given state: the count written (at most
// size, not terminated), 0 for none. Whole code points, one per wchar_t.
// A scan code with its top bit set is a key release and gives none.
int ToUnicodeEx(UINT virtualKey, UINT scanCode, BYTE const * keyState, LPWSTR buffer, int size, UINT flags,
                HKL layout);
int ToUnicode(UINT virtualKey, UINT scanCode, BYTE const * keyState, LPWSTR buffer, int size, UINT flags);

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3
#define MAPVK_VK_TO_VSC_EX 4
UINT MapVirtualKeyA(UINT code, UINT mapType);
UINT MapVirtualKeyExA(UINT code, UINT mapType, HKL layout);
inline UINT MapVirtualKey(UINT c, UINT t) { return MapVirtualKeyA(c, t); }
inline UINT MapVirtualKeyEx(UINT c, UINT t, HKL l) { return MapVirtualKeyExA(c, t, l); }

// Accessibility settings of the keyboard. uiParam and cbSize must both be
// the structure's size.
#define SPI_GETFILTERKEYS 0x0032
#define SPI_SETFILTERKEYS 0x0033
#define SPI_GETTOGGLEKEYS 0x0034
#define SPI_SETTOGGLEKEYS 0x0035
#define SPI_GETSTICKYKEYS 0x003A
#define SPI_SETSTICKYKEYS 0x003B
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

struct STICKYKEYS {
    UINT cbSize;
    DWORD dwFlags;
};
struct TOGGLEKEYS {
    UINT cbSize;
    DWORD dwFlags;
};
struct FILTERKEYS {
    UINT cbSize;
    DWORD dwFlags;
    DWORD iWaitMSec;
    DWORD iDelayMSec;
    DWORD iRepeatMSec;
    DWORD iBounceMSec;
};
typedef STICKYKEYS * LPSTICKYKEYS;
typedef TOGGLEKEYS * LPTOGGLEKEYS;
typedef FILTERKEYS * LPFILTERKEYS;

#define SKF_STICKYKEYSON 0x00000001
#define SKF_AVAILABLE 0x00000002
#define SKF_HOTKEYACTIVE 0x00000004
#define SKF_CONFIRMHOTKEY 0x00000008
#define SKF_HOTKEYSOUND 0x00000010
#define SKF_INDICATOR 0x00000020
#define TKF_TOGGLEKEYSON 0x00000001
#define TKF_AVAILABLE 0x00000002
#define TKF_HOTKEYACTIVE 0x00000004
#define TKF_CONFIRMHOTKEY 0x00000008
#define TKF_HOTKEYSOUND 0x00000010
#define FKF_FILTERKEYSON 0x00000001
#define FKF_AVAILABLE 0x00000002
#define FKF_HOTKEYACTIVE 0x00000004
#define FKF_CONFIRMHOTKEY 0x00000008
#define FKF_HOTKEYSOUND 0x00000010

BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);
inline BOOL SystemParametersInfoW(UINT a, UINT u, PVOID p, UINT w) { return SystemParametersInfoA(a, u, p, w); }
inline BOOL SystemParametersInfo(UINT a, UINT u, PVOID p, UINT w) { return SystemParametersInfoA(a, u, p, w); }
