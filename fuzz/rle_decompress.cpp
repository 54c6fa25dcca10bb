// Decompresses arbitrary bytes and reads elements out of them; compresses
// them and checks the round trip.
#include "utils/RleCompression.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::vector<unsigned char> const bytes(data, data + size);

    std::vector<unsigned char> plain;
    bool complete = true;
    try {
        plain = rle_compression::decompress(bytes);
    } catch (std::runtime_error const &) {
        complete = false;
    }
    // Only a full decompression is compared, at every (1 + size / 64)th element: a 640-byte result
    // checks indexes 0, 11, 22 and so on through elementAt.
    if (complete) {
        for (std::size_t i = 0; i < plain.size(); i += 1 + plain.size() / 64)
            if (rle_compression::elementAt(bytes, i) != plain[i]) std::abort();
    }
    // The start, middle, end and far past the compressed size; an index out of range may throw but
    // must not crash.
    for (std::size_t index : {std::size_t(0), size / 2, size, size * 255}) {
        try {
            rle_compression::elementAt(bytes, index);
        } catch (std::runtime_error const &) {
        }
    }

    // For any input, compressing and then decompressing must give back the same bytes.
    if (rle_compression::decompress(rle_compression::compress(bytes)) != bytes) std::abort();
    return 0;
}
