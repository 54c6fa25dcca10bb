#pragma once
#include <cstdint>

namespace vfs {

// The cipher's initial P-array (18 words) followed by its four S-boxes
// (4 x 256 words): the fraction digits of pi.
extern std::uint32_t const kBlowfishInit[1042];

} // namespace vfs
