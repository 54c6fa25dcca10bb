/*
 * Reads a file as a series of separately deciphered 8-byte blocks, while offering the reader a
 * position at any byte. mPosition is where the reader asked to be, and mFilePosition is where the
 * ifstream really stands. seekFile compares the two, so reading blocks in order needs no real
 * seek. mBlock and mBuffer hold the one block last loaded. Small or unaligned reads pass through
 * copyFromBlock and that buffer. Runs of whole blocks in read go straight into the caller's memory
 * and leave the buffered block intact. Any open or setKey drops the buffer, so the next read loads
 * its block again.
 */
#include "engine/resource/vfs/BlowIFStream.h"

#include <algorithm>
#include <cstring>

#include <windows.h>

#include "engine/resource/vfs/KeyMaterial.h"
#include "utils/InputFiles.h"

namespace vfs {

CBlowIFStream::CBlowIFStream() { std::memset(mBuffer, 0, sizeof mBuffer); }

CBlowIFStream::CBlowIFStream(char const * path, std::string const & key) : CBlowIFStream() {
    setKey(key);
    open(path, std::ios::in);
}

CBlowIFStream::~CBlowIFStream() = default;

void CBlowIFStream::open(char const * path, int mode) {
    utils::open_for_reading(mFile, path, static_cast<std::ios::openmode>(mode) | std::ios::binary);
    // A freshly opened file stands at byte 0, so mFilePosition is known; the buffered block of any
    // earlier file is dropped.
    mBlock = -1;
    mValid = 0;
    mPosition = 0;
    mFilePosition = 0;
}

void CBlowIFStream::setKey(std::string const & key) {
    if (key.empty()) {
        mCipher.reset();
    } else {
        if (!mCipher)
            mCipher = std::make_unique<CBlowfish>();
        mCipher->setVolumeKey(keyMaterial(key));
    }
    mBlock = -1;
}

void CBlowIFStream::close() {
    mFile.close();
    mBlock = -1;
    mFilePosition = -1;
}

// Only the requested position changes; a position past the end is accepted here and fails at the
// next read.
void CBlowIFStream::seekg(int position) {
    if (position < 0) {
        fail();
        return;
    }
    mPosition = position;
}

void CBlowIFStream::seekFile(long long position) {
    // The real seek is skipped when the file already stands there, as it does after each full
    // block load. A failed seek makes the position unknown, so the next call seeks again.
    if (mFilePosition == position)
        return;
    mFile.seekg(position);
    mFilePosition = mFile.fail() ? -1 : position;
}

void CBlowIFStream::loadBlock(long long block) {
    std::memset(mBuffer, 0, sizeof mBuffer);
    mBlock = block;
    mValid = 0;
    if (!mFile.is_open())
        return;
    // Block n starts at byte 8n; for example, byte 13 lies in block 1 at offset 5.
    seekFile(8 * block);
    if (mFile.fail())
        return;
    mFile.read(reinterpret_cast<char *>(mBuffer), 8);
    mValid = static_cast<int>(mFile.gcount());
    if (mValid == 8) {
        mFilePosition = 8 * block + 8;
    } else {
        // A short final block is not a failure in itself; whether its bytes
        // suffice is decided by the read that needs them.
        mFile.clear();
        mFilePosition = -1;
    }
    // The bytes past mValid stay zero before deciphering and are never copied out.
    if (mCipher)
        mCipher->decipherBlocks(mBuffer, 1);
}

bool CBlowIFStream::copyFromBlock(unsigned char * destination, unsigned count) {
    long long const block = mPosition / 8;
    if (block != mBlock)
        loadBlock(block);
    int const offset = static_cast<int>(mPosition % 8);
    // The read fails when the wanted bytes reach past what the file held. In a 14-byte file, block
    // 1 has mValid 6: one byte at position 13 (offset 5) succeeds, but one at 14 (offset 6) fails.
    if (offset + static_cast<int>(count) > mValid) {
        fail();
        return false;
    }
    std::memcpy(destination, mBuffer + offset, count);
    mPosition += count;
    return true;
}

int CBlowIFStream::get() {
    if (!mFile.good())
        return -1;
    unsigned char byte;
    return copyFromBlock(&byte, 1) ? byte : -1;
}

void CBlowIFStream::read(unsigned char * destination, unsigned count) {
    if (count == 0 || !mFile.good())
        return;
    unsigned n = count;
    unsigned const offset = static_cast<unsigned>(mPosition % 8);
    // The head goes through the buffer: bytes up to the next block boundary, or all n when fewer
    // than 8 are wanted.
    if (offset != 0 || n < 8) {
        unsigned const take = std::min(n, 8 - offset);
        if (!copyFromBlock(destination, take))
            return;
        destination += take;
        n -= take;
    }
    if (n >= 8) {
        // Whole blocks go straight into the destination and are deciphered there.
        std::streamsize const whole = std::streamsize(n / 8) * 8;
        // mPosition is a multiple of 8 here, so it matches the block layout on disk.
        seekFile(mPosition);
        mFile.read(reinterpret_cast<char *>(destination), whole);
        // A short read, including a short last block, fails the whole read, because only whole
        // blocks can be deciphered in place.
        if (mFile.gcount() != whole) {
            mFilePosition = -1;
            fail();
            return;
        }
        if (mCipher)
            mCipher->decipherBlocks(destination, std::size_t(n / 8));
        mPosition += whole;
        mFilePosition += whole;
        destination += whole;
        n -= static_cast<unsigned>(whole);
    }
    // The tail of under 8 bytes goes through the buffer.
    if (n > 0)
        copyFromBlock(destination, n);
}

} // namespace vfs
