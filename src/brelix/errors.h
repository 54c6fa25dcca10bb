#pragma once
// Exceptions of the binary data layer. All of them derive directly from
// std::runtime_error, so loaders can catch them with the engine's other
// reader errors.
#include <stdexcept>
#include <string>

namespace brelix {

// The library's general error.
class brelix_error : public std::runtime_error {
public:
    explicit brelix_error(std::string const & message);
};

// An I/O failure. kind 1: a file could not be opened or mapped; kind 0: a
// read or write failed, or the magic was not recognised.
class EIoError : public std::runtime_error {
public:
    EIoError(std::string const & message, int kind);
    int kind() const { return mKind; }

private:
    int mKind;
};

// A read found no more data.
class EIoEof : public std::runtime_error {
public:
    EIoEof();
};

[[noreturn]] void throw_brelix_error(std::string const & message);

// Where failures that cannot be thrown (those of destructors) are reported.
// The layer depends on nothing above it: the engine sets the reporter to its
// "error" console channel when it loads; until then, and after a reset to
// null, reports go to standard error.
typedef void (*error_reporter)(char const * message);
void set_error_reporter(error_reporter reporter);
void report_error(std::string const & message);

}  // namespace brelix
