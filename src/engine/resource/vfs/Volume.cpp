/*
 * Opens a volume file. openVolume reads the enciphered descriptor table up to its '|' terminator
 * and has parseFileTable build the directory tree from it. It then checks every file entry against
 * the volume's size on disk, and only after that constructs the CVolume that serves reads.
 * checkExtents does that check, walking the tree recursively.
 */
#include "engine/resource/vfs/Volume.h"

#include <filesystem>

#include <windows.h>

#include "engine/resource/vfs/FileTable.h"

namespace vfs {

// Explicit instantiation of the one volume type that openVolume returns.
template class CVolume<CBlowIFStream, CCompressedFile>;

namespace {

// Deflate cannot expand its input by more than this factor; a larger
// unpacked size can only come from a damaged table.
long long const kMaxInflateRatio = 1032;

// Every file must lie inside the volume, so no read allocates more than the
// volume holds (or its inflated bound).
void checkExtents(CDirectory const & directory, long long volumeLength, std::string const & path) {
    for (auto const & entry : directory.getFiles()) {
        CCompressedFile const & file = *entry.second;
        // The end of the stored data is computed in long long; an entry at offset 900 with stored
        // size 200 in a 1000-byte volume is rejected.
        if (static_cast<long long>(file.getOffset()) + file.getStoredSize() > volumeLength)
            THROW_VFS_BAD_FILE_TABLE("'" + path + "' file table entry '" + entry.first +
                                     "' lies beyond the end of the volume.");
        // For example, stored size 10 allows at most 10320 unpacked bytes.
        if (file.getUnpackedSize() > kMaxInflateRatio * file.getStoredSize())
            THROW_VFS_BAD_FILE_TABLE("'" + path + "' file table entry '" + entry.first +
                                     "' has an unpacked size its stored data cannot hold.");
    }
    for (auto const & entry : directory.getDirectories())
        checkExtents(*entry.second, volumeLength, path);
}

} // namespace

std::unique_ptr<CVolume<CBlowIFStream, CCompressedFile>> openVolume(std::string const & path, std::string const & key) {
    auto root = std::make_unique<CDirectory>();

    std::string table;
    {
        // This stream exists only to read the table; the CVolume opens a second stream of its own.
        CBlowIFStream stream(path.c_str(), key);
        if (!stream.good())
            THROW_VFS_FILE_NOT_FOUND("'" + path + "' doesn't exist.");
        // Bytes are appended one at a time up to and including the '|' terminator. If the data
        // runs out first and leaves the stream not good, the check below throws EVFSBadFileTable.
        while (stream.good()) {
            int const c = stream.get();
            if (c < 0)
                break;
            table += static_cast<char>(c);
            if (c == '|')
                break;
        }
        if (!stream.good())
            THROW_VFS_BAD_FILE_TABLE("'" + path +
                                     "' virtual system file is in an unexpected state after reading descriptor table.");
    }

    parseFileTable(table, *root);

    std::error_code error;
    // The size is taken from the host path of the volume file, not from the stream.
    auto const length = std::filesystem::file_size(platform::win32::hostPath(path), error);
    if (error)
        THROW_VFS_ERROR("Volume failed to open .vfs file '" + path + "'.");
    checkExtents(*root, static_cast<long long>(length), path);

    return std::make_unique<CVolume<CBlowIFStream, CCompressedFile>>(path, std::move(root), key);
}

} // namespace vfs
