#pragma once
// Device-dependent bitmaps made by other families (icon masks and colours).
#include "platform/win32/types.h"

#include <cstdint>

namespace platform {
namespace text {

// A bitmap of 1 or 32 bits per pixel from ARGB rows, top row first; in a
// 1-bit bitmap every pixel with a colour other than black is set. Null for a
// bad size or depth. The caller owns it (DeleteObject).
HBITMAP createBitmap(int width, int height, int bitsPerPixel, uint32_t const * pixels);

}  // namespace text
}  // namespace platform
