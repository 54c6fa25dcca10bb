// Device contexts, fonts and DIB sections behind GDI handles. Text drawn
// into a memory DC lands, anti-aliased, in the selected DIB section's bits.
#include "text/gdi.h"
#include "text/bitmaps.h"
#include "text/fonts.h"
#include "platform/testing/text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace text {

namespace {

// The tag is checked before every static_pointer_cast to a derived object.
enum class Kind { Font, Bitmap, Dc, Brush };

// Base of every handle-backed object. handle is its key in the registry. Stock objects are not
// counted as live and are never removed, and selections must be zero before DeleteObject removes
// an object.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    HGDIOBJ handle = nullptr;
    bool stock = false;
    int selections = 0;  // DCs it is selected into
};

struct FontObject : Object {
    FontObject() : Object(Kind::Font) {}
    // Kept as created, so logicalFont can return it and text metrics can report underline,
    // strike-out, charset and family.
    LOGFONTW description{};
    std::shared_ptr<FontFace> face;  // null for the stock font, opened on use
};

struct BitmapObject : Object {
    BitmapObject() : Object(Kind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;  // 1 for masks, kept as black and white BGRX
    bool section = false;   // a DIB section: its bits are the caller's too
    bool topDown = false;
    size_t pitch = 0;
    std::vector<uint8_t> bits;  // 32-bit BGRX; empty for the stock bitmap

    // Rows are stored last-first unless topDown, so with height 4, y 0 lands in stored row 3.
    // There is no bounds check; callers clip to width and height first.
    uint8_t * pixel(int x, int y) {
        size_t row = static_cast<size_t>(topDown ? y : height - 1 - y);
        return bits.data() + row * pitch + static_cast<size_t>(x) * 4;
    }
};

// Made only by ensureStock, one per stock brush index.
struct BrushObject : Object {
    BrushObject() : Object(Kind::Brush) {}
    COLORREF colour = 0;
    bool hollow = false;
};

// Every DC is created holding the stock font, and textMetrics and drawText dereference font
// without checking. bitmap is null only for DCs from GetDC.
struct DcObject : Object {
    DcObject() : Object(Kind::Dc) {}
    std::shared_ptr<FontObject> font;
    std::shared_ptr<BitmapObject> bitmap;  // null for a screen DC
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backColour = RGB(255, 255, 255);
    // Stored as given to SetTextAlign; drawText reads its horizontal and vertical parts.
    UINT align = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
};

// DIB sections above this many bytes are refused rather than attempted.
constexpr size_t kLargestSection = size_t(1) << 28;

// One mutex guards the map, the counters and the stock objects. Every member assumes the caller
// already holds it.
struct Registry {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
    // Handles start at 0x4010 and grow by 0x10. Each add takes a fresh value, so a stale handle
    // finds nothing and no handle is null.
    uintptr_t next = 0x4000;
    std::shared_ptr<FontObject> stockFont;
    std::shared_ptr<BitmapObject> stockBitmap;
    // Indexed by the stock brush constants themselves, WHITE_BRUSH through NULL_BRUSH.
    std::shared_ptr<BrushObject> stockBrushes[NULL_BRUSH + 1];
    // Counts registered non-stock objects, DCs included; the test hook reports it.
    size_t live = 0;

    // The map keeps a reference, so the object lives at least until remove.
    HGDIOBJ add(std::shared_ptr<Object> object) {
        next += 0x10;
        object->handle = reinterpret_cast<HGDIOBJ>(next);
        if (!object->stock) ++live;
        objects.emplace(next, std::move(object));
        return reinterpret_cast<HGDIOBJ>(next);
    }

    std::shared_ptr<Object> find(void const * handle) {
        auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
        return it == objects.end() ? nullptr : it->second;
    }

    std::shared_ptr<DcObject> dc(HDC handle) {
        auto object = find(handle);
        if (!object || object->kind != Kind::Dc) return nullptr;
        return std::static_pointer_cast<DcObject>(object);
    }

    std::shared_ptr<FontObject> font(HFONT handle) {
        auto object = find(handle);
        if (!object || object->kind != Kind::Font) return nullptr;
        return std::static_pointer_cast<FontObject>(object);
    }

    // Only the map's reference goes. A DC or caller still holding the shared_ptr keeps the object
    // alive.
    void remove(Object & object) {
        if (!object.stock) --live;
        objects.erase(reinterpret_cast<uintptr_t>(object.handle));
    }

    // Built once, on the first DC or stock request. The stock font has an empty face name and
    // weight FW_NORMAL, so openFont asks fontconfig for sans-serif at weight 400 each time its
    // face is needed.
    void ensureStock() {
        if (stockFont) return;
        stockFont = std::make_shared<FontObject>();
        stockFont->stock = true;
        stockFont->description.lfWeight = FW_NORMAL;
        stockFont->description.lfCharSet = DEFAULT_CHARSET;
        add(stockFont);
        stockBitmap = std::make_shared<BitmapObject>();
        stockBitmap->stock = true;
        stockBitmap->width = 1;
        stockBitmap->height = 1;
        add(stockBitmap);
        // greys is indexed by brush constant, so its six entries line up with white, light grey,
        // grey, dark grey, black and the hollow brush in that order.
        static COLORREF const greys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                         RGB(64, 64, 64), RGB(0, 0, 0), RGB(0, 0, 0)};
        for (int i = WHITE_BRUSH; i <= NULL_BRUSH; ++i) {
            stockBrushes[i] = std::make_shared<BrushObject>();
            stockBrushes[i]->stock = true;
            stockBrushes[i]->colour = greys[i];
            stockBrushes[i]->hollow = i == NULL_BRUSH;
            add(stockBrushes[i]);
        }
    }

    // Every DC starts with the stock font. A memory DC also starts with the 1x1 stock bitmap,
    // which has no pixels, so text is measured but nothing is drawn until a real bitmap is
    // selected.
    HDC newDc(bool screen) {
        ensureStock();
        auto dc = std::make_shared<DcObject>();
        dc->font = stockFont;
        ++stockFont->selections;
        if (!screen) {
            dc->bitmap = stockBitmap;
            ++stockBitmap->selections;
        }
        return static_cast<HDC>(add(dc));
    }

    // Dropping the selection counts lets the font and bitmap this DC held be deleted afterwards.
    void deleteDc(DcObject & dc) {
        if (dc.font) --dc.font->selections;
        if (dc.bitmap) --dc.bitmap->selections;
        dc.font.reset();
        dc.bitmap.reset();
        remove(dc);
    }
};

Registry & registry() {
    // Never destroyed, like the font settings, so handle calls made during exit still work.
    static auto * instance = new Registry;
    return *instance;
}

// A font made by createFont keeps its opened face. The stock font reopens through openFont on each
// call, so it follows the current dpi and any pinned file.
std::shared_ptr<FontFace> faceOf(FontObject const & font) {
    return font.face ? font.face : openFont(font.description);
}

// At most LF_FACESIZE bytes are read, and the result is cut to 31 characters so a terminator fits.
// A 40-byte ASCII name reads 32 bytes and keeps 31.
std::wstring boundedFaceName(LPCSTR name) {
    if (!name) return std::wstring();
    size_t length = 0;
    while (length < LF_FACESIZE && name[length]) ++length;
    std::wstring wide = widen(name, static_cast<int>(length));
    if (wide.size() > LF_FACESIZE - 1) wide.resize(LF_FACESIZE - 1);
    return wide;
}

// The face is opened before the lock is taken. A face that cannot be resolved or opened yields a
// null handle and registers nothing.
HFONT createFont(LOGFONTW const & description) {
    auto face = openFont(description);
    if (!face) return nullptr;
    auto font = std::make_shared<FontObject>();
    font->description = description;
    font->face = std::move(face);
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<HFONT>(r.add(font));
}

// w starts zeroed, so the copied name is always followed by a zero.
LOGFONTW wideDescription(LOGFONTA const & font, std::wstring const & face) {
    LOGFONTW w{};
    w.lfHeight = font.lfHeight;
    w.lfWidth = font.lfWidth;
    w.lfEscapement = font.lfEscapement;
    w.lfOrientation = font.lfOrientation;
    w.lfWeight = font.lfWeight;
    w.lfItalic = font.lfItalic;
    w.lfUnderline = font.lfUnderline;
    w.lfStrikeOut = font.lfStrikeOut;
    w.lfCharSet = font.lfCharSet;
    w.lfOutPrecision = font.lfOutPrecision;
    w.lfClipPrecision = font.lfClipPrecision;
    w.lfQuality = font.lfQuality;
    w.lfPitchAndFamily = font.lfPitchAndFamily;
    std::copy(face.begin(), face.begin() + std::min<size_t>(face.size(), LF_FACESIZE - 1), w.lfFaceName);
    return w;
}

// The three flag words become exactly 0 or 1, the other DWORDs keep only their low byte, and the
// face name is cut to 31 characters.
LOGFONTW describe(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, std::wstring face) {
    LOGFONTW w{};
    w.lfHeight = height;
    w.lfWidth = width;
    w.lfEscapement = escapement;
    w.lfOrientation = orientation;
    w.lfWeight = weight;
    w.lfItalic = static_cast<BYTE>(italic != 0);
    w.lfUnderline = static_cast<BYTE>(underline != 0);
    w.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    w.lfCharSet = static_cast<BYTE>(charSet);
    w.lfOutPrecision = static_cast<BYTE>(outPrecision);
    w.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    w.lfQuality = static_cast<BYTE>(quality);
    w.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face.size() > LF_FACESIZE - 1) face.resize(LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), w.lfFaceName);
    return w;
}

// Each wide element's advance is summed in 64 bits and capped at INT32_MAX. The height is the
// face's line height whatever the text, so empty text gives width 0 with a full height.
BOOL textExtent(HDC dc, std::wstring const & text, SIZE * size) {
    if (!size) return FALSE;
    std::shared_ptr<FontFace> face = selectedFace(dc);
    if (!face) return FALSE;
    int64_t width = 0;
    for (wchar_t c : text) width += face->advanceOf(static_cast<uint32_t>(c));
    size->cx = static_cast<LONG>(std::min<int64_t>(width, INT32_MAX));
    size->cy = face->metrics().height;
    return TRUE;
}

// Serves both TEXTMETRICA and TEXTMETRICW. The DC lookup happens under the lock, and the filling
// happens after it is released.
template <class Metrics>
BOOL textMetrics(HDC dc, Metrics * m) {
    if (!m) return FALSE;
    LOGFONTW description{};
    std::shared_ptr<FontFace> face;
    {
        Registry & r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto object = r.dc(dc);
        if (!object) return FALSE;
        description = object->font->description;
        face = faceOf(*object->font);
    }
    if (!face) return FALSE;
    FaceMetrics const & f = face->metrics();
    *m = Metrics{};
    m->tmHeight = f.height;
    m->tmAscent = f.ascent;
    m->tmDescent = f.descent;
    m->tmInternalLeading = f.internalLeading;
    m->tmExternalLeading = f.externalLeading;
    m->tmAveCharWidth = f.aveCharWidth;
    m->tmMaxCharWidth = f.maxCharWidth;
    m->tmWeight = f.weight;
    m->tmOverhang = 0;
    m->tmDigitizedAspectX = currentDpi();
    m->tmDigitizedAspectY = currentDpi();
    m->tmFirstChar = 0x20;
    // TEXTMETRICA holds its characters in bytes and TEXTMETRICW in wide characters, so the last
    // character is the largest value the field can hold.
    m->tmLastChar = sizeof(m->tmLastChar) == 1 ? 0xFF : 0xFFFF;
    m->tmDefaultChar = 0x1F;
    m->tmBreakChar = 0x20;
    m->tmItalic = f.italic ? 0xFF : 0;
    m->tmUnderlined = description.lfUnderline;
    m->tmStruckOut = description.lfStrikeOut;
    // In GDI, a set TMPF_FIXED_PITCH bit means variable pitch, so it is added only when the face
    // is not fixed pitch. The high four bits carry the requested family.
    m->tmPitchAndFamily = static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (f.fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                                            (description.lfPitchAndFamily & 0xF0));
    m->tmCharSet = description.lfCharSet;
    return TRUE;
}

// Edges are 64-bit and half-open, so sums of glyph offsets and alignment cannot overflow before
// clipping.
struct Clip {
    int64_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
    Clip intersect(Clip const & o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
};

void fill(BitmapObject & bitmap, Clip area, COLORREF colour) {
    // Clipping to the bitmap first lets callers pass any rectangle, even one that is negative or
    // past the edge.
    area = area.intersect({0, 0, bitmap.width, bitmap.height});
    if (area.empty()) return;
    for (int64_t y = area.top; y < area.bottom; ++y)
        for (int64_t x = area.left; x < area.right; ++x) {
            uint8_t * p = bitmap.pixel(static_cast<int>(x), static_cast<int>(y));
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
            p[3] = 0;
        }
}

// A linear mix with rounding. Coverage 255 gives over exactly and 0 gives under; under 0, over 255
// and coverage 128 give (32640+127)/255 = 128.
uint8_t blend(uint8_t under, uint8_t over, unsigned coverage) {
    return static_cast<uint8_t>((under * (255u - coverage) + over * coverage + 127u) / 255u);
}

// Runs entirely under the registry lock, glyph rendering included. Glyphs and advances are
// resolved first, so alignment knows the run's full width before anything is painted.
BOOL drawText(HDC handle, int x, int y, UINT options, RECT const * rect, std::wstring const & text, INT const * dx) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto dc = r.dc(handle);
    if (!dc) return FALSE;
    std::shared_ptr<FontFace> face = faceOf(*dc->font);
    if (!face) return FALSE;
    FaceMetrics const & m = face->metrics();

    std::vector<unsigned> glyphs(text.size());
    std::vector<int64_t> advances(text.size());
    int64_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        glyphs[i] = face->glyphIndex(static_cast<uint32_t>(text[i]));
        GlyphMetrics g;
        face->glyphMetrics(glyphs[i], &g);
        // With dx, the caller's width for each character replaces the glyph advance, so dx must
        // hold one entry per character of text.
        advances[i] = dx ? dx[i] : g.advance;
        width += advances[i];
    }

    int64_t penX = x;
    // TA_CENTER shares its bit with TA_RIGHT, so it is tested whole first. A run 100 wide at x 50
    // starts its pen at 0 when centred and at -50 when right-aligned.
    if ((dc->align & TA_CENTER) == TA_CENTER)
        penX -= width / 2;
    else if (dc->align & TA_RIGHT)
        penX -= width;
    int64_t baseline = y;
    // TA_BASELINE likewise contains the TA_BOTTOM bit. With neither set, y is the top: ascent 12
    // and y 0 put the baseline at 12.
    if ((dc->align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (dc->align & TA_BOTTOM)
        baseline = static_cast<int64_t>(y) - m.descent;
    else
        baseline = static_cast<int64_t>(y) + m.ascent;

    BitmapObject * bitmap = dc->bitmap.get();
    // Screen DCs and DCs still holding the stock bitmap succeed without drawing anything.
    if (!bitmap || bitmap->bits.empty()) return TRUE;  // nothing to draw on

    Clip clip{0, 0, bitmap->width, bitmap->height};
    if (rect) {
        Clip given{rect->left, rect->top, rect->right, rect->bottom};
        // ETO_OPAQUE fills the whole given rectangle, clipped only to the bitmap, before
        // ETO_CLIPPED narrows later painting.
        if (options & ETO_OPAQUE) fill(*bitmap, given, dc->backColour);
        if (options & ETO_CLIPPED) clip = clip.intersect(given);
    }
    // The text's cell is painted with the background colour first.
    fill(*bitmap, clip.intersect({penX, baseline - m.ascent, penX + width, baseline + m.descent}), dc->backColour);

    uint8_t const red = GetRValue(dc->textColour), green = GetGValue(dc->textColour), blue = GetBValue(dc->textColour);
    for (size_t i = 0; i < text.size(); ++i) {
        // The image's left offset is measured from the pen, and its top is the distance above the
        // baseline, which is why top is subtracted.
        std::shared_ptr<GlyphImage const> image = face->glyphImage(glyphs[i]);
        if (image && image->width > 0) {
            int64_t left = penX + image->left;
            int64_t top = baseline - image->top;
            Clip area = clip.intersect({left, top, left + image->width, top + image->rows});
            for (int64_t py = area.top; py < area.bottom; ++py) {
                // Coverage is one byte per pixel and width bytes per row, so the row is found from
                // the distance below the image's top.
                uint8_t const * row = image->coverage.data() + static_cast<size_t>(py - top) * image->width;
                for (int64_t px = area.left; px < area.right; ++px) {
                    unsigned coverage = row[px - left];
                    if (coverage == 0) continue;
                    uint8_t * p = bitmap->pixel(static_cast<int>(px), static_cast<int>(py));
                    p[0] = blend(p[0], blue, coverage);
                    p[1] = blend(p[1], green, coverage);
                    p[2] = blend(p[2], red, coverage);
                    p[3] = 0;
                }
            }
        }
        // The pen moves even for glyphs with no image, such as spaces.
        penX += advances[i];
    }
    return TRUE;
}

}  // namespace

std::shared_ptr<FontFace> selectedFace(HDC dc) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.dc(dc);
    if (!object) return nullptr;
    return faceOf(*object->font);
}

// Copies the description stored at creation, whose face name was already cut to 31 characters.
bool logicalFont(HFONT font, LOGFONTW * description) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.font(font);
    if (!object) return false;
    *description = object->description;
    return true;
}

std::shared_ptr<FontFace> fontFace(HFONT font) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.font(font);
    return object ? faceOf(*object) : nullptr;
}

// pixels, when given, holds width*height ARGB values in top-down rows. A 1-bit bitmap turns any
// non-zero colour into white and everything else into black, both with alpha zero.
HBITMAP createBitmap(int width, int height, int bitsPerPixel, uint32_t const * pixels) {
    if (width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
    size_t pitch = static_cast<size_t>(width) * 4;
    // The size is checked in 64 bits. 8192 by 8192 at four bytes is exactly 2^28 and passes, while
    // one more column is refused.
    if (static_cast<uint64_t>(height) * pitch > kLargestSection) return nullptr;
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->topDown = true;
    bitmap->pitch = pitch;
    bitmap->bits.assign(static_cast<size_t>(height) * pitch, 0);
    if (pixels) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t argb = pixels[static_cast<size_t>(y) * width + x];
                if (bitsPerPixel == 1) argb = (argb & 0x00FFFFFF) ? 0x00FFFFFF : 0;
                uint8_t * p = bitmap->pixel(x, y);
                p[0] = static_cast<uint8_t>(argb);
                p[1] = static_cast<uint8_t>(argb >> 8);
                p[2] = static_cast<uint8_t>(argb >> 16);
                p[3] = static_cast<uint8_t>(argb >> 24);
            }
    }
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<HBITMAP>(r.add(bitmap));
}

size_t liveObjectCount() {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.live;
}

}  // namespace text

namespace testing {
namespace text {

std::string fontFileOf(HFONT font) {
    auto face = platform::text::fontFace(font);
    return face ? face->file() : std::string();
}

size_t liveGdiObjectCount() { return platform::text::liveObjectCount(); }

}  // namespace text
}  // namespace testing
}  // namespace platform

using platform::text::Registry;
using platform::text::registry;

// A null DC is allowed; any other handle must be a live DC. The new DC copies nothing from it.
HDC WINAPI CreateCompatibleDC(HDC dc) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (dc && !r.dc(dc)) return nullptr;
    return r.newDc(false);
}

// Works on screen and memory DCs alike, releasing the font and bitmap selections the DC held.
BOOL WINAPI DeleteDC(HDC dc) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.dc(dc);
    if (!object) return FALSE;
    r.deleteDc(*object);
    return TRUE;
}

HDC WINAPI GetDC(HWND) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.newDc(true);
}

// Only a DC without a bitmap, that is one from GetDC, can be released. A memory DC returns 0 and
// stays live.
int WINAPI ReleaseDC(HWND, HDC dc) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.dc(dc);
    if (!object || object->bitmap) return 0;
    r.deleteDc(*object);
    return 1;
}

// Only the logical pixel densities are answered, both from the shared dpi; any other index gives
// 0.
int WINAPI GetDeviceCaps(HDC dc, int index) {
    {
        Registry & r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.dc(dc)) return 0;
    }
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return platform::text::currentDpi();
    default:
        return 0;
    }
}

// Fonts and bitmaps can be selected; brushes, DCs and unknown handles return null and leave the DC
// unchanged. Reselecting the current font leaves its count where it was.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    using namespace platform::text;
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto target = r.dc(dc);
    auto selected = r.find(object);
    if (!target || !selected) return nullptr;
    if (selected->kind == Kind::Font) {
        auto font = std::static_pointer_cast<FontObject>(selected);
        HGDIOBJ previous = target->font->handle;
        --target->font->selections;
        target->font = font;
        ++font->selections;
        return previous;
    }
    if (selected->kind == Kind::Bitmap) {
        auto bitmap = std::static_pointer_cast<BitmapObject>(selected);
        if (!target->bitmap) return nullptr;  // the screen takes no bitmap
        // Reselecting the current bitmap changes nothing and returns its handle.
        if (target->bitmap == bitmap) return bitmap->handle;
        // A bitmap belongs to one DC at a time (the stock one is shared).
        if (!bitmap->stock && bitmap->selections > 0) return nullptr;
        HGDIOBJ previous = target->bitmap->handle;
        --target->bitmap->selections;
        target->bitmap = bitmap;
        ++bitmap->selections;
        return previous;
    }
    return nullptr;
}

// DCs must go through DeleteDC instead. Deleting a stock object reports success but keeps the
// object, and a selected object is refused.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    using namespace platform::text;
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.find(object);
    if (!found || found->kind == Kind::Dc) return FALSE;
    if (found->stock) return TRUE;
    if (found->selections > 0) return FALSE;
    r.remove(*found);
    return TRUE;
}

// Only uncompressed 32-bit DIBs in memory are made. *bits is cleared first, so every failure
// leaves it null, and a negative biHeight gives a top-down bitmap.
HBITMAP WINAPI CreateDIBSection(HDC dc, BITMAPINFO const * info, UINT usage, void ** bits, HANDLE section, DWORD) {
    using namespace platform::text;
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
    BITMAPINFOHEADER const & h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
        h.biBitCount != 32 || h.biCompression != BI_RGB)
        return nullptr;
    // Widening before negating keeps the most negative LONG from overflowing.
    int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    size_t pitch = static_cast<size_t>(h.biWidth) * 4;
    if (static_cast<uint64_t>(height) * pitch > kLargestSection) return nullptr;

    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = h.biWidth;
    bitmap->height = static_cast<int>(height);
    bitmap->topDown = h.biHeight < 0;
    bitmap->section = true;
    bitmap->pitch = pitch;
    // Pixels start zeroed. The caller writes through the pointer handed back, and drawText writes
    // into the same vector.
    bitmap->bits.assign(static_cast<size_t>(height) * pitch, 0);

    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The pixels were allocated before the lock and the DC check, so a failed check discards them.
    if (dc && !r.dc(dc)) return nullptr;
    if (bits) *bits = bitmap->bits.data();
    return static_cast<HBITMAP>(r.add(bitmap));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    using namespace platform::text;
    // The ANSI name goes through UTF-8 decoding, not a code page.
    return createFont(describe(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, boundedFaceName(faceName)));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    using namespace platform::text;
    std::wstring face;
    // Stops at the terminator or after 31 characters, whichever comes first.
    for (size_t i = 0; faceName && i < LF_FACESIZE - 1 && faceName[i]; ++i) face.push_back(faceName[i]);
    return createFont(describe(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

HFONT WINAPI CreateFontIndirectA(LOGFONTA const * font) {
    using namespace platform::text;
    if (!font) return nullptr;
    return createFont(wideDescription(*font, boundedFaceName(font->lfFaceName)));
}

HFONT WINAPI CreateFontIndirectW(LOGFONTW const * font) {
    using namespace platform::text;
    if (!font) return nullptr;
    LOGFONTW description = *font;
    // The last slot is forced to zero, so the name is terminated whatever the caller filled in.
    description.lfFaceName[LF_FACESIZE - 1] = 0;
    return createFont(description);
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.dc(dc);
    if (!object) return CLR_INVALID;
    COLORREF previous = object->textColour;
    // The high byte is dropped, so the stored colour is always a plain RGB value.
    object->textColour = colour & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.dc(dc);
    if (!object) return CLR_INVALID;
    COLORREF previous = object->backColour;
    object->backColour = colour & 0x00FFFFFF;
    return previous;
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.dc(dc);
    if (!object) return GDI_ERROR;
    UINT previous = object->align;
    // Stored unchecked; drawText reads only the alignment bits.
    object->align = align;
    return previous;
}

int WINAPI SetMapMode(HDC dc, int mode) {
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto object = r.dc(dc);
    // Text is laid out in device pixels: only MM_TEXT is offered.
    if (!object || mode != MM_TEXT) return 0;
    int previous = object->mapMode;
    object->mapMode = mode;
    return previous;
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE * size) {
    // A negative count is refused here even though widen would read it as zero-terminated. Null
    // text with a zero count measures empty text.
    if (count < 0 || (!text && count > 0)) return FALSE;
    return platform::text::textExtent(dc, platform::text::widen(text, count), size);
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE * size) {
    if (count < 0 || (!text && count > 0)) return FALSE;
    return platform::text::textExtent(dc, platform::text::wideText(text, count), size);
}

BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA * metrics) { return platform::text::textMetrics(dc, metrics); }

BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW * metrics) { return platform::text::textMetrics(dc, metrics); }

BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, RECT const * rect, LPCSTR text, UINT count,
                        INT const * dx) {
    // Counts above INT_MAX are refused so the int cast below cannot go negative, which widen would
    // read as zero-terminated.
    if ((!text && count > 0) || count > INT_MAX) return FALSE;
    // dx holds one width per byte; each character takes the one of its first byte.
    std::vector<size_t> starts;
    // For example, bytes 61 C3 A9 give starts {0, 1}, so the two characters take dx[0] and dx[1],
    // and dx[2] goes unused.
    std::wstring wide = platform::text::widen(text, static_cast<int>(count), &starts);
    std::vector<INT> widths;
    if (dx)
        for (size_t start : starts) widths.push_back(dx[start]);
    return platform::text::drawText(dc, x, y, options, rect, wide, dx ? widths.data() : nullptr);
}

BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, RECT const * rect, LPCWSTR text, UINT count,
                        INT const * dx) {
    if ((!text && count > 0) || count > INT_MAX) return FALSE;
    return platform::text::drawText(dc, x, y, options, rect, platform::text::wideText(text, static_cast<int>(count)),
                                    dx);
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    if (count < 0) return FALSE;
    // Draws with no rectangle, options or dx. count was checked non-negative, so the UINT cast
    // keeps its value.
    return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    if (count < 0) return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Rounds half away from zero in 64 bits, so MulDiv(7, 1, 2) gives 4 and MulDiv(-7, 1, 2) gives -4.
// A zero denominator, or a result outside int, gives -1.
int WINAPI MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    // The magnitude is found without negating the negative product directly.
    uint64_t magnitude = product < 0 ? static_cast<uint64_t>(-(product + 1)) + 1 : static_cast<uint64_t>(product);
    uint64_t divisor = denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(denominator))
                                       : static_cast<uint64_t>(denominator);
    uint64_t quotient = (magnitude + divisor / 2) / divisor;
    // A negative result may reach INT_MAX + 1, which is INT_MIN.
    if (quotient > static_cast<uint64_t>(INT_MAX) + (negative ? 1 : 0)) return -1;
    return negative ? static_cast<int>(-static_cast<int64_t>(quotient)) : static_cast<int>(quotient);
}

// Only the brush range answers; any other index, stock fonts included, gets null.
HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < WHITE_BRUSH || index > NULL_BRUSH) return nullptr;
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.ensureStock();
    return r.stockBrushes[index]->handle;
}

// Only bitmaps are described, and a null buffer asks for the size.
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
    using namespace platform::text;
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.find(object);
    if (!found || found->kind != Kind::Bitmap) return 0;
    if (!buffer) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    auto & bitmap = static_cast<BitmapObject &>(*found);
    BITMAP description{};
    description.bmWidth = bitmap.width;
    description.bmHeight = bitmap.height;
    // Rows round up to a multiple of 16 bits, so width 3 gives 2 bytes at 1 bit per pixel and 12
    // bytes at 32.
    description.bmWidthBytes = static_cast<LONG>(((static_cast<int64_t>(bitmap.width) * bitmap.bitsPerPixel + 15) / 16) * 2);
    description.bmPlanes = 1;
    description.bmBitsPixel = static_cast<WORD>(bitmap.bitsPerPixel);
    // Only a DIB section exposes its pixels; other bitmaps report null.
    description.bmBits = bitmap.section ? bitmap.bits.data() : nullptr;
    std::memcpy(buffer, &description, sizeof(description));
    return sizeof(BITMAP);
}

int WINAPI GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, LPVOID bits, BITMAPINFO * info, UINT usage) {
    using namespace platform::text;
    if (!info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    Registry & r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.find(handle);
    if (!r.dc(dc) || !found || found->kind != Kind::Bitmap) return 0;
    auto & bitmap = static_cast<BitmapObject &>(*found);
    if (bitmap.bits.empty()) return 0;  // the stock bitmap has no pixels
    BITMAPINFOHEADER & h = info->bmiHeader;
    // With no buffer, the header is filled in and the bitmap's height returned. biSizeImage rounds
    // rows to 32 bits, so width 3 at 1 bit per pixel takes 4 bytes a row.
    if (!bits) {
        h.biWidth = bitmap.width;
        h.biHeight = bitmap.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bitmap.bitsPerPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((static_cast<uint64_t>(bitmap.width) * bitmap.bitsPerPixel + 31) / 32) * 4 *
                                           static_cast<uint64_t>(bitmap.height));
        return bitmap.height;
    }
    // Pixels are copied only into 32-bit uncompressed buffers laid out at the caller's width and
    // height.
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return 0;
    // Scan lines count from the bottom of a bottom-up DIB, from the top otherwise.
    bool topDown = h.biHeight < 0;
    int64_t const dibHeight = topDown ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (start >= dibHeight) return 0;
    // Lines are clamped to what the caller's DIB holds past start.
    int64_t const count = std::min<int64_t>(lines, dibHeight - start);
    int64_t const columns = std::min<int64_t>(h.biWidth, bitmap.width);
    auto * out = static_cast<uint8_t *>(bits);
    size_t const outPitch = static_cast<size_t>(h.biWidth) * 4;
    for (int64_t i = 0; i < count; ++i) {
        int64_t scan = start + i;
        // For a bottom-up request of height 10, scan 0 maps to row 9 and scan 1 to row 8. row
        // counts from the top, and pixel handles the bitmap's own order.
        int64_t row = topDown ? scan : dibHeight - 1 - scan;
        uint8_t * line = out + static_cast<size_t>(i) * outPitch;
        // Each output line is cleared first, so columns past the bitmap's width and rows outside
        // it come back as zero.
        std::memset(line, 0, outPitch);
        if (row < 0 || row >= bitmap.height) continue;
        std::memcpy(line, bitmap.pixel(0, static_cast<int>(row)), static_cast<size_t>(columns) * 4);
        if (bitmap.bitsPerPixel == 1)
            for (int64_t x = 0; x < columns; ++x) line[x * 4 + 3] = 0;
    }
    // The count includes any lines that were only zero-filled.
    return static_cast<int>(count);
}
