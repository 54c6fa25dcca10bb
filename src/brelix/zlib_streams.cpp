/*
 * Inflates a file's payload while reading and deflates it while writing. Each side owns the inner
 * stream and a fixed buffer between zlib and that stream. Reading refills the buffer whenever
 * inflate has consumed it; writing drains it whenever deflate has filled it. The output side must
 * be finished once, by finish or by its destructor.
 */
#include "brelix/zlib_streams.h"

#include "brelix/errors.h"

#include <zlib.h>

#include <string>

namespace brelix {
namespace {

std::runtime_error zlibError(char const * operation, int result) {
    return std::runtime_error(std::string("zlib ") + operation + " (" + std::to_string(result) +
                              ") error. File corrupted");
}

// Deflate data expands at most 1032 times (a 258-byte match in two bits);
// the margin covers what inflate may hold between calls.
constexpr std::uint64_t maxExpansion = 1032;
constexpr std::uint64_t pendingMargin = 65536;

}  // namespace

// The z_stream_s is value-initialized, so its allocator fields are null and zlib uses its
// defaults, and next_in and avail_in start empty as inflateInit expects.
zlib_input_stream::zlib_input_stream(std::unique_ptr<input_stream> source)
    : mSource(std::move(source)), mZip(new z_stream_s()), mBuffer(new unsigned char[buffer_size]) {
    if (!mSource) throw_brelix_error("zlib_input_stream: no source stream");
    int result = inflateInit(mZip.get());
    if (result != Z_OK) throw zlibError("inflateInit", result);
}

zlib_input_stream::~zlib_input_stream() {
    int result = inflateEnd(mZip.get());
    // A destructor must not throw, so the failure is only reported.
    if (result != Z_OK) report_error(zlibError("inflateEnd", result).what());
}

void zlib_input_stream::read(void * buffer, unsigned size, unsigned * done) {
    if (done) *done = 0;
    if (size == 0) return;
    if (mEnded) throw EIoEof();
    z_stream_s & zip = *mZip;
    zip.next_out = static_cast<Bytef *>(buffer);
    zip.avail_out = size;
    while (zip.avail_out > 0) {
        if (zip.avail_in == 0) {
            unsigned got = 0;
            try {
                mSource->read(mBuffer.get(), buffer_size, &got);
            } catch (EIoEof const &) {
                // If nothing was inflated yet in this call, the source's end is the caller's end
                // too.
                if (zip.avail_out == size) throw;
                break;  // hand over what was inflated; the next read raises
            }
            zip.next_in = mBuffer.get();
            zip.avail_in = got < buffer_size ? got : buffer_size;
        }
        int result = inflate(&zip, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            mEnded = true;
            break;
        }
        if (result != Z_OK) throw zlibError("inflate", result);
    }
    unsigned const delivered = size - zip.avail_out;
    // A call that inflated nothing, such as one whose input ended the zlib stream without output,
    // counts as the end of data.
    if (delivered == 0) throw EIoEof();
    if (done) *done = delivered;
}

std::uint64_t zlib_input_stream::max_bytes_left() const {
    if (mEnded) return 0;
    std::uint64_t const sourceLeft = mSource->max_bytes_left();
    if (sourceLeft == unknown_size) return unknown_size;
    std::uint64_t const compressed = sourceLeft + mZip->avail_in;
    if (compressed > (unknown_size - pendingMargin) / maxExpansion) return unknown_size;
    // For example, 100 source bytes with none buffered give 100 * 1032 + 65536 = 168736. The check
    // above returns unknown_size wherever this product would overflow.
    return compressed * maxExpansion + pendingMargin;
}

zlib_output_stream::zlib_output_stream(std::unique_ptr<output_stream> target)
    : mTarget(std::move(target)), mZip(new z_stream_s()), mBuffer(new unsigned char[buffer_size]) {
    if (!mTarget) throw_brelix_error("zlib_output_stream: no target stream");
    int result = deflateInit(mZip.get(), Z_DEFAULT_COMPRESSION);
    if (result != Z_OK) throw zlibError("deflateInit", result);
    mZip->next_out = mBuffer.get();
    mZip->avail_out = buffer_size;
}

zlib_output_stream::~zlib_output_stream() {
    if (!mFinishing) {
        try {
            finish();
        } catch (std::exception const & e) {
            report_error(std::string("zlib_output_stream: ") + e.what());
        }
    }
    // Skipped when finish already ended zlib, so deflateEnd runs once. When finish threw before
    // that point, zlib's state is still released here.
    if (!mZipEnded) deflateEnd(mZip.get());
}

void zlib_output_stream::flushBuffer() {
    unsigned const pending = buffer_size - mZip->avail_out;
    if (pending > 0) {
        unsigned written = 0;
        mTarget->write(mBuffer.get(), pending, &written);
        if (written != pending) throw EIoError("Failed to write `" + std::to_string(pending) + "' bytes to file", 0);
    }
    mZip->next_out = mBuffer.get();
    mZip->avail_out = buffer_size;
}

void zlib_output_stream::write(void const * buffer, unsigned size, unsigned * done) {
    if (done) *done = 0;
    if (mFinishing) throw_brelix_error("zlib_output_stream: write after finish");
    z_stream_s & zip = *mZip;
    zip.next_in = static_cast<Bytef *>(const_cast<void *>(buffer));
    zip.avail_in = size;
    if (size == 0) return;
    do {
        if (zip.avail_out == 0) flushBuffer();
        int result = deflate(&zip, Z_NO_FLUSH);
        if (result == Z_STREAM_END) break;
        if (result != Z_OK) throw zlibError("deflate", result);
    } while (zip.avail_in > 0);
    // done reports the whole request, because the loop runs until deflate has consumed every input
    // byte.
    if (done) *done = size;
}

void zlib_output_stream::finish() {
    if (mFinishing) return;
    // Set before any work, so a finish that throws is not repeated by the destructor.
    mFinishing = true;
    z_stream_s & zip = *mZip;
    if (zip.total_in != 0) {
        bool ended = false;
        for (;;) {
            flushBuffer();
            // The flush at the top of the loop also drains the final output once the stream has
            // ended.
            if (ended) break;
            int result = deflate(&zip, Z_FINISH);
            // A buffer error here means nothing was left to do.
            if (result == Z_BUF_ERROR) {
                ended = true;
                continue;
            }
            if (result != Z_OK && result != Z_STREAM_END) throw zlibError("deflate", result);
            ended = result == Z_STREAM_END;
        }
    }
    // Marked before deflateEnd, so the destructor does not end zlib a second time even if this
    // call fails.
    mZipEnded = true;
    int result = deflateEnd(&zip);
    if (result != Z_OK) throw zlibError("deflateEnd", result);
    mTarget->finish();
}

}  // namespace brelix
