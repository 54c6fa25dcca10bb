#include "engine/resource/vfs/CompressedFile.h"

#include <zlib.h>

#include "engine/resource/vfs/BlowIFStream.h"
#include "engine/resource/vfs/VFSErrors.h"

namespace vfs {

std::unique_ptr<std::vector<unsigned char>> CCompressedFile::readData(CBlowIFStream & stream, CCompressedFile const & file) {
    stream.clear();
    if (!stream.good())
        THROW_VFS_ERROR("Volume .vfs file is in an unexpected state.");
    stream.seekg(file.mOffset);
    if (!stream.good())
        THROW_VFS_ERROR("Volume .vfs file is in an unexpected state.");

    if (file.mStoredSize < 0 || file.mUnpackedSize < 0)
        THROW_VFS_ERROR("Failed to read .vfs input file.");
    std::vector<unsigned char> stored(static_cast<std::size_t>(file.mStoredSize));
    stream.read(stored.data(), static_cast<unsigned>(stored.size()));
    if (!stream.good())
        THROW_VFS_ERROR("Failed to read .vfs input file.");

    auto result = std::make_unique<std::vector<unsigned char>>(static_cast<std::size_t>(file.mUnpackedSize));
    uLongf length = static_cast<uLongf>(result->size());
    if (uncompress(result->data(), &length, stored.data(), static_cast<uLong>(stored.size())) != Z_OK)
        THROW_VFS_ERROR("Failed to decompress file data!");
    return result;
}

} // namespace vfs
