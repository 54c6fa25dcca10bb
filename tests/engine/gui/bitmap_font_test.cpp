// Bitmap fonts: glyph lookup, the two factories, measuring, and the text
// box layout as the glyph quads land in the frame log.
#include "support/gui_fixture.h"

#include "engine/gui/Font.h"

#include <gtest/gtest.h>

namespace {

using gui::Font;
using gui::Font1TextBox;
using gui::Glyph;
using gui::Point;
using gui::Rect;
using gui::RectF;
using guitest::GuiTest;

// count glyphs from firstSymbol, glyph i of width widthOf(i), its index in uv.x.
Font numberedFont(unsigned firstSymbol, int count, int height, std::function<int(int)> widthOf, int texture = 0) {
    std::vector<Glyph> glyphs;
    // Each glyph keeps its own index in uv.x so that a lookup can be traced back to the glyph it
    // chose; uv width and height are left at zero because these tests never draw with them.
    for (int i = 0; i < count; ++i) glyphs.push_back(Glyph{widthOf(i), RectF(static_cast<float>(i), 0, 0, 0), texture});
    return Font(glyphs, firstSymbol, height);
}

// Reads back the index that numberedFont stored in uv.x.
int indexOf(Glyph const & g) { return static_cast<int>(g.uv.x); }

TEST(BitmapFont, GlyphsByTheWholeCharacterCode) {
    // 96 glyphs from 32 cover the codes 32 to 127 exactly, so index = code - 32 inside that range.
    Font const font = numberedFont(32, 96, 10, [](int) { return 8; });
    struct Case {
        unsigned code;
        int glyph;
    } const cases[] = {
        {65, 33},     // 'A'
        {10, 0},      // below the first symbol
        {127, 95},    // the last glyph
        {128, 95},    // beyond it
        {200, 95},
        {0x141, 95},  // not the glyph of its low byte 'A'
    };
    // Codes below the first symbol give glyph 0 and codes past the last give glyph 95; 0x141 also
    // gives 95, so the lookup compares the whole code and does not keep only its low byte.
    for (Case const & c : cases) EXPECT_EQ(indexOf(font.glyph(c.code)), c.glyph) << c.code;
    // With 256 glyphs from 0, code 200 is inside the range and picks glyph 200 rather than being
    // clamped.
    Font const wide = numberedFont(0, 256, 10, [](int) { return 8; });
    EXPECT_EQ(indexOf(wide.glyph(200)), 200);
    // A font needs at least one glyph; an empty list throws.
    EXPECT_THROW(Font(std::vector<Glyph>(), 0, 10), std::invalid_argument);
}

TEST(BitmapFont, MeasuresWidthsLinesAndWhatFits) {
    Font const font = numberedFont('a', 26, 10, [](int i) { return i + 1; });  // a 1, b 2, c 3, ...
    // Each glyph costs its width plus the spacing of 1, the last one included: a 1+1, b 2+1, c 3+1
    // = 9.
    EXPECT_EQ(font.textWidth(L"abc", 3, 1), 2 + 3 + 4);
    // The width is that of the widest line, "abc" at 9 ("ab" is 5); the height is two lines of 10
    // plus line spacing 2 each, 2 * 12 = 24.
    EXPECT_EQ(font.textSize(L"ab\nabc", 6, 1, 2), Point(9, 24));
    Font::Fit fit = font.fitCount(L"cccc", 4, 10, 1);  // 3, then 3 + 4 = 7, then 3 + 8 > 10
    // The reported width of 8 is the two fitted glyphs at 3 + 1 each, counted the way textWidth
    // counts them.
    EXPECT_EQ(fit.count, 2u);
    EXPECT_EQ(fit.width, 8);
    // A single glyph of width 3 does not fit in 2, so nothing fits at all.
    EXPECT_EQ(font.fitCount(L"c", 1, 2, 0).count, 0u);
}

class BitmapFontFactories : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The interface has to be built before any test here uses rc.
        makeInterface();
    }
};

TEST_F(BitmapFontFactories, FixedWidthGlyphsAreCutRowByRow) {
    gui::FixedWidthFontFactory factory("menu");
    factory.texture = "font.dds";  // 256 x 256
    factory.symbolSize = Point(16, 16);
    factory.cellSize = Point(14, 16);
    factory.firstSymbol = 32;
    factory.symbols = 96;
    std::unique_ptr<Font> font = factory.createFont(*rc);
    ASSERT_EQ(font->getGlyphs().size(), 96u);
    EXPECT_EQ(font->getHeight(), 16);
    EXPECT_EQ(font->getFirstSymbol(), 32u);
    // The glyph width comes from cellSize.x (14), not from the 16-pixel step of symbolSize.
    for (Glyph const & g : font->getGlyphs()) EXPECT_EQ(g.width, 14);
    Glyph const & g = font->getGlyphs()[17];  // row 1, column 1
    // 256 / 16 gives 16 symbols a row, so glyph 17 starts one step right and one step down; the uv
    // is in texture units, with the step from symbolSize and the extent from cellSize.
    EXPECT_EQ(g.uv, RectF(16 / 256.0f, 16 / 256.0f, 14 / 256.0f, 16 / 256.0f));
    EXPECT_EQ(g.texture, rc->registerTexture(CResourceId("font.dds")));
    // Glyph 95 lies in row 95 / 16 = 5.
    EXPECT_EQ(font->getGlyphs().back().uv.y, 5 * 16 / 256.0f);  // the sixth row

    factory.symbols = 0;
    // Asking for zero symbols is rejected rather than producing an empty font.
    EXPECT_THROW(factory.createFont(*rc), std::invalid_argument);
}

TEST_F(BitmapFontFactories, VariableWidthGlyphsComeFromTheirBoxes) {
    gui::VariableWidthFontFactory factory("messages");
    factory.texture = "font.dds";
    factory.height = 16;
    factory.firstSymbol = 48;
    factory.offset = Point(1, 2);
    factory.shrink = Point(1, 0);
    factory.widths = {{10, 20, 12}, {0, 0, 5}};
    std::unique_ptr<Font> font = factory.createFont(*rc);
    // There is one glyph for each row of widths.
    ASSERT_EQ(font->getGlyphs().size(), 2u);
    Glyph const & g = font->getGlyphs()[0];
    EXPECT_EQ(g.width, 10);
    // Against the box {10, 20, 12} with offset (1, 2) and shrink (1, 0), the glyph is read from
    // (11, 22) with an extent of 10 x 14 pixels on the 256 texture.
    EXPECT_EQ(g.uv, RectF(11 / 256.0f, 22 / 256.0f, 10 / 256.0f, 14 / 256.0f));
    EXPECT_EQ(font->getGlyphs()[1].width, 3);
    EXPECT_EQ(font->getHeight(), 16);
}

// Text boxes with a font of 8-pixel glyphs, 10 high, line spacing 2.
class TextBox : public BitmapFontFactories {
protected:
    void SetUp() override {
        BitmapFontFactories::SetUp();
        // The font built below uses texture id 0, so font.dds must be the first texture
        // registered.
        ASSERT_EQ(rc->registerTexture(CResourceId("font.dds")), 0);
    }

    struct Line {
        int x, y, glyphs;
        bool operator==(Line const & o) const { return x == o.x && y == o.y && glyphs == o.glyphs; }
    };

    // The drawn lines: runs of glyph quads on one row.
    std::vector<Line> drawnLines() {
        std::vector<Line> lines;
        for (guitest::GuiDraw const & d : flushFrame()) {
            // Every glyph is one quad of six vertices; q + 5 < size leaves out an incomplete tail.
            for (size_t q = 0; q + 5 < d.vertices.size(); q += 6) {
                int const x = static_cast<int>(d.vertices[q][0]), y = static_cast<int>(d.vertices[q][1]);
                // A quad on the same row and to the right of where the current line starts adds to
                // that line; any other quad starts a new line.
                if (!lines.empty() && lines.back().y == y && x > lines.back().x)
                    ++lines.back().glyphs;
                else
                    lines.push_back(Line{x, y, 1});
            }
        }
        return lines;
    }

    // The glyphs are 8 wide and the font is 10 high, so a 40-wide box holds 5 glyphs and lines are
    // 12 apart.
    Font font = numberedFont(32, 96, 10, [](int) { return 8; });
};

TEST_F(TextBox, LaysLinesOutByItsFlags) {
    struct Case {
        char const * name;
        wchar_t const * text;
        Rect box;
        int flags;
        std::vector<Line> lines;
        int height;  // calcHeight
    } const cases[] = {
        {"without wrapping the rest of a line is dropped", L"abcdefgh", Rect(100, 50, 40, 100), 0, {{100, 50, 5}}, 12},
        {"wrapping at blanks", L"ab cdefg hi", Rect(100, 50, 40, 100), 4,
         {{100, 50, 2}, {100, 62, 5}, {100, 74, 2}}, 36},
        {"a word longer than the box is cut inside", L"abcdefghij", Rect(0, 0, 40, 100), 4, {{0, 0, 5}, {0, 12, 5}}, 24},
        {"breaking inside words", L"ab cdefg", Rect(0, 0, 40, 100), 4 | 8, {{0, 0, 5}, {0, 12, 3}}, 24},
        {"centred", L"ab", Rect(100, 0, 40, 100), 1, {{112, 0, 2}}, 12},
        {"two line feeds leave one empty line", L"ab\n\ncd", Rect(0, 0, 40, 100), 4, {{0, 0, 2}, {0, 24, 2}}, 36},
        {"lines below the box are not drawn", L"ab cdefg hi", Rect(0, 0, 40, 25), 4, {{0, 0, 2}, {0, 12, 5}}, 24},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        int const length = static_cast<int>(wcslen(c.text));
        // The 0 and 2 are the spacing and line spacing described above the fixture; 12 rows of
        // pixels per line follows from them.
        Font1TextBox box(c.box, &font, 0, 2, c.flags);
        // In every case draw reports the full length, even when part of a line is dropped or lines
        // fall below the box.
        EXPECT_EQ(box.draw(c.text, length, *rc, gui::Color(1, 1, 1, 1)), length);
        EXPECT_EQ(drawnLines(), c.lines);
        // calcHeight counts only the lines that are drawn: in the last case the third line would
        // start at 24 and end past 25, so the height stays 24.
        EXPECT_EQ(box.calcHeight(c.text, length), c.height);
    }
}

TEST_F(TextBox, NarrowerThanAGlyphDrawsNothing) {
    // At 7 pixels the box is narrower than a single 8-pixel glyph.
    Font1TextBox box(Rect(0, 0, 7, 100), &font, 0, 2, 4);
    EXPECT_EQ(box.draw(L"abc", 3, *rc, gui::Color(1, 1, 1, 1)), 0);
    EXPECT_EQ(box.calcHeight(L"abc", 3), 0);
    EXPECT_TRUE(drawnLines().empty());
}

}  // namespace
