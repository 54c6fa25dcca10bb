/*
 * Forwards every call unchanged to the owned inner stream. The constructors reject a null stream,
 * so the forwarding calls never dereference null.
 */
#include "brelix/plain_streams.h"

#include "brelix/errors.h"

namespace brelix {

plain_input_stream::plain_input_stream(std::unique_ptr<input_stream> source) : mSource(std::move(source)) {
    if (!mSource) throw_brelix_error("plain_input_stream: no source stream");
}

void plain_input_stream::read(void * buffer, unsigned size, unsigned * done) { mSource->read(buffer, size, done); }

std::uint64_t plain_input_stream::max_bytes_left() const { return mSource->max_bytes_left(); }

plain_output_stream::plain_output_stream(std::unique_ptr<output_stream> target) : mTarget(std::move(target)) {
    if (!mTarget) throw_brelix_error("plain_output_stream: no target stream");
}

void plain_output_stream::write(void const * buffer, unsigned size, unsigned * done) {
    mTarget->write(buffer, size, done);
}

// Finishing passes straight through, so the target completes and reports its own failures here.
void plain_output_stream::finish() { mTarget->finish(); }

}  // namespace brelix
