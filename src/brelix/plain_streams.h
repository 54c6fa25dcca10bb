/*
 * Wrappers that own an inner stream and pass reads, size bounds, writes and finishing to it
 * unchanged, used for files whose payload is stored as is.
 */
#pragma once
// Pass-through streams of the uncompressed file format.
#include "brelix/streams.h"

#include <memory>

namespace brelix {

class plain_input_stream : public input_stream {
public:
    explicit plain_input_stream(std::unique_ptr<input_stream> source);
    void read(void * buffer, unsigned size, unsigned * done) override;
    std::uint64_t max_bytes_left() const override;

private:
    // Owned; never null after construction.
    std::unique_ptr<input_stream> mSource;
};

class plain_output_stream : public output_stream {
public:
    explicit plain_output_stream(std::unique_ptr<output_stream> target);
    void write(void const * buffer, unsigned size, unsigned * done) override;
    void finish() override;

private:
    std::unique_ptr<output_stream> mTarget;
};

}  // namespace brelix
