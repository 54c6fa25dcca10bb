#pragma once
// Tagged texts cut into paragraphs ("[F: n]" picks TrueType font id n,
// "[C: argb]" a colour, a line feed ends a paragraph), and lines wrapped by
// the engine from Uniscribe glyph widths. All rectangles are physical.
// Paragraphs in a font id that the data context lacks use font 0.
#include "engine/gui/Types.h"

#include <string>
#include <vector>

namespace gui {

class DataContext;
class TTFont;

template <class TextPointer>
struct ParagraphInfo {
    TextPointer text;  // into the owning list's text
    int length;
    Color color;
    int format;  // DrawText flags (for ParagraphRenderer)
    int fontId;
};

typedef ParagraphInfo<wchar_t const *> Paragraph;

// The font of a paragraph: its id's font, else font 0, else null.
TTFont * paragraphFont(DataContext & dc, int fontId);

class ParagraphList {
public:
    ParagraphList() = default;
    ParagraphList(ParagraphList const &) = delete;
    ParagraphList & operator=(ParagraphList const &) = delete;
    ~ParagraphList() = default;

    void setText(wchar_t const * text, unsigned length);
    std::wstring const & getText() const { return text; }
    std::vector<Paragraph> const & getParagraphs() const { return paragraphs; }

    // Queues the paragraphs one below the other (the fonts wrap by
    // themselves with DT_WORDBREAK); the height used.
    int draw(DataContext & dc, Rect const & physicalRect, int format);
    // (0, 0, widest paragraph, total height).
    Rect calcRect(DataContext & dc, Rect const & physicalRect, int format);

protected:
    std::wstring text;
    std::vector<Paragraph> paragraphs;
};

// Paragraphs wrapped into lines by the engine when the format asks for
// DT_WORDBREAK. The lines are kept until the text changes.
class CustomParagraphList : public ParagraphList {
public:
    explicit CustomParagraphList(DataContext & dc);

    void setText(wchar_t const * text, unsigned length);
    // Cuts the paragraphs into lines no wider than the rectangle.
    void formatParagraphs(Rect const & physicalRect, int format);
    // Formats first when there are no lines yet.
    int draw(DataContext & dc, Rect const & physicalRect, int format);
    // Always formats first.
    Rect calcRect(DataContext & dc, Rect const & physicalRect, int format);
    std::vector<Paragraph> const & getLines() const { return formatted; }

    // Pixels between consecutive lines.
    void setLineSpacing(int spacing) { lineSpacing = spacing; }
    int getLineSpacing() const { return lineSpacing; }

private:
    std::vector<Paragraph> formatted;
    DataContext * dataContext;
    int lineSpacing;
};

// Renders paragraphs one below the other into a rectangle that shrinks.
class ParagraphRenderer {
public:
    ParagraphRenderer(Rect const & physicalRect, DataContext & dc);

    // Room for one line of the paragraph's font.
    bool hasSpace(Paragraph const & p) const;
    void render(Paragraph const & p);
    Rect const & remaining() const { return rect; }

private:
    DataContext * dataContext;
    Rect rect;
};

}  // namespace gui
