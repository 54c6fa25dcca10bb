// TrueType fonts on the pinned DejaVu face: sizes, creation, tags,
// paragraph parsing, the engine's wrapping, paragraph rendering and the
// static text window.
#include "support/gui_fixture.h"

#include "engine/BaseError.h"
#include "engine/gui/Theme.h"
#include "engine/gui/TTFont.h"
#include "engine/gui/widgets/ParagraphList.h"
#include "engine/gui/widgets/TTStaticText.h"
#include "support/text_fixture.h"

#include <gtest/gtest.h>

namespace {

using gui::Color;
using gui::Paragraph;
using gui::Rect;
using gui::TTFont;
using guitest::GuiTest;
namespace tt = platform::testing::text;

class TrueType : public GuiTest {
protected:
    // Font 1 is registered twice, so the test data context also covers the case of a duplicate id.
    void SetUp() override {
        GuiTest::SetUp();
        makeInterface();
        // Font 0 at 12 points (16 pixels), font 1 bold at 24 points.
        auto theme = std::make_shared<gui::Theme>("t");
        theme->addTTFont(0, gui::TTFontParams());
        gui::TTFontParams big;
        big.logical_height = 24;
        big.weight = FW_BOLD;
        theme->addTTFont(1, big);
        theme->addTTFont(1, gui::TTFontParams());  // a second font of id 1 is ignored
        dc->setTheme(theme);
        tt::clearDrawTextCalls();
    }

    // Dereferences without a check, so it is only used for ids the fixture's theme defines.
    TTFont & font(int id) { return *dc->getTTFont(id); }

    // The texts of the paragraphs or lines.
    static std::vector<std::wstring> texts(std::vector<Paragraph> const & paragraphs) {
        std::vector<std::wstring> result;
        for (Paragraph const & p : paragraphs) result.emplace_back(p.text, static_cast<size_t>(p.length));
        return result;
    }

    // Width of a text as the engine's wrapping measures it.
    int engineWidth(TTFont & f, std::wstring const & text) {
        std::vector<WORD> glyphs(text.size());
        f.charToGlyphs(text.data(), glyphs.data(), static_cast<int>(text.size()));
        int width = f.glyphUnderhang(glyphs[0]);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (i) width += f.glyphOverhang(glyphs[i - 1]) + f.glyphUnderhang(glyphs[i]);
            width += f.glyphWidth(glyphs[i]);
        }
        return width;
    }

};

TEST(TrueTypeSizes, PointsBecomePixelsByScreenDpiAndScale) {
    // Screen DPI is reset before and after the test, so a changed DPI cannot leak into other
    // tests.
    tt::resetAll();
    // At 96 DPI, 12 points become 12 * 96 / 72 = 16 pixels.
    EXPECT_EQ(gui::calc_font_height(12), 16);
    // The scale is not applied linearly: 0.5 gives 14, not 8.
    EXPECT_EQ(gui::calc_font_height(12, 0.5f), 14);
    EXPECT_EQ(gui::calc_font_height(12, 2.0f), 27);  // 16 * 1.7 = 27.2
    EXPECT_FLOAT_EQ(gui::calc_logical_pixel_factor(), 96.0f / 72.0f);
    tt::setDpi(120);
    // At 120 DPI, 12 * 120 / 72 = 20 pixels.
    EXPECT_EQ(gui::calc_font_height(12), 20);
    tt::resetAll();
}

TEST_F(TrueType, FontsAreCreatedFromTheirDescription) {
    D3DXFONT_DESCA desc{};
    ASSERT_EQ(font(1).getD3DXFont()->GetDescA(&desc), D3D_OK);
    // Font 1's 24 points are 32 pixels at 96 DPI. The height is negative, which in a D3DX font
    // description asks for character height rather than cell height.
    EXPECT_EQ(desc.Height, -32);
    EXPECT_EQ(desc.Weight, static_cast<UINT>(FW_BOLD));
    EXPECT_EQ(desc.Quality, ANTIALIASED_QUALITY);
    EXPECT_EQ(font(1).getHeight(), -32);
    EXPECT_FLOAT_EQ(font(1).getLogicalPixelFactor(), 96.0f / 72.0f);

    gui::TTFontParams italic;
    italic.italic = true;
    italic.face_name = std::string(40, 'F');
    TTFont slanted(*device, italic, -10, 1.0f);
    ASSERT_EQ(slanted.getD3DXFont()->GetDescA(&desc), D3D_OK);
    EXPECT_TRUE(desc.Italic);
    // The description's face name holds 32 characters with its terminator, so a 40-character name
    // keeps its first 31.
    EXPECT_EQ(std::string(desc.FaceName), std::string(31, 'F'));

    // The next font creation fails with this HRESULT, which the constructor must report as an
    // EDXError carrying that same code.
    tt::failFontCreation(E_OUTOFMEMORY);
    try {
        TTFont failing(*device, italic, -10, 1.0f);
        FAIL() << "no exception";
    } catch (EDXError const & e) {
        EXPECT_STREQ(e.what(), "Cannot create ID3DXFont");
        EXPECT_EQ(e.getDXResult(), E_OUTOFMEMORY);
    }
}

TEST_F(TrueType, MeasuresTextLikeTheFace) {
    // Reference metrics of the face at 16 pixels, the size of font 0.
    texttest::Reference reference(16);
    Rect r(10, 20, 500, 100);
    int const height = font(0).calcRect(L"Hello", 5, r, 0);
    // calcRect keeps the box's origin, sets its width to the text's advance and its height to the
    // returned single line height.
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.w, reference.advance(L"Hello"));
    EXPECT_EQ(r.h, height);
    EXPECT_EQ(height, font(0).lineHeight());
    EXPECT_GE(font(0).lineHeight(), 16);
    WORD glyphs[2] = {};
    EXPECT_TRUE(font(0).charToGlyphs(L"Ab", glyphs, 2));
    EXPECT_EQ(glyphs[0], reference.glyph('A'));
    // For a single glyph, underhang plus width plus overhang equals the face's advance.
    EXPECT_EQ(font(0).glyphUnderhang(glyphs[0]) + font(0).glyphWidth(glyphs[0]) + font(0).glyphOverhang(glyphs[0]),
              reference.advance('A'));
}

TEST(TrueTypeTags, FontAndColourTags) {
    EXPECT_EQ(TTFont::fontTag(3), L"[F: 3]");
    // Colour tags print ARGB as lowercase hex without zero padding, so all zeros become a single
    // 0.
    EXPECT_EQ(TTFont::colorTag(Color(1, 0, 0, 1)), L"[C: ffff0000]");
    EXPECT_EQ(TTFont::colorTag(Color(0, 0, 0, 0)), L"[C: 0]");
}

TEST_F(TrueType, TagsAndLineFeedsCutParagraphs) {
    struct Expected {
        std::wstring text;
        DWORD colour;
        int font;
    };
    struct Case {
        std::wstring text;
        std::vector<Expected> paragraphs;
    } const cases[] = {
        {L"[F: 1]Title\nBody", {{L"Title", 0xFFFFFFFF, 1}, {L"Body", 0xFFFFFFFF, 1}}},
        {L"Red [C: ffff0000]text", {{L"Red", 0xFFFFFFFF, 0}, {L"text", 0xFFFF0000, 0}}},
        {L"[X]abc", {{L"abc", 0xFFFFFFFF, 0}}},
        {L"abc [", {{L"abc", 0xFFFFFFFF, 0}}},
        {L"a\n\nb", {{L"a", 0xFFFFFFFF, 0}, {L"", 0xFFFFFFFF, 0}, {L"b", 0xFFFFFFFF, 0}}},
        {L"ab\n", {{L"ab", 0xFFFFFFFF, 0}}},
        {L"  lead  inner \t\n", {{L"  lead  inner", 0xFFFFFFFF, 0}}},
        {L"  [C: zz] x\r", {{L" x\r", 0xFFFFFFFF, 0}}},
        {L"[F: 2][F: q]x[C:80ff0000]y", {{L"x", 0xFFFFFFFF, 2}, {L"y", 0x80FF0000, 2}}},
        {L"", {}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        gui::ParagraphList list;
        list.setText(c.text.data(), static_cast<unsigned>(c.text.size()));
        // getText returns the raw text, tags and line feeds included.
        EXPECT_EQ(list.getText(), c.text);
        std::vector<Paragraph> const & got = list.getParagraphs();
        ASSERT_EQ(got.size(), c.paragraphs.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::wstring(got[i].text, static_cast<size_t>(got[i].length)), c.paragraphs[i].text);
            EXPECT_EQ(got[i].color.toArgb(), c.paragraphs[i].colour);
            EXPECT_EQ(got[i].fontId, c.paragraphs[i].font);
        }
    }
}

TEST_F(TrueType, ParagraphsAreDrawnOneBelowTheOtherInTheirFonts) {
    gui::ParagraphList list;
    std::wstring const text = L"[F: 1]Big\n[F: 7][C: ff00ff00]Unknown font";
    list.setText(text.data(), static_cast<unsigned>(text.size()));
    Rect const area(10, 20, 300, 200);
    // calcRect reports a size at the origin, not at the area's position: the widest paragraph by
    // the sum of the line heights of their fonts.
    EXPECT_EQ(list.calcRect(*dc, area, 0),
              Rect(0, 0, std::max(texttest::Reference(32).advance(L"Big"), texttest::Reference(16).advance(L"Unknown font")),
                   font(1).lineHeight() + font(0).lineHeight()));
    int const height = list.draw(*dc, area, 0);
    flushFrame();
    std::vector<tt::DrawTextCall> const calls = drawnTexts();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].font, font(1).getD3DXFont());
    // Drawing starts at the top of the area, and each paragraph goes one line height of its own
    // font below the previous one.
    EXPECT_EQ(calls[0].rect.top, 20);
    EXPECT_EQ(calls[1].font, font(0).getD3DXFont());  // id 7 falls back to font 0
    EXPECT_EQ(calls[1].rect.top, 20 + font(1).lineHeight());
    EXPECT_EQ(calls[1].colour, 0xFF00FF00u);
    EXPECT_EQ(height, font(1).lineHeight() + font(0).lineHeight());
}

TEST_F(TrueType, EngineWrapsAtBlanksWithGlyphWidths) {
    // This list wraps its lines itself from the glyph metrics, which engineWidth reproduces.
    gui::CustomParagraphList list(*dc);
    struct Case {
        char const * name;
        std::wstring text;
        int width;
        int format;
        std::vector<std::wstring> lines;
    } const cases[] = {
        {"the width is reached at the first b", L"aaa bbb", engineWidth(font(0), L"aaa b"), DT_WORDBREAK,
         {L"aaa", L"bbb"}},
        {"a line holds at least one character", L"abc", 1, DT_WORDBREAK, {L"a", L"b", L"c"}},
        {"blanks after a break are skipped", L"aa   bb", engineWidth(font(0), L"aa   b"), DT_WORDBREAK,
         {L"aa", L"bb"}},
        {"an empty paragraph gives no line", L"x\n\ny", 300, DT_WORDBREAK, {L"x", L"y"}},
        {"without word breaks the paragraphs stay whole", L"aaa bbb\n\ny", 5, 0, {L"aaa bbb", L"", L"y"}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        list.setText(c.text.data(), static_cast<unsigned>(c.text.size()));
        // The height of 100 is ample; only the width and format decide how the lines are split.
        list.formatParagraphs(Rect(0, 0, c.width, 100), c.format);
        EXPECT_EQ(texts(list.getLines()), c.lines);
    }
}

TEST_F(TrueType, WrappedLinesAreKeptUntilTheTextChanges) {
    gui::CustomParagraphList list(*dc);
    list.setText(L"aaa bbb", 7);
    int const narrow = engineWidth(font(0), L"aaa b");
    list.draw(*dc, Rect(0, 0, narrow, 100), DT_WORDBREAK);
    EXPECT_EQ(list.getLines().size(), 2u);
    // Lines formatted once are reused by later draws.
    list.draw(*dc, Rect(0, 0, 500, 100), DT_WORDBREAK);  // a wider box alone does not reflow
    EXPECT_EQ(list.getLines().size(), 2u);
    // calcRect still measures at the width it is given: at 500 pixels the text fits on one line,
    // although two lines are kept for drawing.
    EXPECT_EQ(list.calcRect(*dc, Rect(0, 0, 500, 100), DT_WORDBREAK).h, font(0).lineHeight());
    list.setText(L"ccc ddd", 7);
    // Setting new text drops the kept lines.
    EXPECT_TRUE(list.getLines().empty());
    flushFrame();
    // The list wraps lines itself and hands each one to the font without the word-break flag.
    for (tt::DrawTextCall const & c : drawnTexts()) EXPECT_EQ(c.format & DT_WORDBREAK, 0u);
}

TEST_F(TrueType, ParagraphRendererNeedsRoomForOneRealLine) {
    Paragraph const p{L"line", 4, Color(1, 1, 1, 1), DT_SINGLELINE, 0};
    int const line = font(0).lineHeight();
    // One pixel less than a line height is too little room for one line.
    gui::ParagraphRenderer cramped(Rect(0, 0, 100, line - 1), *dc);
    EXPECT_FALSE(cramped.hasSpace(p));
    // Rendering without space draws nothing, as the two draw calls counted below show.
    cramped.render(p);

    gui::ParagraphRenderer roomy(Rect(0, 10, 100, 2 * line), *dc);
    EXPECT_TRUE(roomy.hasSpace(p));
    roomy.render(p);
    // After each rendered line the remaining area moves down by one line height and shrinks by the
    // same amount.
    EXPECT_EQ(roomy.remaining(), Rect(0, 10 + line, 100, line));
    roomy.render(p);
    EXPECT_FALSE(roomy.hasSpace(p));
    flushFrame();
    ASSERT_EQ(drawnTexts().size(), 2u);
    EXPECT_EQ(drawnTexts()[1].rect.top, 10 + line);
}

TEST_F(TrueType, StaticTextDrawsInPhysicalPixelsAndSizesItselfToItsText) {
    // The panel is placed at 40, 30 and the static text at 5, 5 within it, so the text draws at
    // 45, 35 on screen.
    gui::Window panel(dc.get(), true);
    panel.setRect(Rect(40, 30, 200, 100));
    gui::TTStaticText text(&panel, Rect(5, 5, 150, 0), *dc);
    text.setText(L"[F: 1]Hi");
    // The stored text keeps its tags, while the drawn text has them stripped.
    EXPECT_EQ(text.getText(), L"[F: 1]Hi");
    // The point lies within the static text's area, yet the static text does not report a mouse
    // hit.
    EXPECT_FALSE(text.mouseHits(gui::Point(50, 36)));

    dc->draw();
    flushFrame();
    ASSERT_EQ(drawnTexts().size(), 1u);
    EXPECT_EQ(drawnTexts()[0].rect.left, 45);
    EXPECT_EQ(drawnTexts()[0].rect.top, 35);
    EXPECT_EQ(drawnTexts()[0].text, L"Hi");

    text.calcRect(*rc);
    // After calcRect the width is the advance of "Hi" in the 32-pixel bold font, and the height is
    // that font's line height.
    EXPECT_EQ(text.rect(), Rect(40, 30, texttest::Reference(32).advance(L"Hi"), font(1).lineHeight()));
}

}  // namespace
