/*
 * Encodes ints, floats and string lengths as little-endian 4-byte values, the layout binary_reader
 * decodes, and passes every buffer through write_exact, which turns a write the stream does not
 * fully take into EIoError. Strings go out as a length followed by their bytes; int and float
 * arrays are packed into a stack block of chunkElements values per write.
 */
#include "brelix/binary_writer.h"

#include "brelix/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace brelix {
namespace {

constexpr size_t chunkElements = 1024;

void encode32(std::uint32_t value, unsigned char * bytes) {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    // Copies the float's bit pattern unchanged, so NaNs and negative zero survive the round trip
    // through the reader.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

void binary_writer::write_exact(void const * buffer, unsigned size) {
    unsigned done = 0;
    mStream->write(buffer, size, &done);
    if (done != size) throw EIoError("Failed to write `" + std::to_string(size) + "' bytes to file", 0);
}

void binary_writer::write_int(int value) {
    unsigned char bytes[4];
    encode32(static_cast<std::uint32_t>(value), bytes);
    write_exact(bytes, 4);
}

void binary_writer::write_byte(unsigned char value) { write_exact(&value, 1); }

void binary_writer::write_float(float value) {
    unsigned char bytes[4];
    encode32(bitsOf(value), bytes);
    write_exact(bytes, 4);
}

void binary_writer::write_string(std::string const & text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw_brelix_error("binary_writer: string too long for its length field");
    // Lengths above INT_MAX pass through the unsigned value, giving the same four bytes the reader
    // reads back as unsigned.
    write_int(static_cast<int>(static_cast<std::uint32_t>(text.size())));
    // An empty string writes only its length field.
    if (!text.empty()) write_exact(text.data(), static_cast<unsigned>(text.size()));
}

// Arrays go out in blocks; the bytes are the same as element by element.
void binary_writer::write_array(std::vector<int> const & values) {
    unsigned char bytes[chunkElements * 4];
    for (size_t start = 0; start < values.size(); start += chunkElements) {
        // Example: 2500 ints go out as blocks of 1024, 1024 and 452 values.
        size_t const take = std::min(chunkElements, values.size() - start);
        for (size_t i = 0; i < take; ++i) encode32(static_cast<std::uint32_t>(values[start + i]), bytes + 4 * i);
        write_exact(bytes, static_cast<unsigned>(take * 4));
    }
}

void binary_writer::write_array(std::vector<float> const & values) {
    unsigned char bytes[chunkElements * 4];
    for (size_t start = 0; start < values.size(); start += chunkElements) {
        size_t const take = std::min(chunkElements, values.size() - start);
        for (size_t i = 0; i < take; ++i) encode32(bitsOf(values[start + i]), bytes + 4 * i);
        write_exact(bytes, static_cast<unsigned>(take * 4));
    }
}

void binary_writer::write_array(std::vector<std::string> const & values) {
    for (std::string const & text : values) write_string(text);
}

}  // namespace brelix
