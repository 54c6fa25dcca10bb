// Reads arbitrary bytes as a PNG file only: inputs that another reader
// would take are passed over, so the time goes to the PNG decoder. Errors
// are fine; crashes, hangs and reads out of bounds are not.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    try {
        if (image_fuzz::img::detectFormat(data, size) != image_fuzz::img::FileFormat::PNG) return 0;
    } catch (image_fuzz::img::ImageError const &) {
        return 0;
    }
    image_fuzz::readAnything(data, size);
    return 0;
}
