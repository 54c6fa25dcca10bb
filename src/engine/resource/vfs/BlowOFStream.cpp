/*
 * Collects bytes in mPending, with mCount of them filled, and enciphers and writes them eight at a
 * time. Closing, which the destructor also does, writes a partial block padded with the zeros that
 * writeBlock left behind.
 */
#include "engine/resource/vfs/BlowOFStream.h"

#include <cstring>

#include <windows.h>

#include "engine/resource/vfs/KeyMaterial.h"

namespace vfs {

CBlowOFStream::CBlowOFStream() { std::memset(mPending, 0, sizeof mPending); }

CBlowOFStream::~CBlowOFStream() { close(); }

void CBlowOFStream::open(char const * path, int mode) {
    mFile.open(platform::win32::hostPath(path), static_cast<std::ios::openmode>(mode) | std::ios::out | std::ios::binary);
    mCount = 0;
}

// Whatever key is in force when a block is written enciphers the whole block, including bytes put
// before the key changed.
void CBlowOFStream::setKey(std::string const & key) {
    if (key.empty()) {
        mCipher.reset();
        return;
    }
    if (!mCipher)
        mCipher = std::make_unique<CBlowfish>();
    mCipher->setVolumeKey(keyMaterial(key));
}

void CBlowOFStream::writeBlock() {
    if (mCipher)
        mCipher->encipherBlocks(mPending, 1);
    mFile.write(reinterpret_cast<char const *>(mPending), 8);
    // Clearing the buffer here is what pads a later partial block with zeros.
    std::memset(mPending, 0, sizeof mPending);
    mCount = 0;
}

void CBlowOFStream::put(unsigned char byte) {
    mPending[mCount++] = byte;
    if (mCount == 8)
        writeBlock();
}

void CBlowOFStream::write(char const * text) {
    for (; *text; ++text)
        put(static_cast<unsigned char>(*text));
}

void CBlowOFStream::close() {
    if (!mFile.is_open())
        return;
    if (mCount > 0)
        writeBlock();
    mFile.close();
}

} // namespace vfs
