/*
 * Defines the layer's exceptions and routes failures that cannot be thrown to a replaceable
 * reporter.
 */
#include "brelix/errors.h"

#include <atomic>
#include <cstdio>

namespace brelix {

brelix_error::brelix_error(std::string const & message) : std::runtime_error(message) {}

EIoError::EIoError(std::string const & message, int kind) : std::runtime_error(message), mKind(kind) {}

EIoEof::EIoEof() : std::runtime_error("Unexpected end of file") {}

void throw_brelix_error(std::string const & message) { throw brelix_error(message); }

namespace {
std::atomic<error_reporter> reporter{nullptr};
}

void set_error_reporter(error_reporter r) { reporter.store(r); }

void report_error(std::string const & message) {
    // Loading the atomic once means a reset on another thread between the test and the call cannot
    // leave a null to call.
    if (error_reporter r = reporter.load()) {
        r(message.c_str());
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

}  // namespace brelix
