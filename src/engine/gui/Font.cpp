/*
 * Builds bitmap fonts out of textures, and measures and lays out text set in them. A Font maps a
 * character code to a glyph, clamping codes outside its range to the end glyphs, and measures text
 * by summing glyph advances and spacing. Each factory registers its texture with the render
 * context and cuts glyph rectangles from it into a new Font. Font1TextBox runs one layout pass for
 * both drawing and height measurement: it splits the text at line feeds, fits each line with
 * fitCount and wraps it, so the two break lines at the same places.
 */
#include "engine/gui/Font.h"

#include "engine/gui/RenderContext.h"
#include "engine/resource/ResourceId.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

namespace gui {

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

Font::Font(std::vector<Glyph> glyphs_, unsigned firstSymbol_, int height_)
    : glyphs(std::move(glyphs_)), firstSymbol(firstSymbol_), height(height_) {
    // The non-empty rule lets glyph() return front() or back() for any code without a size check;
    // a factory that cuts no glyph ends here with this exception.
    if (glyphs.empty()) throw std::invalid_argument("gui::Font: a bitmap font needs at least one glyph");
}

Glyph const & Font::glyph(unsigned code) const {
    // The whole character code: a code that is not in the font falls back
    // to the first or last glyph instead of aliasing another character.
    if (code < firstSymbol) return glyphs.front();
    // With firstSymbol 32 and 96 glyphs, code 65 gives index 33, code 31 the first glyph and code
    // 200 (index 168) the last glyph.
    unsigned const index = code - firstSymbol;
    if (index >= glyphs.size()) return glyphs.back();
    return glyphs[index];
}

int Font::textWidth(wchar_t const * text, unsigned count, int spacing) const {
    int width = 0;
    for (unsigned i = 0; i < count; ++i) width += glyph(static_cast<unsigned>(text[i])).width + spacing;
    return width;
}

Point Font::textSize(wchar_t const * text, unsigned count, int charSpacing, int lineSpacing) const {
    int width = 0;
    int x = 0;
    // Starts at one line, so an empty text still measures one line high. With height 10 and
    // lineSpacing 2, "ab\nc" gives 24.
    int h = lineSpacing + height;
    for (unsigned i = 0; i < count; ++i) {
        if (text[i] == L'\n') {
            x = 0;
            h += lineSpacing + height;
            continue;
        }
        x += glyph(static_cast<unsigned>(text[i])).width + charSpacing;
        width = std::max(width, x);
    }
    return Point(width, h);
}

Font::Fit Font::fitCount(wchar_t const * text, unsigned count, int maxWidth, int spacing) const {
    Fit fit{0, 0};
    while (fit.count < count) {
        int const w = glyph(static_cast<unsigned>(text[fit.count])).width;
        // Only the glyph's own width is tested, while fit.width keeps the spacing after each
        // glyph. With widths 5, spacing 1 and maxWidth 12: 5 fits (sum 6), 5+6=11 fits (sum 12),
        // 5+12=17 stops, giving count 2 and width 12.
        if (w + fit.width > maxWidth) break;
        fit.width += w + spacing;
        ++fit.count;
    }
    return fit;
}

std::unique_ptr<Font> FixedWidthFontFactory::createFont(RenderContext & rc) {
    int const texture = rc.registerTexture(CResourceId(this->texture));
    Point const size = rc.textureSize(texture);
    std::vector<Glyph> glyphs;
    // A zero step would never leave the texture.
    if (symbolSize.x > 0 && symbolSize.y > 0 && symbols > 0) {
        // Cells are cut left to right, row by row, at steps of symbolSize, until symbols glyphs
        // exist or the texture ends; a 256x256 texture with 16x16 steps and symbols 100 gives six
        // full rows of 16 and four cells of the seventh.
        for (int y = 0; y < size.y && static_cast<int>(glyphs.size()) < symbols; y += symbolSize.y)
            for (int x = 0; x < size.x && static_cast<int>(glyphs.size()) < symbols; x += symbolSize.x)
                glyphs.push_back(
                    Glyph{cellSize.x, rc.imageRectToUv(Rect(x, y, cellSize.x, cellSize.y), texture), texture});
    }
    return std::make_unique<Font>(std::move(glyphs), static_cast<unsigned>(firstSymbol), symbolSize.y);
}

std::unique_ptr<Font> VariableWidthFontFactory::createFont(RenderContext & rc) {
    int const texture = rc.registerTexture(CResourceId(this->texture));
    std::vector<Glyph> glyphs;
    glyphs.reserve(widths.size());
    for (GlyphBox const & box : widths) {
        // Box {10, 0, 12} with offset (1, 2), shrink (1, 1) and height 16 becomes Rect(11, 2, 10,
        // 13), so the glyph advances 10 pixels while the font height stays 16.
        Rect const r(box.x + offset.x, box.y + offset.y, box.width - shrink.x - offset.x,
                     height - offset.y - shrink.y);
        glyphs.push_back(Glyph{r.w, rc.image(r, texture).uv, texture});
    }
    return std::make_unique<Font>(std::move(glyphs), static_cast<unsigned>(firstSymbol), height);
}

Font1TextBox::Font1TextBox(Rect const & rect_, Font * font_, int charSpacing_, int lineSpacing_, int flags_)
    : rect(rect_), font(font_), charSpacing(charSpacing_), lineSpacing(lineSpacing_), flags(flags_) {}

template <class OnLine, class OnFeed>
bool Font1TextBox::layout(wchar_t const * text, int length, OnLine onLine, OnFeed onFeed) {
    int const lineHeight = font->getHeight();
    int y = 0;
    int pos = 0;
    while (pos < length) {
        // The next token: one line feed, or the text up to the next one.
        int tokenStart = pos;
        int tokenEnd = pos;
        bool const feed = text[pos] == L'\n';
        if (feed) {
            tokenEnd = pos + 1;
        } else {
            while (tokenEnd < length && text[tokenEnd] != L'\n') ++tokenEnd;
        }
        pos = tokenEnd;

        // Running out of height ends the layout but still reports success, so draw returns the
        // full length and calcHeight the height reached.
        if (y + lineHeight > rect.h) return true;
        if (feed) {
            onFeed();
            // A line's last piece does not advance y (the break below), so the feed ending it
            // moves down; "a\n\nb" puts a at 0 and b two steps down.
            y += lineHeight + lineSpacing;
            continue;
        }
        int f = tokenStart;
        for (;;) {
            if (y + lineHeight > rect.h) return true;
            unsigned const n =
                font->fitCount(text + f, static_cast<unsigned>(tokenEnd - f), rect.w, charSpacing).count;
            // A first glyph wider than the box would never advance f, so the layout stops with the
            // narrow case.
            if (n == 0) return false;
            int const end = f + static_cast<int>(n);
            int lineEnd = end;
            int next = end;
            if (!(flags & wrap)) {
                next = tokenEnd;  // the rest of the token is dropped
            } else if (end < tokenEnd) {
                if (!(flags & break_in_words)) {
                    int blank = end;
                    while (blank > f && !isBlank(text[blank])) --blank;
                    if (blank > f) {
                        lineEnd = blank;
                        while (lineEnd > f && isBlank(text[lineEnd - 1])) --lineEnd;
                        next = blank + 1;
                    }
                } else if (std::iswspace(text[end])) {
                    while (next < tokenEnd && std::iswspace(text[next])) ++next;
                }
            }
            onLine(f, lineEnd - f, y);
            if (next >= tokenEnd) break;
            y += lineHeight + lineSpacing;
            f = next;
        }
    }
    return true;
}

int Font1TextBox::draw(wchar_t const * text, int length, RenderContext & rc, Color const & colour) {
    if (!font || !text || length <= 0) return 0;
    bool const fits = layout(
        text, length,
        [&](int start, int count, int y) {
            int const width = font->fitCount(text + start, static_cast<unsigned>(count), rect.w, charSpacing).width;
            int x = rect.x;
            if (flags & center) x = rect.x + rect.w / 2 - width / 2;
            rc.drawFont1String(Point(x, rect.y + y), text + start, static_cast<unsigned>(count), colour, *font,
                               RenderContext::SpacingParams(charSpacing));
        },
        [] {});
    return fits ? length : 0;
}

int Font1TextBox::calcHeight(wchar_t const * text, int length) {
    if (!font || !text || length <= 0) return 0;
    int const step = font->getHeight() + lineSpacing;
    int height = 0;
    bool previousFeed = false;
    bool const fits = layout(
        text, length,
        [&](int, int, int) {
            height += step;
            previousFeed = false;
        },
        [&] {
            // A feed right after a line only ends it, since that line already counted its step;
            // each further feed adds an empty line, so "a\n\nb" gives three steps.
            if (previousFeed) height += step;
            previousFeed = true;
        });
    return fits ? height : 0;
}

}  // namespace gui
