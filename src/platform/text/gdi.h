#pragma once
// The GDI objects behind DC, font and bitmap handles, shared with the
// Uniscribe calls and the D3DX fonts.
#include "text/font_face.h"

#include <memory>

namespace platform {
namespace text {

// The logical font and sized face selected into a DC; null face for an
// unknown DC.
std::shared_ptr<FontFace> selectedFace(HDC dc);
// The logical font behind a font handle; false for an unknown handle.
bool logicalFont(HFONT font, LOGFONTW * description);
std::shared_ptr<FontFace> fontFace(HFONT font);
size_t liveObjectCount();

}  // namespace text
}  // namespace platform
