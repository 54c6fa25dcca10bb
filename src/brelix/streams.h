#pragma once
// Byte streams of the binary data files. A stream belongs to one owner from
// construction to destruction; wrappers own the stream they wrap.
#include <cstdint>

namespace brelix {

class input_stream {
public:
    // What max_bytes_left answers when a stream cannot tell.
    static constexpr std::uint64_t unknown_size = UINT64_MAX;

    virtual ~input_stream() = default;
    // Stores up to size bytes into buffer and, when done is not null, the
    // number delivered. A stream may deliver fewer bytes than asked; at the
    // end of its data it raises EIoEof.
    virtual void read(void * buffer, unsigned size, unsigned * done) = 0;
    // An upper bound of the bytes still to come. Record readers check the
    // counts they read against it before they allocate anything.
    virtual std::uint64_t max_bytes_left() const { return unknown_size; }
};

class output_stream {
public:
    virtual ~output_stream() = default;
    // done, when not null, receives the number of bytes accepted.
    virtual void write(void const * buffer, unsigned size, unsigned * done) = 0;
    // Completes the data (a compressed stream writes its end) and reports
    // failures; after it nothing more may be written. Destroying a stream
    // that was not finished finishes it quietly, logging what went wrong.
    virtual void finish() {}
};

}  // namespace brelix
