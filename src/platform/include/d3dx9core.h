#pragma once
// D3DX core objects: the byte buffer that D3DX calls hand back (compiler
// messages, adjacency, materials), sprites (textured screen-space quads drawn
// through the device), and fonts: text measured and laid out with the
// layer's FreeType fonts, its glyphs drawn as sprites from a glyph texture.
// A font's DrawText also records the call in the device's frame log.
#include "d3d9.h"
#include "d3dx9math.h"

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

// Sprite flags of ID3DXSprite::Begin.
#define D3DXSPRITE_DONOTSAVESTATE (1 << 0)
#define D3DXSPRITE_DONOTMODIFY_RENDERSTATE (1 << 1)
#define D3DXSPRITE_OBJECTSPACE (1 << 2)
#define D3DXSPRITE_BILLBOARD (1 << 3)
#define D3DXSPRITE_ALPHABLEND (1 << 4)
#define D3DXSPRITE_SORT_TEXTURE (1 << 5)
#define D3DXSPRITE_SORT_DEPTH_FRONTTOBACK (1 << 6)
#define D3DXSPRITE_SORT_DEPTH_BACKTOFRONT (1 << 7)
#define D3DXSPRITE_DO_NOT_ADDREF_TEXTURE (1 << 8)

extern const IID IID_ID3DXSprite;

// Textured quads in screen space. Draw queues a quad; Flush and End draw the
// queue as pre-transformed vertices (XYZRHW, diffuse, one texture coordinate
// set), corners at pixel positions minus half a pixel so that texels land on
// pixels, positions through the sprite's transform. Begin saves the device's
// state in a state block unless told not to and sets the sprite's drawing
// state unless told not to; End restores it. Object-space and billboard
// sprites are not supported: Begin refuses them.
struct ID3DXSprite : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 ** device) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX * transform) = 0;
    virtual HRESULT SetTransform(D3DXMATRIX const * transform) = 0;
    virtual HRESULT Begin(DWORD flags) = 0;
    // srcRect null: the whole texture; center null: the quad's top left
    // corner at position; position null: the origin. The colour modulates
    // the texture.
    virtual HRESULT Draw(IDirect3DTexture9 * texture, RECT const * srcRect, D3DXVECTOR3 const * center,
                         D3DXVECTOR3 const * position, D3DCOLOR colour) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    ~ID3DXSprite() = default;
};
typedef ID3DXSprite * LPD3DXSPRITE;

HRESULT WINAPI D3DXCreateSprite(LPDIRECT3DDEVICE9 device, LPD3DXSPRITE * sprite);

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
    // and sets the rectangle to where the text would land. Drawn glyphs go
    // as sprites into the given sprite's queue (the caller's Begin and End
    // around it), or without one through the font's own sprite at once; they
    // are cut at the rectangle unless DT_NOCLIP (or a null rectangle) says not to.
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
