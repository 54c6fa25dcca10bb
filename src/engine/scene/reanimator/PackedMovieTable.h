#pragma once
// The frame table of a packed movie held in memory (little-endian):
//
//   offset 0      4 bytes   not read
//   offset 4      4 bytes   N, the number of frames
//   offset 8      8 * N     per frame: offset and size of its image (32 bits each)
//   offset 8 + 8N           the images; frame i's is `size` bytes at 8 + 8N + offset
//
// Every range is checked against the bytes held before it is read.
#include <cstdint>

namespace reanimator {

class PackedMovieTable {
public:
    // The bytes are borrowed. A file too short for its header or for a
    // table of N entries is a std::runtime_error.
    PackedMovieTable(char const * bytes, std::uint64_t size);

    unsigned getFrameCount() const { return mFrameCount; }
    // The image bytes of a frame; false when the index is out of range or
    // the image does not lie inside the file.
    bool frameImage(unsigned index, char const *& image, unsigned & size) const;

private:
    std::uint32_t readU32(std::uint64_t at) const;

    char const * mBytes;
    std::uint64_t mSize;
    unsigned mFrameCount;
};

}  // namespace reanimator
