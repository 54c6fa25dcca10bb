#pragma once
// Bitmap fonts: glyph images cut out of textures, drawn through the render
// context's glyph batches. The factories (filled by scripts) cut a regular
// grid of cells or a list of glyph boxes.
#include "engine/gui/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace gui {

class RenderContext;

struct Glyph {
    int width;  // pixels, the advance
    RectF uv;
    int texture;  // a texture number of the render context
};

class Font {
public:
    // How many characters fit and their width.
    struct Fit {
        unsigned count;
        int width;
    };

    // std::invalid_argument without glyphs.
    Font(std::vector<Glyph> glyphs, unsigned firstSymbol, int height);

    // The glyph of a character code: codes below the first symbol take the
    // first glyph, codes beyond the last glyph take the last one.
    Glyph const & glyph(unsigned code) const;

    // Sum of (glyph width + spacing).
    int textWidth(wchar_t const * text, unsigned count, int spacing) const;
    // Width and height of a text with line feeds.
    Point textSize(wchar_t const * text, unsigned count, int charSpacing, int lineSpacing) const;
    // Characters are taken while the glyph's width added to the sum so far
    // stays within maxWidth; each adds its width and the spacing.
    Fit fitCount(wchar_t const * text, unsigned count, int maxWidth, int spacing) const;

    std::vector<Glyph> const & getGlyphs() const { return glyphs; }
    unsigned getFirstSymbol() const { return firstSymbol; }
    // The line height and the height of every glyph quad.
    int getHeight() const { return height; }

private:
    std::vector<Glyph> glyphs;
    unsigned firstSymbol;
    int height;
};

// Lua "FontFactory".
class FontFactory {
public:
    virtual ~FontFactory() = default;
    // A new font for the render context, owned by the caller.
    virtual std::unique_ptr<Font> createFont(RenderContext & rc) = 0;
};

// Lua "FixedWidthFontParams".
struct FixedWidthFontParams {
    std::string name;
    std::string texture;
    Point cellSize;    // each glyph's rectangle; x is every glyph's width
    Point symbolSize;  // the grid's step; y is the font's height
    int firstSymbol;
    int symbols;       // glyphs to cut

    explicit FixedWidthFontParams(std::string const & name_ = std::string())
        : name(name_), firstSymbol(0), symbols(0) {}
};

// A glyph box of a variable-width font, in texture pixels.
struct GlyphBox {
    int x;
    int y;
    int width;
};

// Lua "VariableWidthFontParams".
struct VariableWidthFontParams {
    std::string texture;
    std::string name;
    int height;
    int firstSymbol;
    std::vector<GlyphBox> widths;
    Point offset;
    Point shrink;

    explicit VariableWidthFontParams(std::string const & name_ = std::string())
        : name(name_), height(0), firstSymbol(0) {}
};

// Cuts glyphs row by row from the texture's grid.
class FixedWidthFontFactory : public FontFactory, public FixedWidthFontParams {
public:
    explicit FixedWidthFontFactory(std::string const & name_ = std::string()) : FixedWidthFontParams(name_) {}
    std::unique_ptr<Font> createFont(RenderContext & rc) override;
};

// One glyph per box: (x + offset.x, y + offset.y, width - shrink.x - offset.x,
// height - offset.y - shrink.y).
class VariableWidthFontFactory : public FontFactory, public VariableWidthFontParams {
public:
    explicit VariableWidthFontFactory(std::string const & name_ = std::string()) : VariableWidthFontParams(name_) {}
    std::unique_ptr<Font> createFont(RenderContext & rc) override;
};

// A layout of bitmap text in a box, built on the caller's stack.
class Font1TextBox {
public:
    enum Flags {
        center = 1,           // each line centred horizontally
        wrap = 4,             // lines wrap at the box width, at blanks
        break_in_words = 8    // wrapping may cut inside words
    };

    Font1TextBox(Rect const & rect, Font * font, int charSpacing, int lineSpacing, int flags);

    // Queues the lines that fit the box. The length, or 0 when the box is
    // narrower than the glyph starting a line (the layout stops there).
    int draw(wchar_t const * text, int length, RenderContext & rc, Color const & colour);
    // The height the text takes in the box (0 in the narrow case).
    int calcHeight(wchar_t const * text, int length);

private:
    // Lays the text out: onLine(start, count, y) for each line that fits the
    // box, onFeed() for each line-feed token reached. False in the narrow
    // case (a glyph wider than the box at the start of a line).
    template <class OnLine, class OnFeed>
    bool layout(wchar_t const * text, int length, OnLine onLine, OnFeed onFeed);

    Rect rect;
    Font * font;
    int charSpacing;
    int lineSpacing;
    int flags;
};

}  // namespace gui
