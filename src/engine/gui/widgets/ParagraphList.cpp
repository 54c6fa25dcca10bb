/*
 * Splits tagged wide text into paragraphs, lays them out top to bottom with TrueType fonts, and
 * can cut them into lines by measured glyph widths. ParagraphList keeps the text and paragraphs
 * that point into it; CustomParagraphList adds cached wrapped lines and line spacing.
 * ParagraphRenderer draws one paragraph at a time into a shrinking rectangle. Parsing happens only
 * in setText, and every Paragraph pointer is stale after the next setText.
 */
#include "engine/gui/widgets/ParagraphList.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/TTFont.h"

#include <algorithm>
#include <sstream>

namespace gui {

namespace {

// Only space and tab count; line feeds end paragraphs instead.
bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Applies the tag starting at text[pos] ('['); the characters consumed.
size_t parseTag(std::wstring const & text, size_t pos, Color & colour, int & fontId) {
    size_t const close = text.find(L']', pos);
    // Without a closing bracket the rest is consumed: nothing more is shown.
    if (close == std::wstring::npos) return text.size() - pos;
    // The tag body is read by stream extraction, which skips whitespace, so "[F: 2]" and "[F:2]"
    // both select font 2. "[F:2]" at pos 0 has close 4 and consumes 5 characters. An unknown
    // letter or a missing colon consumes the tag and changes nothing.
    std::wistringstream in(text.substr(pos + 1, close - pos - 1));
    wchar_t letter = 0, colon = 0;
    in >> letter >> colon;
    if (in && colon == L':') {
        if (letter == L'C') {
            unsigned long value = 0;
            // An unreadable colour falls back to all bits set; an unreadable font id leaves the
            // current one in place.
            if (!(in >> std::hex >> value)) value = 0xFFFFFFFFul;
            colour = Color(static_cast<std::uint32_t>(value));
        } else if (letter == L'F') {
            int id = 0;
            if (in >> id) fontId = id;
        }
    }
    return close - pos + 1;
}

void parseParagraphs(std::wstring const & text, std::vector<Paragraph> & paragraphs) {
    paragraphs.clear();
    // Colour and font carry over from paragraph to paragraph until another tag changes them;
    // format is always 0 here.
    Color colour(1, 1, 1, 1);
    int const format = 0;
    int fontId = 0;
    size_t const n = text.size();
    size_t pos = 0;
    while (pos < n) {
        // Leading blanks stay in the paragraph because start is not moved past them; trailing
        // blanks are left out because end moves only on other characters. Example: L"Hi
        // [C:ff0000ff]there\n\nok" gives "Hi" in white, then "there", an empty paragraph and "ok",
        // all three in the new colour.
        size_t start = pos;
        size_t end = pos;  // past the last character that belongs to the paragraph
        bool endedByText = true;
        while (pos < n) {
            wchar_t const c = text[pos];
            if (isBlank(c)) {
                ++pos;  // part of the paragraph only when something follows
                continue;
            }
            if (c == L'\n') {
                ++pos;
                endedByText = false;
                break;
            }
            if (c == L'[') {
                if (end > start) {
                    endedByText = false;  // the tag opens the next paragraph
                    break;
                }
                size_t const consumed = parseTag(text, pos, colour, fontId);
                if (consumed == 0) break;
                pos += consumed;
                start = end = pos;  // blanks before the tag are dropped
                continue;
            }
            ++pos;
            end = pos;
        }
        // An empty paragraph closed only by the end of the text shows nothing.
        if (endedByText && end == start) break;
        // A line feed yields a paragraph even when it is empty, so blank lines survive; the
        // pointer refers into `text`.
        paragraphs.push_back(Paragraph{text.data() + start, static_cast<int>(end - start), colour, format, fontId});
    }
}

// Measures and, when drawing, queues lines one below the other; the total
// height and the widest line.
int layoutLines(DataContext & dc, std::vector<Paragraph> const & lines, Rect const & r, int format, int spacing,
                bool drawing, int * widest) {
    // Lines whose font cannot be found are skipped and add no spacing; spacing goes only between
    // lines actually laid out.
    int sum = 0;
    bool first = true;
    for (Paragraph const & line : lines) {
        TTFont * font = paragraphFont(dc, line.fontId);
        if (!font) continue;
        if (!first) sum += spacing;
        first = false;
        // Each line gets the space left below the earlier ones; calcRect fits measured to the text
        // and returns its height.
        Rect measured(r.x, r.y + sum, r.w, r.h - sum);
        int const h = font->calcRect(line.text, line.length, measured, format);
        if (widest) *widest = std::max(*widest, measured.w);
        if (drawing)
            dc.getRenderContext().drawFontTTString(measured, line.text, static_cast<unsigned>(line.length),
                                                   line.color, *font, format);
        sum += h;
    }
    return sum;
}

}  // namespace

// Falls back to font 0 for unknown ids; the result is null only when font 0 is missing too.
TTFont * paragraphFont(DataContext & dc, int fontId) {
    TTFont * font = dc.getTTFont(fontId);
    return font ? font : dc.getTTFont(0);
}

// ---------------------------------------------------------------- ParagraphList

void ParagraphList::setText(wchar_t const * t, unsigned length) {
    // A null pointer gives empty text whatever the length; reparsing replaces all old paragraphs.
    text.assign(t ? t : L"", t ? length : 0);
    parseParagraphs(text, paragraphs);
}

int ParagraphList::draw(DataContext & dc, Rect const & r, int format) {
    // No extra spacing here; the fonts wrap by themselves when format contains DT_WORDBREAK.
    return layoutLines(dc, paragraphs, r, format, 0, true, nullptr);
}

Rect ParagraphList::calcRect(DataContext & dc, Rect const & r, int format) {
    int widest = 0;
    int const height = layoutLines(dc, paragraphs, r, format, 0, false, &widest);
    return Rect(0, 0, widest, height);
}

// ---------------------------------------------------------------- CustomParagraphList

CustomParagraphList::CustomParagraphList(DataContext & dc) : dataContext(&dc), lineSpacing(0) {}

void CustomParagraphList::setText(wchar_t const * t, unsigned length) {
    ParagraphList::setText(t, length);
    // Dropping the lines makes the next draw wrap the new paragraphs.
    formatted.clear();
}

void CustomParagraphList::formatParagraphs(Rect const & r, int format) {
    formatted.clear();
    // Without word breaking, each paragraph becomes one line, copied as it is.
    if (!(format & DT_WORDBREAK)) {
        formatted = paragraphs;
        return;
    }
    std::vector<WORD> glyphs;
    std::vector<ABC> widths;
    for (Paragraph const & p : paragraphs) {
        TTFont * font = paragraphFont(*dataContext, p.fontId);
        if (!font) {
            formatted.push_back(p);
            continue;
        }
        int const n = p.length;
        // Empty paragraphs, such as blank text lines, yield no line in wrapped mode.
        if (n == 0) continue;
        glyphs.assign(static_cast<size_t>(n), 0);
        font->charToGlyphs(p.text, glyphs.data(), n);
        widths.resize(static_cast<size_t>(n));
        // The glyph and ABC buffers are reused across paragraphs.
        for (int i = 0; i < n; ++i) widths[static_cast<size_t>(i)] = font->glyphABC(glyphs[static_cast<size_t>(i)]);

        int start = 0;
        while (start < n) {
            // The width of the line so far, with each glyph's overhangs.
            int width = widths[static_cast<size_t>(start)].abcA;
            // With no blank seen yet, the break falls after the first character, so each line
            // holds at least one character and start always advances.
            int candidate = start + 1;
            int lineEnd = n;
            for (int i = start; i < n; ++i) {
                ABC const & abc = widths[static_cast<size_t>(i)];
                if (i > start) width += widths[static_cast<size_t>(i - 1)].abcC + abc.abcA;
                width += static_cast<int>(abc.abcB);
                // A break candidate is the first blank of a run of blanks, so a line ends right
                // after a word.
                if (isBlank(p.text[i]) && i > start && !isBlank(p.text[i - 1])) candidate = i;
                // Example with r.w 30 and glyphs 10 wide without overhang: "ab cd" reaches 30 at
                // the blank, so the line is "ab". The blank is then skipped, and "cd" (width 20)
                // ends the paragraph.
                if (width >= r.w) {
                    lineEnd = candidate;
                    break;
                }
            }
            formatted.push_back(Paragraph{p.text + start, lineEnd - start, p.color, p.format, p.fontId});
            start = lineEnd;
            while (start < n && isBlank(p.text[start])) ++start;
        }
    }
}

int CustomParagraphList::draw(DataContext & dc, Rect const & r, int format) {
    if (formatted.empty()) formatParagraphs(r, format);
    // Lines are formatted only when none are cached, so a new rectangle needs calcRect or setText
    // first. DT_WORDBREAK is removed so the fonts do not wrap the cut lines again.
    return layoutLines(dc, formatted, r, format & ~DT_WORDBREAK, lineSpacing, true, nullptr);
}

Rect CustomParagraphList::calcRect(DataContext & dc, Rect const & r, int format) {
    // Wraps again for this rectangle and replaces the lines that draw will use.
    formatParagraphs(r, format);
    int widest = 0;
    int const height = layoutLines(dc, formatted, r, format & ~DT_WORDBREAK, lineSpacing, false, &widest);
    return Rect(0, 0, widest, height);
}

// ---------------------------------------------------------------- ParagraphRenderer

ParagraphRenderer::ParagraphRenderer(Rect const & physicalRect, DataContext & dc)
    : dataContext(&dc), rect(physicalRect) {}

bool ParagraphRenderer::hasSpace(Paragraph const & p) const {
    TTFont * font = paragraphFont(*dataContext, p.fontId);
    // False without any font, and when the remaining height is below one line of that font.
    return font && rect.h >= font->lineHeight();
}

void ParagraphRenderer::render(Paragraph const & p) {
    if (!hasSpace(p)) return;
    TTFont * font = paragraphFont(*dataContext, p.fontId);
    // Uses the paragraph's own format; afterwards the top moves down by the height drawn,
    // shrinking what is left.
    Rect measured = rect;
    int const h = font->calcRect(p.text, p.length, measured, p.format);
    dataContext->getRenderContext().drawFontTTString(measured, p.text, static_cast<unsigned>(p.length), p.color,
                                                     *font, p.format);
    rect.y += h;
    rect.h -= h;
}

}  // namespace gui
