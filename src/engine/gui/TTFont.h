#pragma once
// TrueType text of the interface, drawn in physical pixels through a D3DX
// font, with glyph widths from Uniscribe for the engine's own wrapping.
// Texts carry inline tags: "[F: n]" switches to font id n, "[C: argb]" (hex)
// to a colour.
#include "engine/gui/Types.h"

#include <windows.h>
#include <d3dx9.h>
#include <usp10.h>

#include <memory>
#include <string>

namespace gui {

// Lua "TTFontDesc".
struct TTFontParams {
    int logical_height;  // points
    int weight;          // as for CreateFont
    bool italic;
    std::string face_name;

    TTFontParams() : logical_height(12), weight(FW_NORMAL), italic(false) {}
};

// Pixels of a font of that many points on the screen, grown or shrunk with
// the interface scale.
int calc_font_height(int points, float scale);
int calc_font_height(int points);
// The screen's pixels per point.
float calc_logical_pixel_factor();

class TTFont : public std::enable_shared_from_this<TTFont> {
public:
    // height < 0 asks for the character height. EDXError "Cannot create
    // ID3DXFont" when the font cannot be created.
    TTFont(IDirect3DDevice9 & device, TTFontParams const & params, int height, float logicalPixelFactor);
    TTFont(TTFont const &) = delete;
    TTFont & operator=(TTFont const &) = delete;
    ~TTFont();

    void onLostDevice();
    void onResetDevice();

    // Both return the text height; draw adds DT_EXPANDTABS, calcRect
    // DT_CALCRECT | DT_EXPANDTABS and stores the measured rectangle.
    int draw(wchar_t const * text, int length, RECT const & rect, Color const & colour, int format);
    int draw(wchar_t const * text, int length, Rect const & rect, Color const & colour, int format);
    int calcRect(wchar_t const * text, int length, RECT & rect, int format);
    int calcRect(wchar_t const * text, int length, Rect & rect, int format);

    // Glyph indices of the characters; false when the font cannot map them
    // at all (missing glyphs map to glyph 0 and count as success).
    bool charToGlyphs(wchar_t const * text, WORD * glyphs, int count);
    // The A, B and C widths of a glyph.
    int glyphUnderhang(WORD glyph);
    int glyphWidth(WORD glyph);
    int glyphOverhang(WORD glyph);
    ABC glyphABC(WORD glyph);

    // As given to the constructor (negative for a character height).
    int getHeight() const { return height; }
    // The height of one line of text in pixels.
    int lineHeight() const;
    float getLogicalPixelFactor() const { return logicalPixelFactor; }
    ID3DXFont * getD3DXFont() const { return font; }

    static std::wstring fontTag(int fontId);
    static std::wstring colorTag(Color const & colour);

private:
    IDirect3DDevice9 * device;
    ID3DXFont * font;
    int height;
    float logicalPixelFactor;
    SCRIPT_CACHE scriptCache;
    mutable int cachedLineHeight;
};

}  // namespace gui
