#pragma once
// The pinned test face and an independent FreeType reading of it to check
// the layer's metrics and pixels against.
#include <windows.h>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "platform/testing.h"

namespace texttest {

namespace tt = platform::testing::text;

inline const char * kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char * kSansBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The same face read straight from FreeType at an em size in pixels, hinted
// as the layer loads it.
class Reference {
public:
    explicit Reference(int emPixels, const char * file = kSansFile) {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, file, 0, &face_), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, emPixels), 0);
    }
    ~Reference() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Reference(Reference const &) = delete;
    Reference & operator=(Reference const &) = delete;

    unsigned glyph(uint32_t codePoint) const { return FT_Get_Char_Index(face_, codePoint); }

    FT_GlyphSlot load(unsigned glyph) const {
        EXPECT_EQ(FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP), 0);
        return face_->glyph;
    }

    int advance(uint32_t codePoint) const { return static_cast<int>((load(glyph(codePoint))->advance.x + 32) >> 6); }

    int advance(std::wstring const & text) const {
        int sum = 0;
        for (wchar_t c : text) sum += advance(static_cast<uint32_t>(c));
        return sum;
    }

    FT_Face face() const { return face_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Every test starts from the pinned sans face at 96 dpi.
class PinnedFace : public ::testing::Test {
protected:
    void SetUp() override {
        tt::resetAll();
        tt::pinFontFile(kSansFile);
        gdiObjectsBefore = tt::liveGdiObjectCount();
    }
    void TearDown() override {
        EXPECT_EQ(tt::liveGdiObjectCount(), gdiObjectsBefore) << "GDI objects left behind";
        tt::resetAll();
    }

    size_t gdiObjectsBefore = 0;
};

inline HFONT sansFont(int height, int weight = FW_NORMAL) {
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "DejaVu Sans");
}

}  // namespace texttest
