#pragma once
// One file of a volume: where its zlib stream lies and how large it unpacks.
#include <memory>
#include <vector>

namespace vfs {

class CBlowIFStream;

class CCompressedFile {
public:
    CCompressedFile(int offset, int storedSize, int unpackedSize)
        : mOffset(offset), mStoredSize(storedSize), mUnpackedSize(unpackedSize) {}

    int getOffset() const { return mOffset; }
    int getStoredSize() const { return mStoredSize; }
    int getUnpackedSize() const { return mUnpackedSize; }

    // Seeks, reads and inflates one file. The stream's state is cleared
    // first, so an earlier failed read does not spoil this one.
    static std::unique_ptr<std::vector<unsigned char>> readData(CBlowIFStream & stream, CCompressedFile const & file);

private:
    int mOffset;
    int mStoredSize;
    int mUnpackedSize;
};

} // namespace vfs
