#pragma once
// Text for tools and debugging views: the printable ASCII characters of a GDI
// font painted once into a texture, then drawn as textured quads.
#include <d3d9.h>
#include <windows.h>

class CD3DFont {
public:
    // Font flags.
    enum : unsigned long { Bold = 0x1, Italic = 0x2, DepthTest = 0x4 };
    // Drawing flags.
    enum : unsigned long { CentredX = 0x1, CentredY = 0x2, TwoSided = 0x4, Filtered = 0x8 };

    // Nothing device-related is made here; the name is cut to 79 characters.
    CD3DFont(char const * fontName, unsigned long height, unsigned long flags = 0);
    ~CD3DFont();
    CD3DFont(CD3DFont const &) = delete;
    CD3DFont & operator=(CD3DFont const &) = delete;

    // Paints the alphabet into a managed texture, shrinking the font when
    // the device's textures are too small for it.
    HRESULT InitDeviceObjects(IDirect3DDevice9 * device);
    // The vertex buffer and the two state blocks.
    HRESULT RestoreDeviceObjects();
    HRESULT InvalidateDeviceObjects();
    HRESULT DeleteDeviceObjects();

    // Width of the widest line and height of all lines, in pixels.
    HRESULT GetTextExtent(char const * text, SIZE * size);
    // Text at a pixel position; characters outside 32..126 are skipped.
    HRESULT DrawText(float x, float y, unsigned long color, char const * text, unsigned long flags = 0);
    HRESULT DrawTextA(float x, float y, unsigned long color, char const * text, unsigned long flags = 0) {
        return DrawText(x, y, color, text, flags);
    }
    // Text at -1..1 across the viewport, one line yScale times its height.
    HRESULT DrawTextScaled(float x, float y, float z, float xScale, float yScale, unsigned long color,
                           char const * text, unsigned long flags = 0);
    // Text as quads in object space, a tenth of a unit per pixel.
    HRESULT Render3DText(char const * text, unsigned long flags = 0);

private:
    HRESULT CreateGDIFont(HDC dc, HFONT * font);
    HRESULT PaintAlphabet(HDC dc, BOOL measureOnly);
    // The first line's width, for centring.
    // The first line's width, for centring: texels and spacing to screen units.
    float firstLineWidth(char const * text, float perTexel, float perSpacing) const;
    float lineHeight() const;
    HRESULT beginDrawing(DWORD fvf, UINT stride, unsigned long flags);

    char fontName[80];
    unsigned fontHeight;
    unsigned fontFlags;
    IDirect3DDevice9 * device;
    IDirect3DTexture9 * texture;
    IDirect3DVertexBuffer9 * vertexBuffer;
    unsigned texWidth;
    unsigned texHeight;
    float textScale;
    float texCoords[96][4];
    unsigned spacing;
    IDirect3DStateBlock9 * savedStateBlock;
    IDirect3DStateBlock9 * drawTextStateBlock;
};
