#pragma once
// Primitive reads of the binary data files: little-endian 4-byte ints and
// floats, single bytes, and strings stored as a 4-byte length and the bytes.
// Every read either delivers the whole value or raises EIoEof.
#include "brelix/streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brelix {

class binary_reader {
public:
    explicit binary_reader(input_stream * stream) : mStream(stream) {}
    virtual ~binary_reader() = default;

    int read_int();
    unsigned char read_byte();
    float read_float();
    std::string read_string();

    // Append count elements read one after another.
    void read_array(std::vector<int> & out, unsigned count);
    void read_array(std::vector<float> & out, unsigned count);
    void read_array(std::vector<std::string> & out, unsigned count);

    // A count field: negative is brelix_error, and a count whose items
    // (each at least item_bytes long) cannot fit in what the stream still
    // holds is EIoEof, raised before anything is allocated for them.
    unsigned read_count(unsigned item_bytes);
    // The same checks for a count already read.
    unsigned checked_count(int count, unsigned item_bytes) const;
    // EIoEof when the stream cannot hold that many more bytes.
    void expect_bytes(std::uint64_t bytes) const;

protected:
    input_stream * stream() const { return mStream; }
    // Fills the buffer, however many reads it takes.
    void read_exact(void * buffer, unsigned size);

private:
    input_stream * mStream;
};

}  // namespace brelix
