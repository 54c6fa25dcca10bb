#pragma once
// One font file at one pixel size, read with FreeType. Metrics follow the
// Windows conventions: the cell is the OS/2 table's Windows ascent plus
// descent, widths are whole pixels of the hinted glyphs.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
namespace text {

struct FaceMetrics {
    int emPixels = 0;
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent: the cell
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 400;
    bool italic = false;
    bool fixedPitch = false;
};

struct GlyphMetrics {
    int advance = 0;
    int a = 0;  // pen to the black box
    int b = 0;  // the black box
    int c = 0;  // box to the next pen position: advance - a - b
};

// 8-bit coverage of a rendered glyph, rows from the top.
struct GlyphImage {
    int left = 0;  // from the pen to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
};

class FontFace {
public:
    // height as in LOGFONT: < 0 character (em) height, > 0 cell height,
    // 0 the default (12 points at dpi). Null when the file is no scalable font.
    static std::shared_ptr<FontFace> open(std::string const & file, int faceIndex, LONG height, int dpi);
    ~FontFace();
    FontFace(FontFace const &) = delete;
    FontFace & operator=(FontFace const &) = delete;

    std::string const & file() const { return file_; }
    int faceIndex() const { return faceIndex_; }
    FaceMetrics const & metrics() const { return metrics_; }
    unsigned glyphCount() const { return glyphCount_; }

    // 0 (the font's missing-glyph shape) when the font lacks the character.
    unsigned glyphIndex(uint32_t codePoint);
    // False (zero metrics) for a glyph index the font does not have.
    bool glyphMetrics(unsigned glyph, GlyphMetrics * metrics);
    // Null for a glyph index the font does not have.
    std::shared_ptr<GlyphImage const> glyphImage(unsigned glyph);
    int advanceOf(uint32_t codePoint);

private:
    FontFace() = default;
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string file_;
    int faceIndex_ = 0;
    unsigned glyphCount_ = 0;
    FaceMetrics metrics_;
    std::mutex mutex_;
    std::unordered_map<uint32_t, unsigned> glyphs_;
    std::unordered_map<unsigned, GlyphMetrics> metricsCache_;
    std::unordered_map<unsigned, std::shared_ptr<GlyphImage const>> images_;
};

}  // namespace text
}  // namespace platform
