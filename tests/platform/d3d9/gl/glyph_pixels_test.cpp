// A D3DX font's glyph on the OpenGL backend covers the pixels its layout
// says, each by the coverage FreeType gives it, in the text's colour.
#include <d3dx9.h>

#include "GlDeviceFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace gltest {
namespace {

namespace tt = platform::testing::text;

// FreeType below opens this same file, so the reference glyph and the drawn glyph come from one
// face.
constexpr char kSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlyphPixels : public GlDeviceTest {
protected:
    // Text state is reset and the file pinned before the base SetUp makes the device, and reset
    // again after teardown, so no font choice carries between tests.
    void SetUp() override {
        tt::resetAll();
        tt::pinFontFile(kSansFile);
        GlDeviceTest::SetUp();
    }
    void TearDown() override {
        GlDeviceTest::TearDown();
        tt::resetAll();
    }
};

TEST_F(GlyphPixels, AGlyphCoversThePixelsOfItsLayoutBoxByItsCoverage) {
    ID3DXFont * font = nullptr;
    // A negative height asks for a character height of 20 pixels, matching
    // FT_Set_Pixel_Sizes(face, 0, 20) below.
    ASSERT_EQ(D3DXCreateFontA(device, -20, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, DEFAULT_PITCH, "Sans", &font),
              D3D_OK);
    TEXTMETRICA tm{};
    ASSERT_TRUE(font->GetTextMetricsA(&tm));

    // The glyph straight from FreeType, hinted as the layer loads it.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kSansFile, 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 20), 0);
    // FT_LOAD_NO_BITMAP makes FreeType render the outline rather than an embedded bitmap strike.
    ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'g'), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP), 0);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    FT_Bitmap const & bitmap = face->glyph->bitmap;
    RECT rect{7, 5, kSize, kSize};
    // bitmap_left offsets the bitmap from the pen at rect.left; the baseline sits tmAscent below
    // rect.top, and bitmap_top is measured up from it.
    LONG const left = rect.left + face->glyph->bitmap_left;
    LONG const top = rect.top + tm.tmAscent - face->glyph->bitmap_top;

    clear(0xFF000000);
    D3DCOLOR const colour = 0xFF30C0FF;
    font->DrawTextA(nullptr, "g", 1, &rect, DT_SINGLELINE, colour);
    std::vector<DWORD> drawn = pixels();

    // Every mismatch is counted, but only the first five are reported.
    int wrong = 0;
    for (LONG y = 0; y < static_cast<LONG>(kSize); ++y) {
        for (LONG x = 0; x < static_cast<LONG>(kSize); ++x) {
            int coverage = 0;
            // Pixels outside the bitmap have coverage 0 and must stay black.
            if (x >= left && x < left + static_cast<LONG>(bitmap.width) && y >= top &&
                y < top + static_cast<LONG>(bitmap.rows))
                coverage = bitmap.buffer[(y - top) * bitmap.pitch + (x - left)];
            // The colour blended over black by the coverage.
            DWORD expected = 0;
            // Rounded integer blend: a channel of 0xC0 = 192 at coverage 128 gives (24576 + 127) /
            // 255 = 96.
            for (int shift : {0, 8, 16})
                expected |= static_cast<DWORD>((channel(colour, shift) * coverage + 127) / 255) << shift;
            if (!near(drawn[static_cast<size_t>(y) * kSize + x], expected, 2, false)) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex
                                  << drawn[static_cast<size_t>(y) * kSize + x] << ", expected " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    font->Release();
}

}  // namespace
}  // namespace gltest
