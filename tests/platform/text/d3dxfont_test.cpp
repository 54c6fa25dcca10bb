// D3DX fonts: creation, metrics, DT_ layout with real widths, recording of
// drawn text, device loss and reference counts.
#include <d3dx9.h>

#include "d3dx_font_fixture.h"

namespace texttest {
namespace {

TEST_F(D3DXFontTest, CreationKeepsTheDescriptionAndTheCharacterHeight) {
    D3DXFONT_DESCA desc{};
    ASSERT_EQ(font->GetDescA(&desc), D3D_OK);
    // The description keeps the height as requested, sign included, and FW_BOLD reads back as 700.
    EXPECT_EQ(desc.Height, -13);
    EXPECT_EQ(desc.Weight, 700u);
    EXPECT_EQ(desc.Quality, ANTIALIASED_QUALITY);
    EXPECT_STREQ(desc.FaceName, "Arial");
    TEXTMETRICA tm{};
    ASSERT_TRUE(font->GetTextMetricsA(&tm));
    // The cell less its internal leading is 13, so the negative height became the character
    // height.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
    EXPECT_EQ(tt::fontFileOf(font), kSansFile);
    EXPECT_EQ(GetDeviceCaps(font->GetDC(), LOGPIXELSY), 96);

    IDirect3DDevice9 * owner = nullptr;
    // GetDevice adds a reference, released just below, and hands back the device the font was made
    // on.
    ASSERT_EQ(font->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    owner->Release();

    // The indirect form with a face name that fills its field.
    D3DXFONT_DESC indirect{};
    indirect.Height = 20;
    indirect.Weight = FW_NORMAL;
    indirect.MipLevels = 1;
    indirect.Quality = ANTIALIASED_QUALITY;
    std::fill(indirect.FaceName, indirect.FaceName + LF_FACESIZE, 'x');
    ID3DXFont * second = nullptr;
    ASSERT_EQ(D3DXCreateFontIndirect(device, &indirect, &second), D3D_OK);
    ASSERT_TRUE(second->GetTextMetricsA(&tm));
    EXPECT_EQ(tm.tmHeight, 20);
    ASSERT_EQ(second->GetDescA(&desc), D3D_OK);
    // A face name filling all LF_FACESIZE characters with no terminator comes back cut to
    // LF_FACESIZE - 1 characters.
    EXPECT_EQ(std::string(desc.FaceName), std::string(LF_FACESIZE - 1, 'x'));
    // The count includes the fixture's font: two while the second font lives, one after its
    // release.
    EXPECT_EQ(tt::liveFontCount(), 2u);
    second->Release();
    EXPECT_EQ(tt::liveFontCount(), 1u);
}

TEST_F(D3DXFontTest, CreationFailuresReturnNoFont) {
    // Seeded with a non-null value so each failing call is seen to write nullptr.
    ID3DXFont * other = reinterpret_cast<ID3DXFont *>(1);
    tt::failFontCreation(E_OUTOFMEMORY);
    EXPECT_EQ(D3DXCreateFontA(device, -10, 0, 400, 1, FALSE, 1, 0, 4, 0, "Arial", &other), E_OUTOFMEMORY);
    EXPECT_EQ(other, nullptr);
    // A null device or a null description is refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DXCreateFontA(nullptr, -10, 0, 400, 1, FALSE, 1, 0, 4, 0, "Arial", &other), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateFontIndirectA(device, nullptr, &other), D3DERR_INVALIDCALL);
    // Pinning a path with no file behind it makes creation fail; afterwards only the fixture's
    // font is alive.
    tt::pinFontFile("/nonexistent/font.ttf");
    EXPECT_TRUE(FAILED(D3DXCreateFontA(device, -10, 0, 400, 1, FALSE, 1, 0, 4, 0, "Arial", &other)));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(tt::liveFontCount(), 1u);
}

TEST_F(D3DXFontTest, SingleLineMeasureBoundsTheTextFromTheRectanglesCorner) {
    RECT rect{10, 20, 300, 200};
    // DT_CALCRECT keeps left and top and moves right and bottom to fit the text; the return value
    // is the text height.
    INT height = font->DrawTextW(nullptr, L"Frame 12: ok", -1, &rect, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
    EXPECT_EQ(height, lineHeight());
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 10 + width(L"Frame 12: ok"));
    EXPECT_EQ(rect.bottom, 20 + lineHeight());

    // A line feed in a single line takes no room and breaks nothing.
    RECT single{0, 0, 20, 100};
    EXPECT_EQ(font->DrawTextW(nullptr, L"ab\ncd", -1, &single, DT_CALCRECT | DT_SINGLELINE | DT_WORDBREAK, 0),
              lineHeight());
    EXPECT_EQ(single.right, width(L"abcd"));
}

// Each case measures into a rectangle at 5,7 and reads the lines back from the last recorded call.
// Blanks where a line breaks are dropped, leading blanks stay, CR LF is one break, a final line
// feed adds no empty line but two feeds in a row do, and a word wider than the rectangle, even at
// width 0, gets a line of its own.
TEST_F(D3DXFontTest, WordBreakWrapsAtBlanksWithinTheWidth) {
    int twoWords = width(L"alpha beta");
    struct Case {
        std::wstring text;
        LONG width;
        std::vector<std::wstring> lines;
    } const cases[] = {
        {L"alpha beta gamma", twoWords, {L"alpha beta", L"gamma"}},
        {L"alpha beta gamma", twoWords - 1, {L"alpha", L"beta", L"gamma"}},
        {L"alpha    beta", width(L"alpha "), {L"alpha", L"beta"}},
        {L"  alpha beta", 10000, {L"  alpha beta"}},
        {L"alpha\nbeta gamma", 10000, {L"alpha", L"beta gamma"}},
        {L"alpha\r\nbeta\n", 10000, {L"alpha", L"beta"}},
        {L"alpha\n\nbeta", 10000, {L"alpha", L"", L"beta"}},
        {L"unbreakable", 5, {L"unbreakable"}},
        {L"a b", 0, {L"a", L"b"}},
    };
    for (auto const & c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        RECT rect{5, 7, 5 + c.width, 500};
        INT height = font->DrawTextW(nullptr, c.text.c_str(), -1, &rect, DT_CALCRECT | DT_WORDBREAK, 0);
        auto const & call = lastCall();
        std::vector<std::wstring> lines;
        LONG widest = 0;
        for (auto const & line : call.lines) {
            lines.push_back(line.text);
            EXPECT_EQ(line.width, width(line.text));
            widest = std::max(widest, line.width);
        }
        EXPECT_EQ(lines, c.lines);
        // Height is one line height per line: three lines of a 15-pixel line give 45.
        EXPECT_EQ(height, lineHeight() * static_cast<int>(c.lines.size()));
        EXPECT_EQ(rect.left, 5);
        EXPECT_EQ(rect.top, 7);
        EXPECT_EQ(rect.right, 5 + widest) << "a word wider than the rectangle widens it";
        EXPECT_EQ(rect.bottom, 7 + height);
    }
}

TEST_F(D3DXFontTest, AlignmentPlacesTheMeasuredAndTheDrawnText) {
    // With the 200 x 100 rectangle, an 18-pixel OK and a 15-pixel line, centring puts the text at
    // x = 91, y = 42 by integer division, and right-bottom alignment at 182, 85.
    int w = width(L"OK"), h = lineHeight();
    struct Case {
        DWORD format;
        LONG x, y;
    } const cases[] = {
        {DT_SINGLELINE, 0, 0},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, (200 - w) / 2, (100 - h) / 2},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 200 - w, 100 - h},
    };
    for (auto const & c : cases) {
        SCOPED_TRACE(c.format);
        RECT rect{0, 0, 200, 100};
        font->DrawTextW(nullptr, L"OK", 2, &rect, c.format | DT_CALCRECT, 0);
        EXPECT_EQ(rect.left, c.x);
        EXPECT_EQ(rect.top, c.y);
        EXPECT_EQ(rect.right - rect.left, w);
        EXPECT_EQ(rect.bottom - rect.top, h);

        RECT area{0, 0, 200, 100};
        INT result = font->DrawTextW(nullptr, L"OK", 2, &area, c.format, 0xFF00FF00);
        EXPECT_EQ(area.right, 200) << "drawing leaves the rectangle alone";
        ASSERT_EQ(lastCall().lines.size(), 1u);
        EXPECT_EQ(lastCall().lines[0].x, c.x);
        EXPECT_EQ(lastCall().lines[0].y, c.y);
        // Centred or bottom text reports how far down it reaches.
        EXPECT_EQ(result, c.y + h);
    }
}

TEST_F(D3DXFontTest, ExpandedTabsStopEveryEightAverageWidths) {
    TEXTMETRICW tm{};
    ASSERT_TRUE(font->GetTextMetricsW(&tm));
    // Tab stops fall at multiples of eight average widths. With an average width of 6 the stop is
    // 48: ab ends before 48, so the first tab moves to 48; c is narrower than a stop, so the
    // second tab reaches 96, and the line ends at 96 plus the width of d.
    int stop = 8 * tm.tmAveCharWidth;
    ASSERT_LT(width(L"ab"), stop);
    RECT rect{0, 0, 1000, 100};
    font->DrawTextW(nullptr, L"ab\tc\td", -1, &rect, DT_CALCRECT | DT_EXPANDTABS, 0);
    EXPECT_EQ(rect.right, (width(L"c") < stop ? 2 * stop : 3 * stop) + width(L"d"));
    rect = {0, 0, 1000, 100};
    font->DrawTextW(nullptr, L"ab\tc", -1, &rect, DT_CALCRECT, 0);
    EXPECT_EQ(rect.right, width(L"abc")) << "an unexpanded tab takes no room";
}

TEST_F(D3DXFontTest, NarrowTextIsUtf8AndCountsLimitIt) {
    RECT narrow{0, 0, 500, 100}, wide{0, 0, 500, 100};
    // The narrow form is read as UTF-8, each two-byte sequence giving one character, and the lone
    // 0xFF byte, which starts no sequence, is kept as U+00FF; both forms then measure alike.
    font->DrawTextA(nullptr, "\xC3\xA9t\xC3\xA9 \xFF", -1, &narrow, DT_CALCRECT, 0);
    EXPECT_EQ(lastCall().text, std::wstring(L"\u00E9t\u00E9 \u00FF"));
    font->DrawTextW(nullptr, L"\u00E9t\u00E9 \u00FF", -1, &wide, DT_CALCRECT, 0);
    EXPECT_EQ(narrow.right, wide.right);

    RECT counted{0, 0, 500, 100};
    // A count of 5 measures only Hello, where -1 measures up to the terminator.
    font->DrawTextA(nullptr, "Hello world", 5, &counted, DT_CALCRECT, 0);
    EXPECT_EQ(counted.right, width(L"Hello"));

    RECT empty{3, 4, 500, 100};
    // Empty text returns 0 and collapses the rectangle onto its top-left corner.
    EXPECT_EQ(font->DrawTextA(nullptr, "", -1, &empty, DT_CALCRECT, 0), 0);
    EXPECT_EQ(empty.right, 3);
    EXPECT_EQ(empty.bottom, 4);
    // With no text and no rectangle nothing is drawn and 0 comes back; with text but no rectangle,
    // measuring still returns one line height.
    EXPECT_EQ(font->DrawTextW(nullptr, nullptr, 4, nullptr, 0, 0), 0);
    EXPECT_EQ(font->DrawTextW(nullptr, L"abc", -1, nullptr, DT_CALCRECT, 0), lineHeight());
}

TEST_F(D3DXFontTest, DrawnTextGoesToTheFrameLogMeasuringDoesNot) {
    RECT rect{4, 8, 320, 240};
    // Measure first, then draw into the measured rectangle with the same layout flags and another
    // colour.
    font->DrawTextA(nullptr, "fps 60", -1, &rect, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK, 0xFFFFFFFF);
    RECT measured = rect;
    font->DrawTextA(nullptr, "fps 60", -1, &rect, DT_EXPANDTABS | DT_WORDBREAK, 0xFF102030);

    // Only the drawing reaches the frame log; its arguments are the font, the rectangle, the
    // format and the colour, and its bytes are the narrow text as passed.
    auto records = td::currentFrame().find(td::Op::DrawText);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->device, device);
    std::vector<int64_t> args = {td::objectArg(font), measured.left, measured.top, measured.right, measured.bottom,
                                 DT_EXPANDTABS | DT_WORDBREAK, 0xFF102030};
    EXPECT_EQ(records[0]->args, args);
    EXPECT_EQ(std::string(records[0]->bytes.begin(), records[0]->bytes.end()), "fps 60");

    // The draw-text record keeps both calls, the measuring one with DT_CALCRECT first.
    auto const & calls = tt::drawTextCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].format, static_cast<DWORD>(DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK));
    EXPECT_EQ(calls[1].text, L"fps 60");
    EXPECT_EQ(calls[1].colour, 0xFF102030u);
    EXPECT_EQ(calls[1].font, font);
}

TEST_F(D3DXFontTest, LostAndResetAreTrackedAndTheFontHoldsItsDevice) {
    EXPECT_FALSE(tt::fontState(font).lost);
    // OnLostDevice sets the lost state and OnResetDevice clears it, each counted once.
    EXPECT_EQ(font->OnLostDevice(), D3D_OK);
    EXPECT_TRUE(tt::fontState(font).lost);
    EXPECT_EQ(font->OnResetDevice(), D3D_OK);
    tt::FontState state = tt::fontState(font);
    EXPECT_FALSE(state.lost);
    EXPECT_EQ(state.lostDeviceCalls, 1);
    EXPECT_EQ(state.resetDeviceCalls, 1);

    // AddRef followed by Release returns the count as it was, so the 2 reveals the font's hold on
    // the device.
    device->AddRef();
    EXPECT_EQ(device->Release(), 2u) << "the application's reference and the font's";
    ID3DXFont * same = nullptr;
    // QueryInterface for ID3DXFont returns the same object with one more reference, so releasing
    // it returns 1.
    ASSERT_EQ(font->QueryInterface(IID_ID3DXFont, reinterpret_cast<void **>(&same)), S_OK);
    EXPECT_EQ(same, font);
    EXPECT_EQ(same->Release(), 1u);
}

}  // namespace
}  // namespace texttest
