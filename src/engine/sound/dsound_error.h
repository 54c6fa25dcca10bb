#pragma once
#include <string>

namespace directsound {

// Logs text with the result's name and description on channel "error" and
// throws std::runtime_error with the same message.
[[noreturn]] void dsound_error(long hr, std::string const & text);

}  // namespace directsound
