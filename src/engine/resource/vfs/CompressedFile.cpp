#include "engine/resource/vfs/CompressedFile.h"

#include <zlib.h>

#include "engine/resource/vfs/BlowIFStream.h"
#include "engine/resource/vfs/VFSErrors.h"

namespace vfs {

namespace {

// Files are read one after another, so the stored bytes go into a buffer kept
// between reads: it is neither cleared nor faulted in again for each file.
// A file larger than this gets a buffer of its own, so that one large file
// does not keep its size in memory for the rest of the thread.
std::size_t const kKeptBufferBytes = 1u << 20;

unsigned char * storedBuffer(std::size_t size, std::unique_ptr<unsigned char[]> & own) {
    thread_local std::unique_ptr<unsigned char[]> kept;
    thread_local std::size_t keptSize = 0;
    if (size > kKeptBufferBytes) {
        own.reset(new unsigned char[size]);
        return own.get();
    }
    if (size > keptSize) {
        kept.reset(new unsigned char[size]);
        keptSize = size;
    }
    return kept.get();
}

} // namespace

std::unique_ptr<std::vector<unsigned char>> CCompressedFile::readData(CBlowIFStream & stream, CCompressedFile const & file) {
    stream.clear();
    if (!stream.good())
        THROW_VFS_ERROR("Volume .vfs file is in an unexpected state.");
    stream.seekg(file.mOffset);
    if (!stream.good())
        THROW_VFS_ERROR("Volume .vfs file is in an unexpected state.");

    if (file.mStoredSize < 0 || file.mUnpackedSize < 0)
        THROW_VFS_ERROR("Failed to read .vfs input file.");
    std::size_t const storedSize = static_cast<std::size_t>(file.mStoredSize);
    std::unique_ptr<unsigned char[]> own;
    unsigned char * const stored = storedBuffer(storedSize, own);
    stream.read(stored, static_cast<unsigned>(storedSize));
    if (!stream.good())
        THROW_VFS_ERROR("Failed to read .vfs input file.");

    auto result = std::make_unique<std::vector<unsigned char>>(static_cast<std::size_t>(file.mUnpackedSize));
    uLongf length = static_cast<uLongf>(result->size());
    if (uncompress(result->data(), &length, stored, static_cast<uLong>(storedSize)) != Z_OK)
        THROW_VFS_ERROR("Failed to decompress file data!");
    return result;
}

} // namespace vfs
