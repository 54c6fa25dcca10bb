#pragma once
// GDI text and bitmaps: device contexts, fonts from FreeType, 32-bit DIB
// sections that text is really drawn into, text metrics and extents.
#include "platform/win32/types.h"

#define LF_FACESIZE 32

// Font weights.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

// Character sets, precisions, qualities, pitches and families.
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means variable pitch).
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

// GetDeviceCaps indices.
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define GDI_ERROR 0xFFFFFFFFu
#define CLR_INVALID 0xFFFFFFFFu

// Mapping modes.
#define MM_TEXT 1

// ExtTextOut options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DIBs.
#define BI_RGB 0L
#define DIB_RGB_COLORS 0

// Flags of DrawText (the font's layout of text in a rectangle).
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400

struct LOGFONTA {
    LONG lfHeight;  // < 0: character height, > 0: cell height, 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
typedef TEXTMETRICA TEXTMETRIC;

// Widths of a glyph: A before the black box, B the box, C after it.
struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // < 0: rows from the top
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// A bitmap as GetObject describes it; bmBits is set for DIB sections only.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;  // rows are padded to 16 bits
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH

// Device contexts. A memory DC draws into the DIB section selected into it;
// the screen's DC (GetDC) only measures.
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
int WINAPI GetDeviceCaps(HDC dc, int index);
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);

// Only 32-bit uncompressed sections; the bits live until DeleteObject.
HBITMAP WINAPI CreateDIBSection(HDC dc, BITMAPINFO const * info, UINT usage, void ** bits, HANDLE section,
                                DWORD offset);

// The brushes above; null for any other index. Stock objects survive DeleteObject.
HGDIOBJ WINAPI GetStockObject(int index);
// Fills a BITMAP for a bitmap handle and returns its size; 0 for anything else
// or a buffer too small. With a null buffer, the size it needs.
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer);
inline int GetObject(HANDLE o, int s, LPVOID b) { return GetObjectA(o, s, b); }
// Scan lines of a bitmap as a 32-bit uncompressed DIB (bottom-up for a
// positive height); a 1-bit mask gives white (0x00FFFFFF) for set bits. With
// null bits only the header is filled in, with the bitmap's own depth.
// Returns the lines copied, 0 on failure.
int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO * info, UINT usage);

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
HFONT WINAPI CreateFontIndirectA(LOGFONTA const * font);
HFONT WINAPI CreateFontIndirectW(LOGFONTW const * font);

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour);
UINT WINAPI SetTextAlign(HDC dc, UINT align);
int WINAPI SetMapMode(HDC dc, int mode);

// Narrow text is UTF-8; a byte outside a valid sequence stands for itself.
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE * size);
BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE * size);
BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA * metrics);
BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW * metrics);
BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, RECT const * rect, LPCSTR text, UINT count,
                        INT const * dx);
BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, RECT const * rect, LPCWSTR text, UINT count,
                        INT const * dx);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);

// number * numerator / denominator through 64 bits, rounded half away from
// zero; -1 when the denominator is 0 or the result does not fit.
int WINAPI MulDiv(int number, int numerator, int denominator);

inline HFONT CreateFont(int h, int w, int e, int o, int weight, DWORD i, DWORD u, DWORD s, DWORD cs, DWORD op,
                        DWORD cp, DWORD q, DWORD pf, LPCSTR face) {
    return CreateFontA(h, w, e, o, weight, i, u, s, cs, op, cp, q, pf, face);
}
inline HFONT CreateFont(int h, int w, int e, int o, int weight, DWORD i, DWORD u, DWORD s, DWORD cs, DWORD op,
                        DWORD cp, DWORD q, DWORD pf, LPCWSTR face) {
    return CreateFontW(h, w, e, o, weight, i, u, s, cs, op, cp, q, pf, face);
}
inline HFONT CreateFontIndirect(LOGFONTA const * f) { return CreateFontIndirectA(f); }
inline HFONT CreateFontIndirect(LOGFONTW const * f) { return CreateFontIndirectW(f); }
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR t, int c, SIZE * s) { return GetTextExtentPoint32A(dc, t, c, s); }
inline BOOL GetTextExtentPoint32(HDC dc, LPCWSTR t, int c, SIZE * s) { return GetTextExtentPoint32W(dc, t, c, s); }
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICA * m) { return GetTextMetricsA(dc, m); }
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICW * m) { return GetTextMetricsW(dc, m); }
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT o, RECT const * r, LPCSTR t, UINT c, INT const * dx) {
    return ExtTextOutA(dc, x, y, o, r, t, c, dx);
}
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT o, RECT const * r, LPCWSTR t, UINT c, INT const * dx) {
    return ExtTextOutW(dc, x, y, o, r, t, c, dx);
}
inline BOOL TextOut(HDC dc, int x, int y, LPCSTR t, int c) { return TextOutA(dc, x, y, t, c); }
inline BOOL TextOut(HDC dc, int x, int y, LPCWSTR t, int c) { return TextOutW(dc, x, y, t, c); }
