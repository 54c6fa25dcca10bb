#pragma once
// UTF-8 coding shared by the window and text families.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace win32 {

// Reads one sequence at s, of which `available` bytes may be read (at least one).
// Gives its length and code point; a byte that does not start a whole sequence
// stands for itself (length 1). Overlong forms, surrogates and values past the
// last code point pass; callers that refuse them check the result.
size_t decodeUtf8(unsigned char const * s, size_t available, uint32_t * code);

// Appends the code point's bytes; the caller replaces values UTF-8 cannot hold.
void appendUtf8(std::string & out, uint32_t code);

// Text conversions between the ...A and ...W calls (UTF-8 on the narrow side).
std::wstring widen(char const * text);
std::string narrow(std::wstring const & text);

}  // namespace win32
}  // namespace platform
