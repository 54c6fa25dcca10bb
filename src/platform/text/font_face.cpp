// FreeType faces at a pixel size, with their glyph metrics and coverage kept.
#include "text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace platform {
namespace text {

namespace {

// The library is shared; FreeType wants face creation and destruction on it
// serialised, while each face is used under its own lock.
std::mutex & libraryMutex() {
    // Allocated and never freed, so a face destroyed during static teardown can still lock it.
    static auto * instance = new std::mutex;
    return *instance;
}

FT_Library library() {
    // Runs once; if it fails the library stays null and open returns null for every file.
    static FT_Library instance = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return instance;
}

// Glyphs beyond this size would only cost memory; no text is drawn that big.
constexpr int64_t kLargestEm = 2048;

// Embedded bitmaps are ignored, so every glyph comes from the hinted outline at the chosen size.
const FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

// Multiplies before dividing and rounds half away from zero: 1638 units at em 16 and 2048 units
// per em give 12.8, so 13; a non-positive denominator gives 0.
int roundScaled(int64_t units, int64_t numerator, int64_t denominator) {
    if (denominator <= 0) return 0;
    double v = static_cast<double>(units) * static_cast<double>(numerator) / static_cast<double>(denominator);
    return static_cast<int>(std::lround(v));
}

// 26.6 fixed point to whole pixels.
int pixelsRound(FT_Pos v) { return static_cast<int>(std::floor((static_cast<double>(v) + 32.0) / 64.0)); }
// For 26.6 fixed point, 100 floors to 1, rounds to 2 and ceils to 2.
int pixelsFloor(FT_Pos v) { return static_cast<int>(std::floor(static_cast<double>(v) / 64.0)); }
int pixelsCeil(FT_Pos v) { return static_cast<int>(std::ceil(static_cast<double>(v) / 64.0)); }

}  // namespace

struct FontFace::Handle {
    FT_Face face = nullptr;
};

// A null return after the face has opened still frees it, because dropping the last shared_ptr
// runs the destructor.
std::shared_ptr<FontFace> FontFace::open(std::string const & file, int faceIndex, LONG height, int dpi) {
    std::shared_ptr<FontFace> font(new FontFace);
    font->handle_.reset(new Handle);
    font->file_ = file;
    font->faceIndex_ = faceIndex;
    {
        std::lock_guard<std::mutex> lock(libraryMutex());
        if (!library() || faceIndex < 0) return nullptr;
        if (FT_New_Face(library(), file.c_str(), faceIndex, &font->handle_->face) != 0) {
            font->handle_->face = nullptr;
            return nullptr;
        }
    }
    FT_Face face = font->handle_->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
    font->glyphCount_ = static_cast<unsigned>(std::max<FT_Long>(face->num_glyphs, 0));

    int64_t upem = face->units_per_EM;
    auto const * os2 = static_cast<TT_OS2 const *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto const * hhea = static_cast<TT_HoriHeader const *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    int64_t winAscent = face->ascender;
    int64_t winDescent = -static_cast<int64_t>(face->descender);
    // The Windows ascent and descent come from the OS/2 table when it gives a positive total;
    // otherwise the face's own ascender and descender are used.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    // If the total is still not positive, the whole em is treated as ascent.
    if (winAscent + winDescent <= 0) {
        winAscent = upem;
        winDescent = 0;
    }

    FaceMetrics & m = font->metrics_;
    int64_t requested = height;
    int64_t em;
    // Example: height -16 gives em 16; height 20 with 2048 units per em and a cell of 1854 + 434
    // units gives 20 * 2048 / 2288, about 17.9, so 18; height 0 at 96 DPI gives (1152 + 36) / 72,
    // which is 16.
    if (requested < 0) {
        em = -requested;
    } else if (requested > 0) {
        em = static_cast<int64_t>(std::llround(static_cast<double>(requested) * upem / (winAscent + winDescent)));
    } else {
        em = (12ll * std::max(dpi, 1) + 36) / 72;
        requested = 0;
    }
    // The em is kept between 1 and 2048 pixels.
    em = std::min(std::max<int64_t>(em, 1), kLargestEm);
    m.emPixels = static_cast<int>(em);
    // With the cell of 1854 + 434 units and height 20, the ascent is 16 and the descent 4.
    if (requested > 0 && requested <= kLargestEm) {
        // A cell height is kept exactly, split in the font's proportions.
        m.height = static_cast<int>(requested);
        m.ascent = roundScaled(winAscent, requested, winAscent + winDescent);
        m.descent = m.height - m.ascent;
    } else {
        // For em 16, the ascent is 14, the descent 3 and the height 17, so the internal leading
        // below is 1.
        m.ascent = roundScaled(winAscent, em, upem);
        m.descent = roundScaled(winDescent, em, upem);
        m.height = m.ascent + m.descent;
    }
    m.internalLeading = std::max(0, m.height - m.emPixels);
    if (hhea) {
        // Any line gap in the hhea table beyond the Windows cell becomes external leading, never
        // negative.
        int64_t gap = hhea->Ascender - hhea->Descender + hhea->Line_Gap - (winAscent + winDescent);
        m.externalLeading = std::max(0, roundScaled(gap, em, upem));
    }
    m.maxCharWidth = roundScaled(face->max_advance_width, em, upem);
    m.weight = os2 && os2->usWeightClass ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    m.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    m.fixedPitch = FT_IS_FIXED_WIDTH(face);

    // The pixel size must be set before the fallback width, because advanceOf loads a glyph at the
    // current size.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return nullptr;
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
        m.aveCharWidth = roundScaled(os2->xAvgCharWidth, em, upem);
    else
        m.aveCharWidth = font->advanceOf('x');
    return font;
}

FontFace::~FontFace() {
    if (handle_ && handle_->face) {
        std::lock_guard<std::mutex> lock(libraryMutex());
        FT_Done_Face(handle_->face);
    }
}

// Misses are cached as 0 too; code points above 0x10FFFF give 0 without asking FreeType.
unsigned FontFace::glyphIndex(uint32_t codePoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = glyphs_.find(codePoint);
    if (it != glyphs_.end()) return it->second;
    unsigned glyph = codePoint > 0x10FFFF ? 0 : FT_Get_Char_Index(handle_->face, codePoint);
    glyphs_.emplace(codePoint, glyph);
    return glyph;
}

// Only successful loads are cached, so a bad index is tried again on each call. Example: bearing
// 70 and width 500 give a 1 and right edge 9, so b 8; advance 640 rounds to 10, leaving c 1. A
// zero-width glyph has a and b 0 and c equal to its advance.
bool FontFace::glyphMetrics(unsigned glyph, GlyphMetrics * metrics) {
    *metrics = GlyphMetrics();
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = metricsCache_.find(glyph);
    if (it != metricsCache_.end()) {
        *metrics = it->second;
        return true;
    }
    if (glyph >= glyphCount_ || FT_Load_Glyph(handle_->face, glyph, kLoadFlags) != 0) return false;
    FT_Glyph_Metrics const & g = handle_->face->glyph->metrics;
    GlyphMetrics result;
    result.advance = pixelsRound(handle_->face->glyph->advance.x);
    if (g.width > 0) {
        result.a = pixelsFloor(g.horiBearingX);
        result.b = pixelsCeil(g.horiBearingX + g.width) - result.a;
    } else {
        result.a = 0;
        result.b = 0;
    }
    result.c = result.advance - result.a - static_cast<int>(result.b);
    metricsCache_.emplace(glyph, result);
    *metrics = result;
    return true;
}

std::shared_ptr<GlyphImage const> FontFace::glyphImage(unsigned glyph) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = images_.find(glyph);
    if (it != images_.end()) return it->second;
    // A failed load returns null and is not cached; a render that fails or is not 8-bit gray
    // leaves an empty image, which is cached.
    if (glyph >= glyphCount_ || FT_Load_Glyph(handle_->face, glyph, kLoadFlags) != 0) return nullptr;
    FT_GlyphSlot slot = handle_->face->glyph;
    auto image = std::make_shared<GlyphImage>();
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        FT_Bitmap const & bitmap = slot->bitmap;
        image->left = slot->bitmap_left;
        image->top = slot->bitmap_top;
        image->width = static_cast<int>(bitmap.width);
        image->rows = static_cast<int>(bitmap.rows);
        image->coverage.resize(static_cast<size_t>(image->width) * image->rows);
        int pitch = bitmap.pitch;
        for (int row = 0; row < image->rows; ++row) {
            // A negative pitch means the rows run upwards from the buffer's end.
            unsigned char const * source =
                pitch >= 0 ? bitmap.buffer + static_cast<size_t>(row) * pitch
                           : bitmap.buffer + static_cast<size_t>(image->rows - 1 - row) * static_cast<size_t>(-pitch);
            // Rows are packed at exactly width bytes each, dropping any padding in the pitch.
            std::copy(source, source + image->width, image->coverage.begin() + static_cast<size_t>(row) * image->width);
        }
    }
    images_.emplace(glyph, image);
    return image;
}

// A missing character uses glyph 0's advance; a glyph that fails to load gives 0.
int FontFace::advanceOf(uint32_t codePoint) {
    GlyphMetrics m;
    glyphMetrics(glyphIndex(codePoint), &m);
    return m.advance;
}

}  // namespace text
}  // namespace platform
