/*
 * Supplies the Win32 scalar, pointer and handle types, the macros that pack and unpack words,
 * longs and colours, and the plain structures for large integers, file and system time,
 * rectangles, points, sizes, GUIDs and security attributes that the other win32 headers declare
 * their calls with. Each handle kind is its own pointer type, so the compiler rejects passing one
 * kind where another is expected, except where one name is an alias of another.
 */
#pragma once
// Win32 integer types, handles and basic structures, with the Windows sizes:
// DWORD, LONG, UINT and HRESULT are 32-bit; WPARAM, LPARAM, LRESULT, handles
// and SIZE_T are pointer-sized.
#include <cstddef>
#include <cstdint>

#define WINAPI
#define APIENTRY
#define CALLBACK
#define WINAPIV
#define CONST const
#define VOID void

// BOOL is a plain int, so any nonzero value counts as true; testing a result against FALSE is
// reliable, testing it against TRUE is not.
typedef int BOOL;
typedef unsigned char BOOLEAN;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef float FLOAT;
typedef char CHAR;
typedef unsigned char UCHAR;
// WCHAR takes the compiler's wchar_t, whose width the language leaves to the platform rather than
// fixing at 16 bits.
typedef wchar_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef uint64_t DWORD64;
typedef int32_t HRESULT;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;

typedef void * PVOID;
typedef void * LPVOID;
typedef const void * LPCVOID;
typedef CHAR * LPSTR;
typedef const CHAR * LPCSTR;
typedef WCHAR * LPWSTR;
typedef const WCHAR * LPCWSTR;
typedef BYTE * LPBYTE;
typedef BYTE * PBYTE;
typedef DWORD * LPDWORD;
typedef DWORD * PDWORD;
typedef LONG * PLONG;
typedef LONG * LPLONG;
typedef BOOL * LPBOOL;
typedef WORD * LPWORD;

typedef void * HANDLE;
typedef HANDLE * PHANDLE;
typedef HANDLE * LPHANDLE;

// Each use declares a distinct struct and a pointer to it, so an HWND will not convert to an HMENU
// without a cast; HCURSOR and HICON, and HMODULE and HINSTANCE, are aliases below and do mix.
#define DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__ * name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HACCEL);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HGLOBAL__);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef void * HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

// A generic entry point taking no arguments; callers cast it to the procedure's real signature
// before calling.
typedef INT_PTR (*FARPROC)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// All bits set, which keeps it apart from a null handle; calls may report failure with either
// value.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// The argument passes through DWORD_PTR so pointer-sized WPARAM and LPARAM values work; for
// 0x12345678, LOWORD gives 0x5678 and HIWORD gives 0x1234.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// MAKELONG(0x5678, 0x1234) gives 0x12345678; RGB puts red in the low byte, so RGB(1, 2, 3) is
// 0x00030201.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define RGB(r, g, b) (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// LowPart and HighPart overlay the low and high halves of QuadPart only on little-endian targets.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
typedef LARGE_INTEGER * PLARGE_INTEGER;

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME * LPFILETIME;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME * LPSYSTEMTIME;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT * LPRECT;
typedef const RECT * LPCRECT;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT * LPPOINT;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef const GUID & REFGUID;
typedef const IID & REFIID;
typedef GUID * LPGUID;
typedef const GUID * LPCGUID;
inline bool operator==(GUID const & a, GUID const & b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(GUID const & a, GUID const & b) { return !(a == b); }

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES * LPSECURITY_ATTRIBUTES;
