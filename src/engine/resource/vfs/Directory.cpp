/*
 * Keeps a volume directory's subdirectories and files in two name-keyed maps of raw pointers that
 * the node owns. The destructor deletes its children, whose destructors do the same, so deleting
 * the root frees the whole tree. Adding a name that is taken throws, and so does finding one that
 * is absent.
 */
#include "engine/resource/vfs/Directory.h"

#include "engine/resource/vfs/VFSErrors.h"

namespace vfs {

CDirectory::~CDirectory() {
    for (auto & entry : mDirectories)
        delete entry.second;
    for (auto & entry : mFiles)
        delete entry.second;
}

CDirectory * CDirectory::addDirectory(std::string const & name, std::unique_ptr<CDirectory> directory) {
    if (mDirectories.count(name))
        THROW_VFS_ERROR("VFS tree building error. Directory '" + name + "' already exists.");
    CDirectory * added = directory.get();
    mDirectories.emplace(name, added);
    // The pointer is released only after emplace succeeds, so if emplace throws, the unique_ptr
    // still frees the node; a duplicate name throws earlier, with the same effect.
    directory.release();
    return added;
}

CCompressedFile * CDirectory::addFile(std::string const & name, std::unique_ptr<CCompressedFile> file) {
    if (mFiles.count(name))
        THROW_VFS_ERROR("VFS tree building error. File '" + name + "' already exists.");
    CCompressedFile * added = file.get();
    mFiles.emplace(name, added);
    file.release();
    return added;
}

// This throws rather than returning null, so callers need no null check.
CDirectory * CDirectory::findDirectory(std::string const & name) const {
    auto it = mDirectories.find(name);
    if (it == mDirectories.end())
        THROW_VFS_ERROR("Requested directory not found '" + name + "'.");
    return it->second;
}

CCompressedFile * CDirectory::findFile(std::string const & name) const {
    auto it = mFiles.find(name);
    if (it == mFiles.end())
        THROW_VFS_ERROR("Requested file not found '" + name + "'.");
    return it->second;
}

} // namespace vfs
