// Reads arbitrary bytes as an image file; the seeds are TGA files, so most
// inputs reach the TGA reader. Errors are fine; crashes, hangs, reads out of
// bounds and allocations sized by an unchecked header are not.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    image_fuzz::readAnything(data, size);
    return 0;
}
