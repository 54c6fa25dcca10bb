/*
 * Decodes the little-endian values binary_writer encodes, pulling bytes through read_exact, which
 * loops until a request is filled. Counts and lengths taken from the file are checked with
 * expect_bytes against what the stream reports it still holds before any storage is reserved, and
 * reservations are capped at maxReserve, so a corrupt count fails with EIoEof instead of a huge
 * allocation. Array reads decode in blocks of chunkElements values.
 */
#include "brelix/binary_reader.h"

#include "brelix/errors.h"

#include <algorithm>
#include <cstring>

namespace brelix {
namespace {

// Elements read per request in array reads, and the most room reserved
// ahead of the data actually read.
constexpr unsigned chunkElements = 1024;
constexpr unsigned maxReserve = 65536;

std::uint32_t decode32(unsigned char const * bytes) {
    // Byte 0 is least significant: bytes 01 02 00 00 give 0x0201, which is 513.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

float toFloat(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void binary_reader::read_exact(void * buffer, unsigned size) {
    unsigned char * out = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        unsigned got = 0;
        mStream->read(out, size, &got);
        // A read that delivers nothing ends the loop with EIoEof, so a partial value is never
        // returned.
        if (got == 0) throw EIoEof();
        // Taking more than requested would run past the buffer and make size wrap below zero.
        if (got > size) throw EIoError("Failed to read `" + std::to_string(size) + "' bytes from file", 0);
        out += got;
        size -= got;
    }
}

void binary_reader::expect_bytes(std::uint64_t bytes) const {
    if (bytes > mStream->max_bytes_left()) throw EIoEof();
}

int binary_reader::read_int() {
    unsigned char bytes[4];
    read_exact(bytes, 4);
    return static_cast<int>(decode32(bytes));
}

unsigned char binary_reader::read_byte() {
    unsigned char value = 0;
    read_exact(&value, 1);
    return value;
}

float binary_reader::read_float() {
    unsigned char bytes[4];
    read_exact(bytes, 4);
    return toFloat(decode32(bytes));
}

std::string binary_reader::read_string() {
    // The field is taken as unsigned, so a stored -1 becomes 4294967295 and is rejected by
    // expect_bytes unless the stream holds that much.
    std::uint32_t const length = static_cast<std::uint32_t>(read_int());
    expect_bytes(length);
    std::string text;
    text.reserve(std::min<std::uint32_t>(length, maxReserve));
    char chunk[4096];
    std::uint32_t left = length;
    while (left > 0) {
        unsigned const take = std::min<std::uint32_t>(left, sizeof chunk);
        read_exact(chunk, take);
        text.append(chunk, take);
        left -= take;
    }
    return text;
}

void binary_reader::read_array(std::vector<int> & out, unsigned count) {
    expect_bytes(std::uint64_t(count) * 4);
    out.reserve(out.size() + std::min(count, maxReserve));
    unsigned char bytes[chunkElements * 4];
    while (count > 0) {
        unsigned const take = std::min(count, chunkElements);
        read_exact(bytes, take * 4);
        for (unsigned i = 0; i < take; ++i) out.push_back(static_cast<int>(decode32(bytes + 4 * i)));
        count -= take;
    }
}

void binary_reader::read_array(std::vector<float> & out, unsigned count) {
    expect_bytes(std::uint64_t(count) * 4);
    out.reserve(out.size() + std::min(count, maxReserve));
    unsigned char bytes[chunkElements * 4];
    while (count > 0) {
        unsigned const take = std::min(count, chunkElements);
        read_exact(bytes, take * 4);
        for (unsigned i = 0; i < take; ++i) out.push_back(toFloat(decode32(bytes + 4 * i)));
        count -= take;
    }
}

void binary_reader::read_array(std::vector<std::string> & out, unsigned count) {
    // Each string takes at least its 4-byte length field, so count times 4 is a lower bound on the
    // bytes still needed.
    expect_bytes(std::uint64_t(count) * 4);
    out.reserve(out.size() + std::min(count, maxReserve));
    for (unsigned i = 0; i < count; ++i) out.push_back(read_string());
}

unsigned binary_reader::read_count(unsigned item_bytes) { return checked_count(read_int(), item_bytes); }

unsigned binary_reader::checked_count(int count, unsigned item_bytes) const {
    if (count < 0) throw_brelix_error("Invalid negative count " + std::to_string(count) + " in file");
    // Example: a count of 10 with item_bytes 8 needs 80 bytes left; the 64-bit product cannot
    // overflow.
    expect_bytes(std::uint64_t(count) * item_bytes);
    return static_cast<unsigned>(count);
}

}  // namespace brelix
