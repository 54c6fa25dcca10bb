#pragma once
// Enciphering counterpart of CBlowIFStream: bytes are collected into 8-byte
// blocks, each enciphered on its own and written. A partial last block is
// filled with zero bytes when the stream is closed or destroyed, so a file
// written this way is a whole number of blocks long.
#include <fstream>
#include <memory>
#include <string>

#include "engine/resource/vfs/Blowfish.h"

namespace vfs {

class CBlowOFStream {
public:
    CBlowOFStream();
    ~CBlowOFStream();
    CBlowOFStream(CBlowOFStream const &) = delete;
    CBlowOFStream & operator=(CBlowOFStream const &) = delete;

    void open(char const * path, int mode = std::ios::out);
    void setKey(std::string const & key);
    void put(unsigned char byte);
    // Writes a zero-terminated string byte by byte (without the zero).
    void write(char const * text);
    void close();
    bool good() const { return mFile.good(); }

private:
    void writeBlock();

    std::ofstream mFile;
    std::unique_ptr<CBlowfish> mCipher;
    unsigned char mPending[8];
    int mCount = 0;
};

} // namespace vfs
