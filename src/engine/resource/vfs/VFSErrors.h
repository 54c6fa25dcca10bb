#pragma once
// The volume layer's kinds of EBaseError. Users of volumes take
// EVFSFileNotFound to mean that there is no volume at all.
#include "engine/BaseError.h"

namespace vfs {

class EVFSError : public EBaseError {
public:
    EVFSError(std::string const & message, std::string const & file, int line);
    ~EVFSError() override;
};

class EVFSFileNotFound : public EVFSError {
public:
    EVFSFileNotFound(std::string const & message, std::string const & file, int line);
    ~EVFSFileNotFound() override;
};

class EVFSBadFileTable : public EVFSError {
public:
    EVFSBadFileTable(std::string const & message, std::string const & file, int line);
    ~EVFSBadFileTable() override;
};

} // namespace vfs

#define THROW_VFS_ERROR(message) throw ::vfs::EVFSError((message), __FILE__, __LINE__)
#define THROW_VFS_FILE_NOT_FOUND(message) throw ::vfs::EVFSFileNotFound((message), __FILE__, __LINE__)
#define THROW_VFS_BAD_FILE_TABLE(message) throw ::vfs::EVFSBadFileTable((message), __FILE__, __LINE__)
