#pragma once
// Shared input of the brelix stream fuzz targets: the first byte chooses a
// plain or a compressed payload; the rest is the payload.
#include "brelix/errors.h"
#include "brelix/zlib_streams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace brelix_fuzz {

class memory_stream : public brelix::input_stream {
public:
    memory_stream(std::uint8_t const * data, std::size_t size) : mData(data), mSize(size) {}
    void read(void * buffer, unsigned size, unsigned * done) override {
        std::size_t const take = std::min<std::size_t>(size, mSize - mPosition);
        if (take == 0) throw brelix::EIoEof();
        std::memcpy(buffer, mData + mPosition, take);
        mPosition += take;
        if (done) *done = static_cast<unsigned>(take);
    }
    std::uint64_t max_bytes_left() const override { return mSize - mPosition; }

private:
    std::uint8_t const * mData;
    std::size_t mSize;
    std::size_t mPosition = 0;
};

// The payload stream of a non-empty input.
inline std::unique_ptr<brelix::input_stream> payloadStream(std::uint8_t const * data, std::size_t size) {
    std::unique_ptr<brelix::input_stream> stream(new memory_stream(data + 1, size - 1));
    if (data[0] & 1) stream.reset(new brelix::zlib_input_stream(std::move(stream)));
    return stream;
}

}  // namespace brelix_fuzz
