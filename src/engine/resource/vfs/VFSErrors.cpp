/*
 * Constructors and out-of-line destructors of the volume error types. Each constructor passes
 * message, source file and line unchanged up to EBaseError.
 */
#include "engine/resource/vfs/VFSErrors.h"

namespace vfs {

EVFSError::EVFSError(std::string const & message, std::string const & file, int line)
    : EBaseError(message, file, line) {}
EVFSError::~EVFSError() = default;

EVFSFileNotFound::EVFSFileNotFound(std::string const & message, std::string const & file, int line)
    : EVFSError(message, file, line) {}
EVFSFileNotFound::~EVFSFileNotFound() = default;

EVFSBadFileTable::EVFSBadFileTable(std::string const & message, std::string const & file, int line)
    : EVFSError(message, file, line) {}
EVFSBadFileTable::~EVFSBadFileTable() = default;

} // namespace vfs
