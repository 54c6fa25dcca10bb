#pragma once
// Lines of text in a rectangle as DrawText lays them out: line breaks, word
// breaks at blanks, tab stops, alignment.
#include "text/font_face.h"
#include "platform/testing/text.h"

#include <string>
#include <vector>

namespace platform {
namespace text {

struct TextLayout {
    std::vector<testing::text::DrawTextLine> lines;
    RECT bounds{};   // the laid-out lines
    int height = 0;  // lines times the cell height
};

// rect null: no width limit, laid out from (0, 0).
TextLayout layoutText(FontFace & face, std::wstring const & text, RECT const * rect, DWORD format);

// The pen position of each character of a laid-out line, from the line's x,
// as the layout measured it.
std::vector<int64_t> penPositions(FontFace & face, std::wstring const & line, DWORD format);

}  // namespace text
}  // namespace platform
