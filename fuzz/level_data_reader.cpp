// Reads arbitrary bytes as a level-data payload. The first byte chooses a
// plain or a compressed payload; the rest is the payload. Errors are fine;
// crashes, hangs, out-of-bounds reads and unchecked allocations are not.
#include "brelix/errors.h"
#include "brelix/zlib_streams.h"
#include "engine/resource/LevelData.h"
#include "engine/resource/LevelDataReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    // The clip reader reports its progress on standard output.
    static bool const quiet = (std::cout.setstate(std::ios::badbit), true);
    (void)quiet;
    if (size == 0) return 0;
    data::CLevelData * level = new data::CLevelData;
    try {
        std::unique_ptr<brelix::input_stream> stream(new memory_stream(data + 1, size - 1));
        if (data[0] & 1) stream.reset(new brelix::zlib_input_stream(std::move(stream)));
        CLevelDataReader reader(std::move(stream));
        reader.read(*level);
    } catch (std::runtime_error const &) {
    }
    // Whatever was read must be walkable.
    level->recordCount();
    for (auto const & record : level->list1)
        for (auto const & tag : record.tags) (void)tag.size();
    level->getAnimations().count_bundles();
    level->release();
    return 0;
}
