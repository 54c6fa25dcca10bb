// Glyph indices and ABC widths of the selected font, against FreeType.
#include <usp10.h>

#include "support/text_fixture.h"

namespace texttest {
namespace {

// Each test gets a memory device context with the 16-pixel sans font selected and a script cache
// that starts null; the shaping calls fill the cache through the pointer, and TearDown frees it.
class Glyphs : public PinnedFace {
protected:
    void SetUp() override {
        PinnedFace::SetUp();
        dc = CreateCompatibleDC(nullptr);
        font = sansFont(-16);
        // The previous object is kept so TearDown can select it back before the font is deleted,
        // since GDI does not delete a font that is still selected into a device context.
        old = SelectObject(dc, font);
    }
    void TearDown() override {
        // This runs before the device context goes, and ScriptFreeCache must succeed and set the
        // handle back to null, so every test must leave the cache in a state that can be freed.
        EXPECT_EQ(ScriptFreeCache(&cache), S_OK);
        EXPECT_EQ(cache, nullptr);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
        PinnedFace::TearDown();
    }

    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    SCRIPT_CACHE cache = nullptr;
};

TEST_F(Glyphs, CharactersMapToTheFontsGlyphsMissingOnesToZero) {
    Reference ref(16);
    std::wstring present = L"Hello, W\u00E9lt \u03A9";
    std::vector<WORD> glyphs(present.size());
    // Every character here is expected to be in the face, so the call returns S_OK and no slot
    // gets glyph 0.
    ASSERT_EQ(ScriptGetCMap(dc, &cache, present.data(), static_cast<int>(present.size()), 0, glyphs.data()), S_OK);
    for (size_t i = 0; i < present.size(); ++i) {
        EXPECT_EQ(glyphs[i], ref.glyph(static_cast<uint32_t>(present[i])));
        EXPECT_NE(glyphs[i], 0);
    }

    // Whole code points beyond 16 bits, and characters the face lacks.
    std::wstring mixed = {L'A', static_cast<wchar_t>(0x4E00), static_cast<wchar_t>(0x1D400),
                          static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x7FFFFFFF)};
    // The prefill means a 0 in any slot can only have been written by the call.
    glyphs.assign(mixed.size(), 0xFFFF);
    // S_FALSE reports that some characters are missing, yet every slot is still filled, and
    // characters the face has still get their glyph.
    ASSERT_EQ(ScriptGetCMap(dc, &cache, mixed.data(), static_cast<int>(mixed.size()), 0, glyphs.data()), S_FALSE);
    EXPECT_EQ(glyphs[0], ref.glyph('A'));
    EXPECT_EQ(glyphs[1], 0);
    EXPECT_EQ(glyphs[2], ref.glyph(0x1D400));
    EXPECT_EQ(glyphs[3], 0);
    EXPECT_EQ(glyphs[4], 0);
}

TEST_F(Glyphs, AbcWidthsAreTheHintedGlyphBoxAndAddUpToTheAdvance) {
    Reference ref(16);
    for (wchar_t c : std::wstring(L"AjfW .|\u00E9")) {
        SCOPED_TRACE(static_cast<int>(c));
        WORD glyph = 0;
        ASSERT_EQ(ScriptGetCMap(dc, &cache, &c, 1, 0, &glyph), S_OK);
        ABC abc{};
        ASSERT_EQ(ScriptGetGlyphABCWidth(dc, &cache, glyph, &abc), S_OK);

        FT_GlyphSlot slot = ref.load(glyph);
        // FreeType's advance is in 26.6 fixed point; adding 32 before shifting rounds to the
        // nearest pixel, e.g. 608 (9.5 px) gives 640 >> 6 = 10.
        int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, advance);
        if (slot->metrics.width > 0) {
            // abcA is the left bearing floored to whole pixels: the arithmetic shift floors, so a
            // bearing of -70 (about -1.09 px) gives -2.
            EXPECT_EQ(abc.abcA, slot->metrics.horiBearingX >> 6);
            // abcB runs from the floored left edge to the ceiled right edge: with a bearing of 70
            // and a width of 500, (570 + 63) >> 6 = 9 minus 70 >> 6 = 1 gives 8.
            EXPECT_EQ(static_cast<int>(abc.abcB),
                      ((slot->metrics.horiBearingX + slot->metrics.width + 63) >> 6) - (slot->metrics.horiBearingX >> 6));
        } else {
            // A glyph with no outline, such as the space, has no box, so its whole advance lies in
            // abcA and abcC.
            EXPECT_EQ(abc.abcB, 0u);
        }
    }
    // 'j' reaches back under the glyph before it.
    WORD j = 0;
    wchar_t const jc = L'j';
    // The result is not checked here because 'j' already mapped with S_OK inside the loop.
    ScriptGetCMap(dc, &cache, &jc, 1, 0, &j);
    ABC abc{};
    ASSERT_EQ(ScriptGetGlyphABCWidth(dc, &cache, j, &abc), S_OK);
    EXPECT_LT(abc.abcA, 0);
}

TEST_F(Glyphs, AFilledCacheServesWithoutADeviceContext) {
    wchar_t const text[] = L"Q";
    WORD glyph = 0;
    ABC abc{};
    // The cache is still empty and there is no device context to read the font from, so both calls
    // return E_PENDING.
    EXPECT_EQ(ScriptGetCMap(nullptr, &cache, text, 1, 0, &glyph), E_PENDING);
    EXPECT_EQ(ScriptGetGlyphABCWidth(nullptr, &cache, 1, &abc), E_PENDING);
    ASSERT_EQ(ScriptGetCMap(dc, &cache, text, 1, 0, &glyph), S_OK);
    ASSERT_NE(cache, nullptr);
    WORD again = 0;
    // After one call with the device context, the cache alone answers both the character map and
    // the width queries.
    EXPECT_EQ(ScriptGetCMap(nullptr, &cache, text, 1, 0, &again), S_OK);
    EXPECT_EQ(again, glyph);
    EXPECT_EQ(ScriptGetGlyphABCWidth(nullptr, &cache, glyph, &abc), S_OK);
    EXPECT_GT(abc.abcB, 0u);

    // Each call below is rejected for one bad argument: a glyph out of range, a null output, null
    // text or a negative count.
    EXPECT_EQ(ScriptGetGlyphABCWidth(dc, &cache, 0xFFFF, &abc), E_INVALIDARG) << "no such glyph";
    EXPECT_EQ(ScriptGetGlyphABCWidth(dc, &cache, glyph, nullptr), E_INVALIDARG);
    EXPECT_EQ(ScriptGetCMap(dc, &cache, nullptr, 1, 0, &glyph), E_INVALIDARG);
    EXPECT_EQ(ScriptGetCMap(dc, &cache, text, -1, 0, &glyph), E_INVALIDARG);
    EXPECT_EQ(ScriptFreeCache(nullptr), E_INVALIDARG);
    // A pointer to a null cache is accepted as nothing to free, unlike a null pointer.
    SCRIPT_CACHE empty = nullptr;
    EXPECT_EQ(ScriptFreeCache(&empty), S_OK);
}

}  // namespace
}  // namespace texttest
