/*
 * Checks the header and table size once at construction; frameImage then checks each frame's image
 * range against the held size before handing out a pointer into the borrowed bytes.
 */
#include "engine/scene/reanimator/PackedMovieTable.h"

#include <stdexcept>
#include <string>

namespace reanimator {

namespace {

std::uint64_t const kHeaderBytes = 8;
std::uint64_t const kEntryBytes = 8;

}  // namespace

PackedMovieTable::PackedMovieTable(char const * bytes, std::uint64_t size)
    : mBytes(bytes), mSize(bytes ? size : 0), mFrameCount(0) {
    if (mSize < kHeaderBytes)
        throw std::runtime_error("packed movie: " + std::to_string(mSize) + " bytes are too few for its header");
    std::uint64_t const count = readU32(4);
    // 64-bit arithmetic: 8 + 8N cannot wrap for any 32-bit N.
    if (kHeaderBytes + kEntryBytes * count > mSize)
        throw std::runtime_error("packed movie: a table of " + std::to_string(count) + " frames does not fit in " +
                                 std::to_string(mSize) + " bytes");
    mFrameCount = static_cast<unsigned>(count);
}

std::uint32_t PackedMovieTable::readU32(std::uint64_t at) const {
    // Assembles the value little-endian from four bytes, whatever the host's byte order.
    unsigned char const * p = reinterpret_cast<unsigned char const *>(mBytes + at);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool PackedMovieTable::frameImage(unsigned index, char const *& image, unsigned & size) const {
    if (index >= mFrameCount)
        return false;
    std::uint64_t const entry = kHeaderBytes + kEntryBytes * index;
    // Example: with N = 2, images start at 8 + 16 = 24. Frame 1's entry is at 16; an offset of 10
    // and a size of 5 give start 34, which needs mSize of at least 39.
    std::uint64_t const dataStart = kHeaderBytes + kEntryBytes * mFrameCount;
    std::uint64_t const start = dataStart + readU32(entry);
    std::uint64_t const length = readU32(entry + 4);
    // start is checked first so that mSize - start cannot wrap. Comparing length against the
    // remainder avoids adding start + length.
    if (start > mSize || length > mSize - start)
        return false;
    image = mBytes + start;
    size = static_cast<unsigned>(length);
    return true;
}

}  // namespace reanimator
