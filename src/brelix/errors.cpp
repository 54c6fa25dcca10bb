#include "brelix/errors.h"

namespace brelix {

brelix_error::brelix_error(std::string const & message) : std::runtime_error(message) {}

EIoError::EIoError(std::string const & message, int kind) : std::runtime_error(message), mKind(kind) {}

EIoEof::EIoEof() : std::runtime_error("Unexpected end of file") {}

void throw_brelix_error(std::string const & message) { throw brelix_error(message); }

}  // namespace brelix
