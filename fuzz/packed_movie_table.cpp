// Reads arbitrary bytes as a packed movie's frame table and touches every
// frame image it hands out. A table that does not fit is an error; crashes,
// hangs and reads outside the bytes are not.
#include "engine/scene/reanimator/PackedMovieTable.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    char const * bytes = reinterpret_cast<char const *>(data);
    try {
        reanimator::PackedMovieTable const table(bytes, size);
        unsigned checksum = 0;
        for (unsigned frame = 0; frame <= table.getFrameCount(); ++frame) {
            char const * image = nullptr;
            unsigned length = 0;
            if (!table.frameImage(frame, image, length)) continue;
            if (frame == table.getFrameCount()) __builtin_trap();  // past the last frame
            if (length > 0)
                checksum += static_cast<unsigned char>(image[0]) + static_cast<unsigned char>(image[length - 1]);
        }
        volatile unsigned sink = checksum;
        (void)sink;
    } catch (std::runtime_error const &) {
    }
    return 0;
}
