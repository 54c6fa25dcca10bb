#pragma once
// Face names to font files (a pinned file or fontconfig), the family's test
// settings, and text conversions of the ...A calls.
#include "text/font_face.h"

#include <string>
#include <vector>

namespace platform {
namespace text {

struct FontFile {
    std::string path;
    int index = 0;
};

// The file for a face name, weight and slant; false when nothing matches.
bool resolveFace(std::wstring const & faceName, LONG weight, bool italic, FontFile * file);
// The sized face of a logical font, or null when no font file can be read.
std::shared_ptr<FontFace> openFont(LOGFONTW const & font);

int currentDpi();
// Another part of the process uses fontconfig too: it is left alone at exit.
void shareFontconfig();

// UTF-8 in, whole code points out; a byte outside a valid sequence stands
// for itself. count < 0: up to the terminating zero. starts, when given,
// receives the byte offset of each character.
std::wstring widen(char const * text, int count, std::vector<size_t> * starts = nullptr);
std::string narrow(std::wstring const & text);
// Wide text of a counted or terminated string; empty for null text.
std::wstring wideText(wchar_t const * text, int count);

}  // namespace text
}  // namespace platform
