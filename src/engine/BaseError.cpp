/*
 * Stores the message with its throw site. The where() text is built once here, so its pointer
 * stays valid as long as the exception.
 */
#include "engine/BaseError.h"

EBaseError::EBaseError(std::string const & message, std::string const & file, int line)
    : std::runtime_error(message), mWhere("file: " + file), mFileName(file), mLine(line) {}

EBaseError::~EBaseError() = default;

char const * EBaseError::where() const { return mWhere.c_str(); }

EDXError::EDXError(long result, std::string const & message, std::string const & file, int line)
    : EBaseError(message, file, line), mResult(result) {}

EDXError::~EDXError() = default;
