// DrawText's layout: paragraphs at line breaks, lines at blanks when word
// breaking, tab stops every eight average character widths.
#include "text/layout.h"

#include <algorithm>
#include <climits>

namespace platform {
namespace text {

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool isLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }

// Saturates to the 32-bit range. For example, 3000000000 becomes INT32_MAX.
LONG clampLong(int64_t v) { return static_cast<LONG>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); }

class Measure {
public:
    // A tab stop comes every eight average widths, with a floor of 1 so that dividing by tab_ is
    // never a division by zero, even for a face with zero width.
    Measure(FontFace & face, bool expandTabs)
        : face_(face), expandTabs_(expandTabs), tab_(std::max(1, 8 * face.metrics().aveCharWidth)) {}

    // Width of a character at pen position x from the line's start. Control
    // characters take no room.
    int64_t width(wchar_t c, int64_t x) {
        // A tab moves to the next multiple of tab_, strictly past x. With tab_ 64: x 70 gives 58
        // (up to 128), and x 64 gives 64.
        if (c == L'\t' && expandTabs_) return (x / tab_ + 1) * tab_ - x;
        // Line breaks and other control characters have zero width, and so does a tab when tabs
        // are not expanded.
        if (static_cast<uint32_t>(c) < 0x20) return 0;
        return face_.advanceOf(static_cast<uint32_t>(c));
    }

    int64_t width(std::wstring const & text, size_t begin, size_t end) {
        int64_t x = 0;
        for (size_t i = begin; i < end; ++i) x += width(text[i], x);
        return x;
    }

private:
    FontFace & face_;
    bool expandTabs_;
    int64_t tab_;
};

struct Span {
    size_t begin, end;
    int64_t width;
};

}  // namespace

TextLayout layoutText(FontFace & face, std::wstring const & text, RECT const * rect, DWORD format) {
    RECT area = rect ? *rect : RECT{0, 0, 0, 0};
    bool singleLine = (format & DT_SINGLELINE) != 0;
    // Word breaking needs the rectangle's width as its limit, and single-line mode turns it off.
    bool wordBreak = (format & DT_WORDBREAK) && !singleLine && rect;
    int64_t limit = static_cast<int64_t>(area.right) - area.left;
    Measure measure(face, (format & DT_EXPANDTABS) != 0);

    // Lines as spans of the text. An empty text is one empty line; a final
    // line break adds none.
    std::vector<Span> spans;
    size_t pos = 0;
    // A do-while, so an empty text still yields one empty span.
    do {
        size_t end = pos;
        // In single-line mode the whole rest of the text, line breaks included, is one span.
        if (singleLine)
            end = text.size();
        else
            while (end < text.size() && !isLineBreak(text[end])) ++end;

        size_t start = pos;
        for (;;) {
            if (!wordBreak) {
                spans.push_back({start, end, measure.width(text, start, end)});
                break;
            }
            int64_t x = 0;
            size_t lastBreak = std::wstring::npos;
            size_t i = start;
            for (; i < end; ++i) {
                int64_t w = measure.width(text[i], x);
                // Only a non-blank character that passes the limit ends a line, and only once a
                // break point exists. Trailing blanks may therefore overhang, and a first word
                // wider than the limit stays whole.
                if (!isBlank(text[i]) && x + w > limit && lastBreak != std::wstring::npos) break;
                // The break point is the first blank after a non-blank character, so a line ends
                // before its blanks. Example with "ab cd", every width 1, and limit 3: the blank
                // at 2 is recorded; 'c' would reach 4 > 3, so the line is "ab" and the next one
                // starts at "cd".
                if (isBlank(text[i]) && i > start && !isBlank(text[i - 1])) lastBreak = i;
                x += w;
            }
            if (i == end) {
                spans.push_back({start, end, x});
                break;
            }
            // Remeasured from the line's start because tab widths depend on the pen position.
            spans.push_back({start, lastBreak, measure.width(text, start, lastBreak)});
            start = lastBreak;
            while (start < end && isBlank(text[start])) ++start;
            // If only blanks remain after a break, no empty line is added for them.
            if (start == end) break;
        }

        // CR LF counts as one break, and a lone CR or LF as one. A final break leaves pos at the
        // text's size, so the loop ends without adding a line.
        if (end < text.size()) end += (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1;
        pos = end;
    } while (pos < text.size());

    TextLayout layout;
    int64_t lineHeight = face.metrics().height;
    int64_t total = lineHeight * static_cast<int64_t>(spans.size());
    int64_t top = area.top;
    // Centring can place top above area.top when the text is taller than the rectangle.
    if (format & DT_VCENTER)
        top = area.top + (static_cast<int64_t>(area.bottom) - area.top - total) / 2;
    else if (format & DT_BOTTOM)
        top = area.bottom - total;

    // Starts at the extremes; spans is never empty, so both are always replaced.
    int64_t left = INT64_MAX, right = INT64_MIN;
    int64_t y = top;
    for (Span const & span : spans) {
        int64_t x = area.left;
        if (format & DT_CENTER)
            x = area.left + (limit - span.width) / 2;
        else if (format & DT_RIGHT)
            x = area.right - span.width;
        left = std::min(left, x);
        right = std::max(right, x + span.width);
        layout.lines.push_back(
            {text.substr(span.begin, span.end - span.begin), clampLong(x), clampLong(y), clampLong(span.width)});
        y += lineHeight;
    }
    layout.bounds = {clampLong(left), clampLong(top), clampLong(right), clampLong(top + total)};
    // Capped at INT_MAX, unlike the 64-bit total used for the bounds.
    layout.height = static_cast<int>(std::min<int64_t>(total, INT_MAX));
    return layout;
}

// Gives the pen position before each character, with the same tab rules as layoutText, so the
// positions agree with its line widths. The advance of the last character is not included.
std::vector<int64_t> penPositions(FontFace & face, std::wstring const & line, DWORD format) {
    Measure measure(face, (format & DT_EXPANDTABS) != 0);
    std::vector<int64_t> pens;
    pens.reserve(line.size());
    int64_t x = 0;
    for (wchar_t c : line) {
        pens.push_back(x);
        x += measure.width(c, x);
    }
    return pens;
}

}  // namespace text
}  // namespace platform
