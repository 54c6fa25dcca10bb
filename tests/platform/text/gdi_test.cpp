// GDI text: real glyph pixels in DIB sections, extents and metrics from the
// font file, font heights, face resolution and object lifetimes.
#include "support/text_fixture.h"

#include FT_TRUETYPE_TABLES_H

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace texttest {
namespace {

// A memory DC drawing into a 32-bit DIB section with one font selected.
class Canvas {
public:
    // The canvas takes ownership of the font and deletes it on destruction; a negative biHeight
    // asks for top-down rows, and bits_ receives the section's pixel memory.
    Canvas(int width, int height, bool topDown, HFONT font) : width_(width), height_(height), topDown_(topDown) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = topDown ? -height : height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        font_ = font;
        // The previous objects are kept so the destructor can select them back, since a bitmap
        // still selected into a DC cannot be deleted.
        oldBitmap_ = SelectObject(dc_, bitmap_);
        oldFont_ = SelectObject(dc_, font_);
        SetMapMode(dc_, MM_TEXT);
        // White text on a black background makes each colour channel of a pixel equal to the
        // glyph's coverage.
        SetTextColor(dc_, RGB(255, 255, 255));
        SetBkColor(dc_, RGB(0, 0, 0));
        SetTextAlign(dc_, TA_TOP);
    }
    // Deselects before deleting, the reverse of the constructor's order.
    ~Canvas() {
        SelectObject(dc_, oldBitmap_);
        SelectObject(dc_, oldFont_);
        DeleteObject(bitmap_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    Canvas(Canvas const &) = delete;
    Canvas & operator=(Canvas const &) = delete;

    HDC dc() const { return dc_; }
    // True only when every creation and selection in the constructor succeeded; tests assert it
    // before drawing.
    bool ready() const { return dc_ && bitmap_ && bits_ && font_ && oldBitmap_ && oldFont_; }

    DWORD pixel(int x, int y) const {
        // Maps y counted from the top onto storage rows: bottom-up sections store the last row
        // first, so in a 40-row canvas y = 0 is row 39. x and y must lie inside the canvas, as
        // nothing is checked.
        int row = topDown_ ? y : height_ - 1 - y;
        return static_cast<DWORD const *>(bits_)[row * width_ + x];
    }
    void clear() {
        for (int i = 0; i < width_ * height_; ++i) static_cast<DWORD *>(bits_)[i] = 0;
    }
    // Bounding box of the pixels that are not zero; empty when none are.
    RECT ink() const {
        // Starts inverted so the first inked pixel sets every edge; with no ink, left stays
        // greater than right.
        RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (pixel(x, y)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    // Counts non-zero pixels, for tests that need ink but not its place.
    int inked() const {
        int n = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) n += pixel(x, y) != 0;
        return n;
    }

private:
    int width_, height_;
    bool topDown_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HFONT font_ = nullptr;
    void * bits_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};

// A failed read records a test failure and returns all-zero metrics.
TEXTMETRICA metricsOf(HDC dc) {
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    return tm;
}

using GdiText = PinnedFace;

// Draws g at pen 5,3 with ETO_OPAQUE and compares every pixel with FreeType's own rendering of the
// glyph through Reference(20), once per row order.
TEST_F(GdiText, GlyphPixelsAreFreeTypeCoverageAtThePenInBothRowOrders) {
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Canvas canvas(48, 40, topDown, sansFont(-20));
        ASSERT_TRUE(canvas.ready());
        ASSERT_TRUE(ExtTextOutA(canvas.dc(), 5, 3, ETO_OPAQUE, nullptr, "g", 1, nullptr));

        Reference ref(20);
        FT_GlyphSlot slot = ref.load(ref.glyph('g'));
        ASSERT_EQ(FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL), 0);
        // TA_TOP puts the pen at the cell's top, so the baseline lies tmAscent below it; FreeType
        // places its bitmap bitmap_left right of the pen and bitmap_top above the baseline.
        int baseline = 3 + metricsOf(canvas.dc()).tmAscent;
        int left = 5 + slot->bitmap_left, top = baseline - slot->bitmap_top;
        int covered = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                int gx = x - left, gy = y - top;
                unsigned coverage = 0;
                if (gx >= 0 && gy >= 0 && gx < static_cast<int>(slot->bitmap.width) &&
                    gy < static_cast<int>(slot->bitmap.rows))
                    coverage = slot->bitmap.buffer[gy * slot->bitmap.pitch + gx];
                // Counting covered pixels fails the test if the glyph drew nothing; a coverage of
                // 0x80, for example, must read back as 0x00808080.
                covered += coverage != 0;
                // White on black: every channel is the coverage, the fourth byte stays 0.
                ASSERT_EQ(canvas.pixel(x, y), coverage * 0x010101u) << "at " << x << "," << y;
            }
        EXPECT_GT(covered, 20);
    }
}

TEST_F(GdiText, AnAlphabetMeasuredThenPaintedInksEveryVisibleCharacterInItsCell) {
    // The way a texture font is built: sizes from the screen's dpi, measuring
    // before any bitmap is selected, then painting cell by cell.
    HDC dc = CreateCompatibleDC(nullptr);
    // MulDiv(10, 96, 72) gives 13 pixels for 10 points at 96 dpi.
    int height = MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT font = CreateFontA(-height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    struct Cell {
        char c;
        RECT box;
    };
    std::vector<Cell> cells;
    const int textureWidth = 256, spacing = 2;
    int x = spacing, y = 0;
    for (char c = 32; c < 127; ++c) {
        SIZE size{};
        // Extents are taken before any bitmap is in the DC, so measuring must not depend on one.
        ASSERT_TRUE(GetTextExtentPoint32A(dc, &c, 1, &size));
        // Cells are packed into rows 256 pixels wide: at x = 250 a 7-pixel character needs 250 + 7
        // + 2 = 259 > 256, so it moves to x = 2 on a row size.cy + 1 lower; otherwise x advances
        // by the width plus twice the spacing.
        if (x + size.cx + spacing > textureWidth) {
            x = spacing;
            y += size.cy + 1;
        }
        cells.push_back({c, {x, y, x + size.cx, y + size.cy}});
        x += size.cx + 2 * spacing;
    }
    // Every row must start within the 128-row texture made below.
    ASSERT_LT(y, 128);

    BITMAPINFO info{};
    // A height of -128 makes the section top-down, so row py begins at py * 256 in the pixel
    // array.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), textureWidth, -128, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void * bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0);
    SetTextAlign(dc, TA_TOP);
    for (auto const & cell : cells)
        ASSERT_TRUE(ExtTextOutA(dc, cell.box.left, cell.box.top, ETO_OPAQUE, nullptr, &cell.c, 1, nullptr));

    auto const * pixels = static_cast<DWORD const *>(bits);
    for (auto const & cell : cells) {
        int ink = 0;
        for (LONG py = cell.box.top; py < cell.box.bottom; ++py)
            for (LONG px = cell.box.left; px < cell.box.right; ++px) ink += (pixels[py * textureWidth + px] & 0xFF) != 0;
        // ETO_OPAQUE fills each cell with the black background, so a space leaves its cell all
        // zero.
        if (cell.c == ' ')
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 0) << "character " << cell.c;
    }
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(dc);
}

// The cell is the text extent wide and tmHeight tall at the pen; only pixels inside it may change.
TEST_F(GdiText, TextColourOverBackgroundFilledCell) {
    Canvas canvas(64, 40, true, sansFont(-24));
    ASSERT_TRUE(canvas.ready());
    SetTextColor(canvas.dc(), RGB(255, 0, 0));
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    ASSERT_TRUE(TextOutA(canvas.dc(), 2, 2, "H", 1));
    TEXTMETRICA tm = metricsOf(canvas.dc());
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc(), "H", 1, &extent));

    int red = 0, blue = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) {
            DWORD p = canvas.pixel(x, y);
            bool inCell = x >= 2 && x < 2 + extent.cx && y >= 2 && y < 2 + tm.tmHeight;
            if (!inCell) {
                EXPECT_EQ(p, 0u) << "outside the cell at " << x << "," << y;
                continue;
            }
            red += p == 0x00FF0000u;  // fully covered: the text colour
            blue += p == 0x000000FFu;  // uncovered: the background colour
            // Red blends only with blue, so the green byte stays zero even at partly covered
            // edges.
            EXPECT_EQ(p & 0x0000FF00u, 0u);
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
}

// The first draw, with the canvas's TA_TOP and default left alignment, gives the reference ink;
// each case draws at the same pen and expects the same box, moved.
TEST_F(GdiText, TextAlignmentMovesTheInkByTheCellAndTheWidth) {
    Canvas canvas(120, 90, true, sansFont(-20));
    ASSERT_TRUE(canvas.ready());
    TEXTMETRICA tm = metricsOf(canvas.dc());
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc(), "Hg", 2, &extent));
    ASSERT_TRUE(ExtTextOutA(canvas.dc(), 50, 40, 0, nullptr, "Hg", 2, nullptr));
    RECT reference = canvas.ink();

    struct Case {
        UINT align;
        int dx, dy;
    } const cases[] = {
        {TA_TOP | TA_LEFT, 0, 0},
        {TA_BASELINE, 0, -tm.tmAscent},
        {TA_BOTTOM, 0, -tm.tmHeight},
        {TA_RIGHT, -extent.cx, 0},
        {TA_CENTER | TA_BOTTOM, -extent.cx / 2, -tm.tmHeight},
    };
    // TA_CENTER with a 25-pixel extent, for example, moves the box left by 12, as extent.cx / 2
    // divides as integers, and TA_BOTTOM lifts it by the whole cell height.
    for (auto const & c : cases) {
        SCOPED_TRACE(c.align);
        // Clearing first lets ink see only this case's drawing.
        canvas.clear();
        SetTextAlign(canvas.dc(), c.align);
        ASSERT_TRUE(ExtTextOutA(canvas.dc(), 50, 40, 0, nullptr, "Hg", 2, nullptr));
        RECT box = canvas.ink();
        EXPECT_EQ(box.left, reference.left + c.dx);
        EXPECT_EQ(box.top, reference.top + c.dy);
        EXPECT_EQ(box.right - box.left, reference.right - reference.left);
        EXPECT_EQ(box.bottom - box.top, reference.bottom - reference.top);
    }
}

TEST_F(GdiText, DrawingStaysInsideTheBitmapAndTheClipRectangle) {
    Canvas canvas(32, 24, false, sansFont(-30));
    ASSERT_TRUE(canvas.ready());
    struct Case {
        int x, y;
    } const positions[] = {{-12, -15}, {25, 15}, {INT_MAX - 5, 0}, {INT_MIN + 5, INT_MIN + 5}, {0, INT_MAX}};
    // Pens partly off the 32 x 24 bitmap, and at the limits of int, must each return TRUE.
    for (auto const & p : positions) EXPECT_TRUE(TextOutA(canvas.dc(), p.x, p.y, "WWW", 3));

    canvas.clear();
    RECT clip{4, 4, 12, 10};
    // The pen sits 4 pixels above the bitmap, so the text crosses the clip's top edge; all ink
    // that remains must lie within the clip.
    ASSERT_TRUE(ExtTextOutA(canvas.dc(), 0, -4, ETO_CLIPPED, &clip, "WW", 2, nullptr));
    RECT box = canvas.ink();
    ASSERT_GT(canvas.inked(), 0);
    EXPECT_GE(box.left, clip.left);
    EXPECT_GE(box.top, clip.top);
    EXPECT_LE(box.right, clip.right);
    EXPECT_LE(box.bottom, clip.bottom);
}

TEST_F(GdiText, AnyCharacterIsDrawnAndMeasuredMissingOnesAsTheFontsBox) {
    Canvas canvas(200, 40, true, sansFont(-16));
    ASSERT_TRUE(canvas.ready());
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    // Every byte value, NUL and controls included, and wide values that are no characters, such as
    // a lone surrogate, must draw and measure without failing.
    EXPECT_TRUE(ExtTextOutA(canvas.dc(), 0, 0, 0, nullptr, bytes.data(), static_cast<UINT>(bytes.size()), nullptr));
    std::wstring odd = {L'\0', L'\t', L'\n', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xFFFF),
                        static_cast<wchar_t>(0x10FFFF), static_cast<wchar_t>(0x7FFFFFFF), static_cast<wchar_t>(-1)};
    EXPECT_TRUE(ExtTextOutW(canvas.dc(), 0, 0, 0, nullptr, odd.data(), static_cast<UINT>(odd.size()), nullptr));
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc(), odd.data(), static_cast<int>(odd.size()), &size));

    // A CJK ideograph is not in this face: it measures and draws as glyph 0.
    Reference ref(16);
    ASSERT_EQ(ref.glyph(0x4E00), 0u);
    // advance.x is in 26.6 fixed point; adding 32 before the shift rounds to the nearest pixel, so
    // 600 gives 9 and 608 gives 10.
    int boxAdvance = static_cast<int>((ref.load(0)->advance.x + 32) >> 6);
    wchar_t const missing[] = {0x4E00};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), missing, 1, &size));
    EXPECT_EQ(size.cx, boxAdvance);
    canvas.clear();
    ASSERT_TRUE(ExtTextOutW(canvas.dc(), 10, 10, 0, nullptr, missing, 1, nullptr));
    // Glyph 0 is drawn as ink, not skipped.
    EXPECT_GT(canvas.inked(), 10);
}

TEST_F(GdiText, ExtentsGrowWithTheTextAndAreTheSumOfFreeTypeAdvances) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = sansFont(-13);
    HGDIOBJ old = SelectObject(dc, font);
    Reference ref(13);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));

    // Starting below zero lets the empty string's width of 0 pass the first greater-than check;
    // each longer string must be wider, equal FreeType's summed advances, and be tmHeight tall.
    LONG previous = -1;
    for (std::wstring text : {L"", L"i", L"il", L"ilW", L"ilW Hello", L"ilW Hello, world!"}) {
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
        EXPECT_GT(size.cx, previous) << std::string(text.begin(), text.end());
        EXPECT_EQ(size.cx, ref.advance(text));
        EXPECT_EQ(size.cy, tm.tmHeight);
        previous = size.cx;
    }
    // Narrow text is UTF-8, and the count limits what is measured.
    SIZE narrow{}, wide{};
    // Each two-byte é makes the five narrow bytes three characters, matching the wide count of 3.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "\xC3\xA9t\xC3\xA9", 5, &narrow));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"\u00E9t\u00E9", 3, &wide));
    EXPECT_EQ(narrow.cx, wide.cx);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hello", 2, &narrow));
    EXPECT_EQ(narrow.cx, ref.advance(L"He"));
    // Unlike DrawText, a count of -1 is refused here rather than read to the terminator.
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "Hello", -1, &narrow));

    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

TEST_F(GdiText, DevicesReportTheConfiguredDotsPerInch) {
    HDC memory = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    // The changed setting shows on DCs that already exist.
    tt::setDpi(120);
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 120);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
    // ReleaseDC returns 1 for the DC obtained with GetDC.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_TRUE(DeleteDC(memory));
    // A deleted DC reports 0.
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 0);
}

// A negative height is the em size itself; a positive one is the cell, and the em is height *
// unitsPerEm / (usWinAscent + usWinDescent), rounded, so with 2048 units per em and a 2560-unit
// cell, height 20 gives an em of 16.
TEST_F(GdiText, NegativeHeightIsTheCharacterHeightPositiveTheCell) {
    Reference probe(16);
    auto const * os2 = static_cast<TT_OS2 const *>(FT_Get_Sfnt_Table(probe.face(), FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    double cellUnits = os2->usWinAscent + os2->usWinDescent;
    double upem = probe.face()->units_per_EM;

    struct Case {
        int height;
        int em;
    } const cases[] = {
        {-13, 13}, {-16, 16}, {-40, 40}, {15, static_cast<int>(std::lround(15 * upem / cellUnits))},
        {20, static_cast<int>(std::lround(20 * upem / cellUnits))},
        {48, static_cast<int>(std::lround(48 * upem / cellUnits))},
        {0, 16},  // the default: 12 points at 96 dpi
    };
    for (auto const & c : cases) {
        SCOPED_TRACE(c.height);
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = sansFont(c.height);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm = metricsOf(dc);
        // In every case the cell is ascent plus descent, and the cell less internal leading is the
        // em.
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.em);
        if (c.height > 0) {
            EXPECT_EQ(tm.tmHeight, c.height);
        }
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, "Sizes", 5, &size));
        // Widths are checked against FreeType at the em size, not at the requested height.
        Reference ref(c.em);
        EXPECT_EQ(size.cx, ref.advance(L"Sizes"));
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
}

TEST_F(GdiText, ExtremeHeightsAndLongFaceNamesAreSafe) {
    std::string longName(500, 'x');
    // Each height, the int limits included, with a 500-character face name must still give a font
    // that measures with a positive height.
    for (int height : {INT_MIN, -1, 1, INT_MAX}) {
        HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, longName.c_str());
        ASSERT_NE(font, nullptr) << height;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, "x", 1, &size));
        EXPECT_GT(size.cy, 0);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // A face name that fills its field without a terminator is read no further.
    LOGFONTA description{};
    description.lfHeight = -12;
    std::fill(description.lfFaceName, description.lfFaceName + LF_FACESIZE, 'y');
    HFONT font = CreateFontIndirectA(&description);
    EXPECT_NE(font, nullptr);
    EXPECT_TRUE(DeleteObject(font));
}

// MulDiv multiplies in 64 bits and rounds halves away from zero: 10 * 96 / 72 = 13.33 gives 13, -5
// / 2 gives -3 and 5 / 2 gives 3. A zero denominator, or a result beyond int such as INT_MAX * 3 /
// 2, gives -1, while INT_MAX * 2 / 2 stays INT_MAX because the product is never cut to 32 bits.
TEST(MulDiv, RoundsThroughSixtyFourBits) {
    struct Case {
        int number, numerator, denominator, result;
    } const cases[] = {
        {10, 96, 72, 13}, {12, 96, 72, 16},   {9, 96, 72, 12},          {-5, 1, 2, -3},
        {5, 1, 2, 3},     {5, -1, 2, -3},     {1, 1, 0, -1},            {INT_MAX, 2, 2, INT_MAX},
        {INT_MAX, 3, 2, -1}, {INT_MIN, 1, 1, INT_MIN}, {100000, 100000, 100000, 100000},
    };
    for (auto const & c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST_F(GdiText, SelectedObjectsAreKeptUntilDeselected) {
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(first);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void * bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(first, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);

    // SelectObject returns the DC's previous bitmap, kept so it can be selected back.
    HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "a bitmap lives in one DC at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    EXPECT_FALSE(DeleteObject(first)) << "DCs go with DeleteDC";
    // Selecting the stock bitmap back returns the section, which may then be deleted once; a
    // second delete fails.
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(first));
    // Deleting a DC twice fails the second time; second, made compatible with first, outlives it.
    EXPECT_FALSE(DeleteDC(first));
    EXPECT_TRUE(DeleteDC(second));
}

TEST_F(GdiText, OnlyUncompressed32BitSectionsAreMade) {
    struct Case {
        LONG width, height;
        WORD bits;
        DWORD compression;
    } const refused[] = {{8, 8, 24, BI_RGB}, {8, 8, 16, BI_RGB}, {0, 8, 32, BI_RGB}, {8, 0, 32, BI_RGB},
                         {8, 8, 32, 3},      {-8, 8, 32, BI_RGB}, {INT32_MAX, INT32_MIN, 32, BI_RGB}};
    // Refused are 24- and 16-bit depths, a zero width or height, compression other than BI_RGB, a
    // negative width and dimensions at the int limits.
    for (auto const & c : refused) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
        // Seeded non-null so each refusal is seen to clear the output pointer.
        void * bits = reinterpret_cast<void *>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    // A null description is refused as well.
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

// Face names through fontconfig, unless a file is pinned.
class FaceResolution : public ::testing::Test {
protected:
    void SetUp() override { tt::resetAll(); }
    void TearDown() override { tt::resetAll(); }

    // Returns the file a face and weight resolve to for a 12-pixel font, deleting the font before
    // returning.
    static std::string fileFor(char const * face, int weight) {
        HFONT font = CreateFontA(-12, 0, 0, 0, weight, FALSE, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                                 face);
        std::string file = tt::fontFileOf(font);
        DeleteObject(font);
        return file;
    }
};

TEST_F(FaceResolution, FontconfigFindsTheFamilyAndWeightPinningOverridesIt) {
    EXPECT_EQ(fileFor("DejaVu Sans", FW_NORMAL), kSansFile);
    EXPECT_EQ(fileFor("DejaVu Sans", FW_BOLD), kSansBoldFile);
    EXPECT_FALSE(fileFor("No Such Family At All", FW_NORMAL).empty()) << "an unknown family falls back";

    // A pinned file wins over both family and weight, and unpinning brings back the family's own
    // file.
    tt::pinFontFile(kSansBoldFile);
    EXPECT_EQ(fileFor("DejaVu Sans", FW_NORMAL), kSansBoldFile);
    EXPECT_EQ(fileFor("Arial", FW_BOLD), kSansBoldFile);
    tt::unpinFontFile();
    EXPECT_EQ(fileFor("DejaVu Sans", FW_NORMAL), kSansFile);
}

TEST_F(FaceResolution, APinnedFileThatIsNoFontMakesNoFont) {
    std::string path = ::testing::TempDir() + "not_a_font.ttf";
    std::ofstream(path) << "plain text, no font tables";
    tt::pinFontFile(path);
    // A file without font tables, and then a path with no file, both make font creation return
    // null.
    EXPECT_EQ(sansFont(-12), nullptr);
    tt::pinFontFile(path + ".missing");
    EXPECT_EQ(sansFont(-12), nullptr);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace texttest
