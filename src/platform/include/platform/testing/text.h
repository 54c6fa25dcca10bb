#pragma once
// Test control of the text family: the font file every face resolves to, the
// screen's dots per inch, and the layout of the text that D3DX fonts drew.
#include <d3dx9.h>

#include <string>
#include <vector>

namespace platform {
namespace testing {
namespace text {

// Every face name, weight and slant resolves to this file (and face index)
// from now on, instead of asking fontconfig.
void pinFontFile(std::string const & path, int faceIndex = 0);
void unpinFontFile();

// LOGPIXELSX and LOGPIXELSY of every device context (96 by default); the
// default size of a font of height 0 follows it.
void setDpi(int dpi);
int dpi();

// The file a font was built from (empty for an unknown handle or font).
std::string fontFileOf(HFONT font);
std::string fontFileOf(ID3DXFont * font);

// One drawn or measured line: its text (tabs and other control characters
// as given) and where it lands.
struct DrawTextLine {
    std::wstring text;
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
};

// A DrawTextA/W call of a D3DX font, measuring ones (DT_CALCRECT) included;
// the most recent few thousand are kept.
// Drawing ones also go to the device's frame log as a "DrawText" record with
// the arguments (font, left, top, right, bottom, format, colour) and the
// UTF-8 text as its bytes.
struct DrawTextCall {
    ID3DXFont * font = nullptr;
    IDirect3DDevice9 * device = nullptr;
    std::wstring text;
    RECT rect{};          // as passed (all zero for a null rectangle)
    RECT textRect{};      // the laid-out text
    DWORD format = 0;
    D3DCOLOR colour = 0;
    INT result = 0;
    std::vector<DrawTextLine> lines;
};
std::vector<DrawTextCall> const & drawTextCalls();
void clearDrawTextCalls();

struct FontState {
    bool lost = false;         // between OnLostDevice and OnResetDevice
    int lostDeviceCalls = 0;
    int resetDeviceCalls = 0;
};
FontState fontState(ID3DXFont * font);

// D3DX fonts alive, and GDI objects (DCs, fonts, bitmaps) not yet deleted.
size_t liveFontCount();
size_t liveGdiObjectCount();

// The next `times` D3DXCreateFont* calls fail with `result`.
void failFontCreation(HRESULT result, int times = 1);

// No pinned file, 96 dpi, no recorded calls, no scripted failures.
void resetAll();

}  // namespace text
}  // namespace testing
}  // namespace platform
