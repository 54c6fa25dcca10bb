/*
 * Wraps a Direct3D X font built from a face name, weight and italic flag at a given height.
 * Drawing and measuring both go through DrawTextW, always with tab expansion. Glyph lookups and
 * widths use Uniscribe with a script cache kept per font and freed in the destructor. The free
 * functions turn point sizes into pixel heights from the screen's vertical DPI.
 */
#include "engine/gui/TTFont.h"

#include "engine/BaseError.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

namespace gui {

namespace {

int screenDpi() {
    HDC dc = GetDC(nullptr);
    int const dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

}  // namespace

int calc_font_height(int points, float scale) {
    // An infinite scale (an empty viewport) has no int to convert to.
    if (!std::isfinite(scale) || scale < 0.0f)
        throw std::invalid_argument("gui::calc_font_height: no font height for the scale " + std::to_string(scale));
    // The two pieces meet at f = 1 for scale 1, and below that the height shrinks only a fifth as
    // fast as the scale. For example, scale 0.5 gives f = 0.9 and scale 2 gives f = 1.7.
    float const f = scale <= 1.0f ? 0.8f + 0.2f * scale : 0.3f + 0.7f * scale;
    // The factor is held in ten-thousandths so that the height stays in integer arithmetic. With
    // 12 points at 96 dpi and scale 0.5: 12 * 96 / 72 = 16, then 16 * 9000 / 10000 = 14, with each
    // division truncating.
    int const factor = static_cast<int>(f * 10000.0f);
    return points * screenDpi() / 72 * factor / 10000;
}

int calc_font_height(int points) { return calc_font_height(points, 1.0f); }

// Pixels per point; 96 dpi gives about 1.333.
float calc_logical_pixel_factor() { return static_cast<float>(screenDpi()) * (1.0f / 72.0f); }

TTFont::TTFont(IDirect3DDevice9 & device_, TTFontParams const & params, int height_, float logicalPixelFactor_)
    : device(&device_), font(nullptr), height(height_), logicalPixelFactor(logicalPixelFactor_),
      scriptCache(nullptr), cachedLineHeight(0) {
    D3DXFONT_DESCA desc{};
    desc.Height = height;
    desc.Width = 0;
    desc.Weight = static_cast<UINT>(params.weight);
    desc.MipLevels = 1;
    desc.Italic = params.italic ? TRUE : FALSE;
    desc.CharSet = DEFAULT_CHARSET;
    desc.OutputPrecision = OUT_DEFAULT_PRECIS;
    desc.Quality = ANTIALIASED_QUALITY;
    desc.PitchAndFamily = 0;
    // Copies at most LF_FACESIZE - 1 characters, and the next line terminates a name that was cut
    // off.
    std::strncpy(desc.FaceName, params.face_name.c_str(), LF_FACESIZE - 1);
    desc.FaceName[LF_FACESIZE - 1] = '\0';
    HRESULT hr = D3DXCreateFontIndirectA(device, &desc, &font);
    // A call that succeeds but yields no font is reported as E_FAIL.
    if (FAILED(hr) || !font) {
        font = nullptr;
        THROW_DX_ERROR(FAILED(hr) ? hr : E_FAIL, "Cannot create ID3DXFont");
    }
}

TTFont::~TTFont() {
    ScriptFreeCache(&scriptCache);
    if (font) font->Release();
}

void TTFont::onLostDevice() {
    HRESULT hr = font->OnLostDevice();
    if (FAILED(hr)) THROW_DX_ERROR(hr, "ID3DXFont::OnLostDevice");
}

void TTFont::onResetDevice() {
    HRESULT hr = font->OnResetDevice();
    if (FAILED(hr)) THROW_DX_ERROR(hr, "ID3DXFont::OnResetDevice");
}

int TTFont::draw(wchar_t const * text, int length, RECT const & rect, Color const & colour, int format) {
    // DrawTextW takes a non-const rectangle, so the argument is copied.
    RECT r = rect;
    return font->DrawTextW(nullptr, text, length, &r, static_cast<DWORD>(format) | DT_EXPANDTABS, colour.toArgb());
}

int TTFont::draw(wchar_t const * text, int length, Rect const & rect, Color const & colour, int format) {
    RECT const r{rect.x, rect.y, rect.x + rect.w, rect.y + rect.h};
    return draw(text, length, r, colour, format);
}

int TTFont::calcRect(wchar_t const * text, int length, RECT & rect, int format) {
    // DT_CALCRECT measures without drawing and writes the needed size back into rect, so the
    // colour has no effect.
    return font->DrawTextW(nullptr, text, length, &rect, static_cast<DWORD>(format) | DT_CALCRECT | DT_EXPANDTABS,
                           0xFFFFFFFF);
}

int TTFont::calcRect(wchar_t const * text, int length, Rect & rect, int format) {
    RECT r{rect.x, rect.y, rect.x + rect.w, rect.y + rect.h};
    int const result = calcRect(text, length, r, format);
    // Converts the measured left, top, right and bottom back to x, y, width and height.
    rect = Rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return result;
}

bool TTFont::charToGlyphs(wchar_t const * text, WORD * glyphs, int count) {
    // Maps count characters to glyph indices through the font's device context; the script cache
    // is filled on first use and reused afterwards.
    return SUCCEEDED(ScriptGetCMap(font->GetDC(), &scriptCache, text, count, 0, glyphs));
}

ABC TTFont::glyphABC(WORD glyph) {
    ABC abc{0, 0, 0};
    // On failure all three widths come back as zero.
    if (FAILED(ScriptGetGlyphABCWidth(font->GetDC(), &scriptCache, glyph, &abc))) return ABC{0, 0, 0};
    return abc;
}

int TTFont::glyphUnderhang(WORD glyph) { return glyphABC(glyph).abcA; }

int TTFont::glyphWidth(WORD glyph) { return static_cast<int>(glyphABC(glyph).abcB); }

int TTFont::glyphOverhang(WORD glyph) { return glyphABC(glyph).abcC; }

int TTFont::lineHeight() const {
    if (cachedLineHeight <= 0) {
        TEXTMETRICW metrics{};
        int h = std::abs(height);
        // Falls back to the magnitude of the requested height when the metrics cannot be read. The
        // value is cached, and it is recomputed only while it is zero or negative.
        if (font->GetTextMetricsW(&metrics)) h = metrics.tmHeight;
        cachedLineHeight = h;
    }
    return cachedLineHeight;
}

std::wstring TTFont::fontTag(int fontId) { return L"[F: " + std::to_wstring(fontId) + L"]"; }

std::wstring TTFont::colorTag(Color const & colour) {
    std::wostringstream text;
    // The ARGB value is written in lowercase hex without leading zeros.
    text << L"[C: " << std::hex << colour.toArgb() << L"]";
    return text.str();
}

}  // namespace gui
