// ID3DXFont over a GDI font: metrics and layout are real; drawn text is
// recorded and its glyphs go as sprites from the font's glyph pages.
#include <d3dx9.h>

#include "com/ref_counted.h"
#include "d3d9/hooks.h"
#include "platform/testing/text.h"
#include "text/fonts.h"
#include "text/gdi.h"
#include "text/glyph_atlas.h"
#include "text/layout.h"

#include <atomic>
#include <climits>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

const IID IID_ID3DXFont = {0x5d3d9f00u, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x00, 0x0f, 0x01}};

namespace platform {
namespace text {

namespace {

// Enough for many frames of diagnostics; the oldest calls go first.
constexpr size_t kKeptCalls = 4096;

class D3DXFont;

// Shared by all fonts under one mutex: live maps each interface pointer to its object, and lets
// queries reject released fonts; calls is the log of drawn and measured text; failures is a queue
// of results to return, each paired with how many more calls should get it.
struct Fonts {
    std::mutex mutex;
    std::unordered_map<ID3DXFont *, D3DXFont *> live;
    std::vector<testing::text::DrawTextCall> calls;
    std::deque<std::pair<HRESULT, int>> failures;
};

Fonts & fonts() {
    static auto * instance = new Fonts;
    return *instance;
}

// Keeps a device reference for its lifetime, owns the GDI font and the memory DC it is selected
// into, and shares the FontFace; glyph pages and its own sprite come later. Its destructor is
// private, so outside code cannot delete it directly.
class D3DXFont final : public com::RefCounted<ID3DXFont, IID_ID3DXFont> {
public:
    D3DXFont(IDirect3DDevice9 * device, D3DXFONT_DESCW const & desc, HFONT font, HDC dc,
             std::shared_ptr<FontFace> face)
        : device_(device), desc_(desc), font_(font), dc_(dc), face_(std::move(face)) {
        device_->AddRef();
        Fonts & f = fonts();
        std::lock_guard<std::mutex> lock(f.mutex);
        f.live.emplace(this, this);
    }

    // Adds a reference for the caller, who must release it.
    HRESULT GetDevice(IDirect3DDevice9 ** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    // The face name is narrowed one character at a time so a multi-byte character that would not
    // fit is dropped whole: with 30 bytes used and a character that narrows to 2 bytes, 32 exceeds
    // 31 and copying stops.
    HRESULT GetDescA(D3DXFONT_DESCA * desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        desc->Height = desc_.Height;
        desc->Width = desc_.Width;
        desc->Weight = desc_.Weight;
        desc->MipLevels = desc_.MipLevels;
        desc->Italic = desc_.Italic;
        desc->CharSet = desc_.CharSet;
        desc->OutputPrecision = desc_.OutputPrecision;
        desc->Quality = desc_.Quality;
        desc->PitchAndFamily = desc_.PitchAndFamily;
        // Whole characters only, within the field.
        std::string name;
        for (wchar_t c : std::wstring(desc_.FaceName)) {
            std::string one = narrow(std::wstring(1, c));
            if (name.size() + one.size() > LF_FACESIZE - 1) break;
            name += one;
        }
        // The whole field is zeroed first, so the name is always terminated and the bytes after it
        // are zero.
        std::fill(desc->FaceName, desc->FaceName + LF_FACESIZE, '\0');
        std::copy(name.begin(), name.end(), desc->FaceName);
        return D3D_OK;
    }

    HRESULT GetDescW(D3DXFONT_DESCW * desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }

    // These read the memory DC that createFont selected this font into.
    BOOL GetTextMetricsA(TEXTMETRICA * metrics) override { return ::GetTextMetricsA(dc_, metrics); }
    BOOL GetTextMetricsW(TEXTMETRICW * metrics) override { return ::GetTextMetricsW(dc_, metrics); }
    HDC GetDC() override { return dc_; }

    // Null text is drawn as empty text.
    INT DrawTextA(LPD3DXSPRITE sprite, LPCSTR text, INT count, LPRECT rect, DWORD format,
                  D3DCOLOR colour) override {
        return drawText(sprite, text ? widen(text, count) : std::wstring(), rect, format, colour);
    }

    INT DrawTextW(LPD3DXSPRITE sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format,
                  D3DCOLOR colour) override {
        return drawText(sprite, wideText(text, count), rect, format, colour);
    }

    // state_ changes under the shared mutex because fontState reads it from other threads; each
    // call counts, repeated ones included.
    HRESULT OnLostDevice() override {
        if (sprite_) sprite_->OnLostDevice();
        std::lock_guard<std::mutex> lock(fonts().mutex);
        state_.lost = true;
        ++state_.lostDeviceCalls;
        return D3D_OK;
    }

    HRESULT OnResetDevice() override {
        if (sprite_) sprite_->OnResetDevice();
        std::lock_guard<std::mutex> lock(fonts().mutex);
        state_.lost = false;
        ++state_.resetDeviceCalls;
        return D3D_OK;
    }

    // Callers hold fonts().mutex, as fontState does.
    testing::text::FontState state() const { return state_; }
    std::string file() const { return face_->file(); }

private:
    // Leaving the live map first means queries stop finding this font before its members are
    // freed; the glyph pages and sprite go before the device reference is dropped.
    ~D3DXFont() {
        {
            Fonts & f = fonts();
            std::lock_guard<std::mutex> lock(f.mutex);
            f.live.erase(this);
        }
        DeleteDC(dc_);
        DeleteObject(font_);
        atlas_.reset();
        if (sprite_) sprite_->Release();
        device_->Release();
    }

    // Each glyph's coverage as a sprite, the pen where the layout put it,
    // cut at the clipping rectangle. Text with nothing to show touches no state.
    void drawGlyphs(ID3DXSprite * sprite, std::vector<testing::text::DrawTextLine> const & lines, RECT const * clip,
                    DWORD format, D3DCOLOR colour) {
        struct Placed {
            IDirect3DTexture9 * page;
            RECT source;
            D3DXVECTOR3 position;
        };
        std::vector<Placed> placed;
        // The glyph pages are made on the first text that has something to draw.
        if (!atlas_) atlas_ = std::make_unique<GlyphAtlas>(device_);
        int64_t const ascent = face_->metrics().ascent;
        for (testing::text::DrawTextLine const & line : lines) {
            // pens[i] is the pen position of character i from the start of its line.
            std::vector<int64_t> pens = penPositions(*face_, line.text, format);
            for (size_t i = 0; i < line.text.size(); ++i) {
                // Control characters draw nothing but keep their pen slot, so later characters
                // stay in place.
                if (static_cast<uint32_t>(line.text[i]) < 0x20) continue;
                GlyphAtlas::Entry glyph = atlas_->find(*face_, face_->glyphIndex(static_cast<uint32_t>(line.text[i])));
                if (!glyph.page) continue;
                RECT source = glyph.source;
                int64_t left = line.x + pens[i] + glyph.left;
                // The line top plus the ascent is the baseline, and glyph.top is how far the image
                // rises above it: a line at y 10, ascent 12 and glyph.top 9 gives a top of 13.
                int64_t top = line.y + ascent - glyph.top;
                int64_t right = left + (source.right - source.left);
                int64_t bottom = top + (source.bottom - source.top);
                if (clip) {
                    // Example: a glyph from x 5 to 13 with clip left 8 gives cutLeft 3, so
                    // source.left moves 3 texels and the glyph starts at 8; clip right 4 instead
                    // gives cutRight 9, which is at least the width of 8, so the glyph is skipped.
                    int64_t cutLeft = std::max<int64_t>(clip->left - left, 0);
                    int64_t cutTop = std::max<int64_t>(clip->top - top, 0);
                    int64_t cutRight = std::max<int64_t>(right - clip->right, 0);
                    int64_t cutBottom = std::max<int64_t>(bottom - clip->bottom, 0);
                    if (cutLeft + cutRight >= right - left || cutTop + cutBottom >= bottom - top) continue;
                    source.left += static_cast<LONG>(cutLeft);
                    source.top += static_cast<LONG>(cutTop);
                    source.right -= static_cast<LONG>(cutRight);
                    source.bottom -= static_cast<LONG>(cutBottom);
                    left += cutLeft;
                    top += cutTop;
                }
                placed.push_back(
                    {glyph.page, source, D3DXVECTOR3(static_cast<float>(left), static_cast<float>(top), 0.0f)});
            }
        }
        if (placed.empty()) return;
        // A caller's sprite is used between its own Begin and End; without one this font's sprite
        // is made once and wrapped in Begin and End. If creating or beginning it fails, nothing is
        // drawn, but the call is still logged and its result returned.
        bool own = !sprite;
        if (own) {
            if (!sprite_ && FAILED(D3DXCreateSprite(device_, &sprite_))) return;
            sprite = sprite_;
            if (FAILED(sprite->Begin(D3DXSPRITE_ALPHABLEND))) return;
        }
        for (Placed const & glyph : placed) sprite->Draw(glyph.page, &glyph.source, nullptr, &glyph.position, colour);
        if (own) sprite->End();
    }

    // The result is the layout height; with DT_VCENTER or DT_BOTTOM and a rectangle it is instead
    // the distance from the rectangle's top to the text's bottom, capped at INT_MAX: top 100 and
    // bottom 160 give 60.
    INT drawText(ID3DXSprite * sprite, std::wstring const & text, LPRECT rect, DWORD format, D3DCOLOR colour) {
        testing::text::DrawTextCall call;
        call.font = this;
        call.device = device_;
        call.text = text;
        // A null rectangle is recorded as all zeros.
        call.rect = rect ? *rect : RECT{0, 0, 0, 0};
        call.format = format;
        call.colour = colour;
        bool measuring = (format & DT_CALCRECT) != 0;
        if (text.empty()) {
            // Nothing to lay out: no height, and a measured rectangle of no size.
            call.textRect = {call.rect.left, call.rect.top, call.rect.left, call.rect.top};
        } else {
            TextLayout layout = layoutText(*face_, text, rect, format);
            call.textRect = layout.bounds;
            call.lines = std::move(layout.lines);
            call.result = layout.height;
            if (!measuring && rect && (format & (DT_VCENTER | DT_BOTTOM)))
                call.result = static_cast<INT>(
                    std::min<int64_t>(static_cast<int64_t>(layout.bounds.bottom) - rect->top, INT_MAX));
        }
        // With DT_CALCRECT the caller's rectangle becomes the measured bounds, and nothing is
        // drawn or sent to the device log.
        if (measuring && rect) *rect = call.textRect;
        INT result = call.result;

        if (!measuring && d3d9::logging()) {
            testing::d3d9::CallRecord record;
            record.device = device_;
            record.op = testing::d3d9::Op::DrawText;
            record.args = {testing::d3d9::objectArg(static_cast<ID3DXFont *>(this)), call.rect.left, call.rect.top,
                           call.rect.right, call.rect.bottom, format, colour};
            std::string bytes = narrow(text);
            record.bytes.assign(bytes.begin(), bytes.end());
            d3d9::record(std::move(record));
        }
        if (!measuring && !call.lines.empty())
            drawGlyphs(sprite, call.lines, rect && !(format & DT_NOCLIP) ? &call.rect : nullptr, format, colour);
        Fonts & f = fonts();
        std::lock_guard<std::mutex> lock(f.mutex);
        // At 4096 entries the oldest 2048 go in one erase, so the cost of shifting comes once per
        // 2048 calls rather than on every call.
        if (f.calls.size() >= kKeptCalls) f.calls.erase(f.calls.begin(), f.calls.begin() + kKeptCalls / 2);
        f.calls.push_back(std::move(call));
        return result;
    }

    IDirect3DDevice9 * device_;
    D3DXFONT_DESCW desc_;
    HFONT font_;
    HDC dc_;
    std::shared_ptr<FontFace> face_;
    // Guarded by fonts().mutex.
    testing::text::FontState state_;
    // Made on the first drawn text: they hold the device.
    std::unique_ptr<GlyphAtlas> atlas_;
    ID3DXSprite * sprite_ = nullptr;
};

// The output is nulled first so any failure leaves it null. A queued failure is used up before any
// font work: after failFontCreation(E_OUTOFMEMORY, 2), the next two valid calls return
// E_OUTOFMEMORY and the third creates a font.
HRESULT createFont(IDirect3DDevice9 * device, D3DXFONT_DESCW desc, LPD3DXFONT * result) {
    if (result) *result = nullptr;
    if (!device || !result) return D3DERR_INVALIDCALL;
    {
        Fonts & f = fonts();
        std::lock_guard<std::mutex> lock(f.mutex);
        if (!f.failures.empty()) {
            HRESULT hr = f.failures.front().first;
            if (--f.failures.front().second <= 0) f.failures.pop_front();
            return hr;
        }
    }
    // Ensures the face name is terminated before it is copied into the LOGFONT.
    desc.FaceName[LF_FACESIZE - 1] = 0;
    LOGFONTW logical{};
    logical.lfHeight = desc.Height;
    // Width and weight are clamped to INT32_MAX so a large UINT cannot turn negative as a LONG.
    logical.lfWidth = static_cast<LONG>(std::min<UINT>(desc.Width, static_cast<UINT>(INT32_MAX)));
    logical.lfWeight = static_cast<LONG>(std::min<UINT>(desc.Weight, static_cast<UINT>(INT32_MAX)));
    logical.lfItalic = desc.Italic ? 1 : 0;
    logical.lfCharSet = desc.CharSet;
    logical.lfOutPrecision = desc.OutputPrecision;
    logical.lfQuality = desc.Quality;
    logical.lfPitchAndFamily = desc.PitchAndFamily;
    std::copy(desc.FaceName, desc.FaceName + LF_FACESIZE, logical.lfFaceName);
    HFONT font = CreateFontIndirectW(&logical);
    if (!font) return E_FAIL;
    HDC dc = CreateCompatibleDC(nullptr);
    // Selecting the font is what makes the DC's text metrics describe this font.
    SelectObject(dc, font);
    *result = new D3DXFont(device, desc, font, dc, fontFace(font));
    return D3D_OK;
}

// The face is cut to LF_FACESIZE - 1 characters and the rest of the field stays zero, so the name
// is always terminated; the byte fields keep only the low byte of each DWORD.
D3DXFONT_DESCW describe(INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic, DWORD charSet,
                        DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily, std::wstring const & face) {
    D3DXFONT_DESCW desc{};
    desc.Height = height;
    desc.Width = width;
    desc.Weight = weight;
    desc.MipLevels = mipLevels;
    desc.Italic = italic;
    desc.CharSet = static_cast<BYTE>(charSet);
    desc.OutputPrecision = static_cast<BYTE>(outputPrecision);
    desc.Quality = static_cast<BYTE>(quality);
    desc.PitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    std::copy(face.begin(), face.begin() + std::min<size_t>(face.size(), LF_FACESIZE - 1), desc.FaceName);
    return desc;
}

// A narrow face name, read no further than its field.
std::wstring faceName(char const * name) {
    if (!name) return std::wstring();
    size_t length = 0;
    while (length < LF_FACESIZE && name[length]) ++length;
    return widen(name, static_cast<int>(length));
}

std::wstring faceName(wchar_t const * name) {
    std::wstring face;
    for (size_t i = 0; name && i < LF_FACESIZE && name[i]; ++i) face.push_back(name[i]);
    return face;
}

// The caller must hold fonts().mutex; a pointer that is not in the map gives null, so it is never
// used as a D3DXFont.
D3DXFont * liveFont(ID3DXFont * font) {
    auto & live = fonts().live;
    auto it = live.find(font);
    return it == live.end() ? nullptr : it->second;
}

}  // namespace

}  // namespace text

namespace testing {
namespace text {

std::string fontFileOf(ID3DXFont * font) {
    std::lock_guard<std::mutex> lock(platform::text::fonts().mutex);
    auto * found = platform::text::liveFont(font);
    return found ? found->file() : std::string();
}

std::vector<DrawTextCall> const & drawTextCalls() { return platform::text::fonts().calls; }

void clearDrawTextCalls() {
    std::lock_guard<std::mutex> lock(platform::text::fonts().mutex);
    platform::text::fonts().calls.clear();
}

// An unknown or released font gives a default FontState.
FontState fontState(ID3DXFont * font) {
    std::lock_guard<std::mutex> lock(platform::text::fonts().mutex);
    auto * found = platform::text::liveFont(font);
    return found ? found->state() : FontState();
}

size_t liveFontCount() {
    std::lock_guard<std::mutex> lock(platform::text::fonts().mutex);
    return platform::text::fonts().live.size();
}

// A non-positive count is ignored; failures are returned in the order they were queued.
void failFontCreation(HRESULT result, int times) {
    if (times <= 0) return;
    std::lock_guard<std::mutex> lock(platform::text::fonts().mutex);
    platform::text::fonts().failures.emplace_back(result, times);
}

// Live fonts and their state are left as they are; only the pinned file, the DPI, the log and the
// failure queue are reset.
void resetAll() {
    unpinFontFile();
    setDpi(96);
    clearDrawTextCalls();
    std::lock_guard<std::mutex> lock(platform::text::fonts().mutex);
    platform::text::fonts().failures.clear();
}

}  // namespace text
}  // namespace testing
}  // namespace platform

using platform::text::createFont;
using platform::text::describe;
using platform::text::faceName;

HRESULT WINAPI D3DXCreateFontA(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mipLevels,
                               BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                               DWORD pitchAndFamily, LPCSTR face, LPD3DXFONT * font) {
    return createFont(device,
                      describe(height, width, weight, mipLevels, italic, charSet, outputPrecision, quality,
                               pitchAndFamily, faceName(face)),
                      font);
}

HRESULT WINAPI D3DXCreateFontW(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mipLevels,
                               BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                               DWORD pitchAndFamily, LPCWSTR face, LPD3DXFONT * font) {
    return createFont(device,
                      describe(height, width, weight, mipLevels, italic, charSet, outputPrecision, quality,
                               pitchAndFamily, faceName(face)),
                      font);
}

// Every creator goes through describe and createFont; the indirect forms reject a null descriptor
// first and null the output.
HRESULT WINAPI D3DXCreateFontIndirectA(LPDIRECT3DDEVICE9 device, D3DXFONT_DESCA const * desc, LPD3DXFONT * font) {
    if (!desc) {
        if (font) *font = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return createFont(device,
                      describe(desc->Height, desc->Width, desc->Weight, desc->MipLevels, desc->Italic, desc->CharSet,
                               desc->OutputPrecision, desc->Quality, desc->PitchAndFamily, faceName(desc->FaceName)),
                      font);
}

HRESULT WINAPI D3DXCreateFontIndirectW(LPDIRECT3DDEVICE9 device, D3DXFONT_DESCW const * desc, LPD3DXFONT * font) {
    if (!desc) {
        if (font) *font = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return createFont(device,
                      describe(desc->Height, desc->Width, desc->Weight, desc->MipLevels, desc->Italic, desc->CharSet,
                               desc->OutputPrecision, desc->Quality, desc->PitchAndFamily, faceName(desc->FaceName)),
                      font);
}
