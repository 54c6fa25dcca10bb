#pragma once
// Streams of the compressed file format: the payload is one zlib stream.
#include "brelix/streams.h"

#include <memory>

struct z_stream_s;

namespace brelix {

class zlib_input_stream : public input_stream {
public:
    static constexpr unsigned buffer_size = 4096;

    explicit zlib_input_stream(std::unique_ptr<input_stream> source);
    ~zlib_input_stream() override;
    zlib_input_stream(zlib_input_stream const &) = delete;
    zlib_input_stream & operator=(zlib_input_stream const &) = delete;

    // Inflates up to size bytes. A request that reaches the end of the zlib
    // stream is served short; a request after the end raises EIoEof, as does
    // a source that runs out before the zlib stream ends.
    void read(void * buffer, unsigned size, unsigned * done) override;
    // Bounded by the largest expansion deflate data allows.
    std::uint64_t max_bytes_left() const override;

private:
    std::unique_ptr<input_stream> mSource;
    std::unique_ptr<z_stream_s> mZip;
    std::unique_ptr<unsigned char[]> mBuffer;
    bool mEnded = false;
};

class zlib_output_stream : public output_stream {
public:
    static constexpr unsigned buffer_size = 1024;

    explicit zlib_output_stream(std::unique_ptr<output_stream> target);
    // Finishes the stream when finish was not called, logging a failure on
    // the "error" channel instead of throwing.
    ~zlib_output_stream() override;
    zlib_output_stream(zlib_output_stream const &) = delete;
    zlib_output_stream & operator=(zlib_output_stream const &) = delete;

    void write(void const * buffer, unsigned size, unsigned * done) override;
    // Writes the end of the zlib stream and finishes the target. When nothing
    // was ever written no zlib stream is written at all.
    void finish() override;

private:
    void flushBuffer();

    std::unique_ptr<output_stream> mTarget;
    std::unique_ptr<z_stream_s> mZip;
    std::unique_ptr<unsigned char[]> mBuffer;
    bool mFinishing = false;
    bool mZipEnded = false;
};

}  // namespace brelix
