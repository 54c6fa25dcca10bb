#pragma once
// Primitive writes of the binary data files, the counterpart of
// binary_reader. A write the stream does not take whole raises EIoError.
#include "brelix/streams.h"

#include <string>
#include <vector>

namespace brelix {

class binary_writer {
public:
    explicit binary_writer(output_stream * stream) : mStream(stream) {}
    virtual ~binary_writer() = default;

    void write_int(int value);
    void write_byte(unsigned char value);
    void write_float(float value);
    void write_string(std::string const & text);

    // Element after element, without a count.
    void write_array(std::vector<int> const & values);
    void write_array(std::vector<float> const & values);
    void write_array(std::vector<std::string> const & values);

protected:
    output_stream * stream() const { return mStream; }
    void write_exact(void const * buffer, unsigned size);

private:
    output_stream * mStream;
};

}  // namespace brelix
