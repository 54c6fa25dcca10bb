#pragma once
// Byte-for-unit conversions between 8-bit and wide text.
#include <string>

// Each byte becomes one character with zero extension (0x80-0xFF give
// U+0080-U+00FF).
std::wstring to_unicode(std::string const & text);
// Each character becomes its low byte.
std::string to_ascii(std::wstring const & text);
