// Reads arbitrary bytes as a PNG file only: inputs that another reader
// would take are passed over. Errors are fine; crashes, hangs and reads out
// of bounds are not.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    image_fuzz::readOnly(image_fuzz::img::FileFormat::PNG, data, size);
    return 0;
}
