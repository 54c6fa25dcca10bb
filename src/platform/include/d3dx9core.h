#pragma once
// D3DX core objects: the byte buffer that D3DX calls hand back (compiler
// messages, adjacency, materials), and fonts: text measured and laid out with
// the layer's FreeType fonts. Drawing a font records the call in the device's
// frame log; nothing is rasterised.
#include "d3d9.h"

extern const IID IID_ID3DXBuffer;

struct ID3DXBuffer : public IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

protected:
    ~ID3DXBuffer() = default;
};
typedef ID3DXBuffer * LPD3DXBUFFER;

// A zero-filled buffer of numBytes bytes.
HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER * buffer);

struct ID3DXSprite;
typedef ID3DXSprite * LPD3DXSPRITE;

struct D3DXFONT_DESCA {
    INT Height;  // < 0: character height, > 0: cell height
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE];
};
struct D3DXFONT_DESCW {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    WCHAR FaceName[LF_FACESIZE];
};
typedef D3DXFONT_DESCA D3DXFONT_DESC;

extern const IID IID_ID3DXFont;

struct ID3DXFont : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 ** device) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA * desc) = 0;
    virtual HRESULT GetDescW(D3DXFONT_DESCW * desc) = 0;
    virtual BOOL GetTextMetricsA(TEXTMETRICA * metrics) = 0;
    virtual BOOL GetTextMetricsW(TEXTMETRICW * metrics) = 0;
    // A memory DC with the font selected, owned by the font.
    virtual HDC GetDC() = 0;
    // count < 0: up to the terminating zero (narrow text is UTF-8). Returns
    // the text height; with DT_VCENTER or DT_BOTTOM, the offset from the
    // rectangle's top to the bottom of the text. DT_CALCRECT measures only
    // and sets the rectangle to where the text would land.
    virtual INT DrawTextA(LPD3DXSPRITE sprite, LPCSTR text, INT count, LPRECT rect, DWORD format,
                          D3DCOLOR colour) = 0;
    virtual INT DrawTextW(LPD3DXSPRITE sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format,
                          D3DCOLOR colour) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    ~ID3DXFont() = default;
};
typedef ID3DXFont * LPD3DXFONT;

HRESULT WINAPI D3DXCreateFontA(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mipLevels,
                               BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                               DWORD pitchAndFamily, LPCSTR faceName, LPD3DXFONT * font);
HRESULT WINAPI D3DXCreateFontW(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mipLevels,
                               BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                               DWORD pitchAndFamily, LPCWSTR faceName, LPD3DXFONT * font);
HRESULT WINAPI D3DXCreateFontIndirectA(LPDIRECT3DDEVICE9 device, D3DXFONT_DESCA const * desc, LPD3DXFONT * font);
HRESULT WINAPI D3DXCreateFontIndirectW(LPDIRECT3DDEVICE9 device, D3DXFONT_DESCW const * desc, LPD3DXFONT * font);

inline HRESULT D3DXCreateFont(LPDIRECT3DDEVICE9 d, INT h, UINT w, UINT weight, UINT m, BOOL i, DWORD cs, DWORD op,
                              DWORD q, DWORD pf, LPCSTR face, LPD3DXFONT * f) {
    return D3DXCreateFontA(d, h, w, weight, m, i, cs, op, q, pf, face, f);
}
inline HRESULT D3DXCreateFont(LPDIRECT3DDEVICE9 d, INT h, UINT w, UINT weight, UINT m, BOOL i, DWORD cs, DWORD op,
                              DWORD q, DWORD pf, LPCWSTR face, LPD3DXFONT * f) {
    return D3DXCreateFontW(d, h, w, weight, m, i, cs, op, q, pf, face, f);
}
inline HRESULT D3DXCreateFontIndirect(LPDIRECT3DDEVICE9 d, D3DXFONT_DESCA const * desc, LPD3DXFONT * f) {
    return D3DXCreateFontIndirectA(d, desc, f);
}
inline HRESULT D3DXCreateFontIndirect(LPDIRECT3DDEVICE9 d, D3DXFONT_DESCW const * desc, LPD3DXFONT * f) {
    return D3DXCreateFontIndirectW(d, desc, f);
}
