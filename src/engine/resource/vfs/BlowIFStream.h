#pragma once
// File input stream that deciphers the file in independent 8-byte blocks and
// lets the reader seek to any byte. Without a key the bytes pass unchanged.
// Blocks are loaded only when bytes of them are read; the last block of a
// file may be short.
#include <fstream>
#include <memory>
#include <string>

#include "engine/resource/vfs/Blowfish.h"

namespace vfs {

class CBlowIFStream {
public:
    CBlowIFStream();
    // Keys first, then opens for binary input.
    CBlowIFStream(char const * path, std::string const & key);
    ~CBlowIFStream();
    CBlowIFStream(CBlowIFStream const &) = delete;
    CBlowIFStream & operator=(CBlowIFStream const &) = delete;

    // Opens with the mode plus binary input; reading starts at byte 0.
    void open(char const * path, int mode = std::ios::in);
    // An empty key switches the cipher off. A block already buffered is
    // dropped, so every byte read afterwards is deciphered under this key.
    void setKey(std::string const & key);

    void seekg(int position);
    // The byte at the position (0 to 255), or -1 when there is none
    // (the stream is then not good).
    int get();
    // Delivers count bytes; reading past the end leaves the stream not good.
    void read(unsigned char * destination, unsigned count);

    bool good() const { return mFile.good(); }
    void clear() { mFile.clear(); }
    void close();

private:
    void loadBlock(long long block);
    bool copyFromBlock(unsigned char * destination, unsigned count);
    void fail() { mFile.setstate(std::ios::failbit | std::ios::eofbit); }
    void seekFile(long long position);

    unsigned char mBuffer[8];
    long long mBlock = -1;    // index of the buffered block, -1 for none
    int mValid = 0;           // bytes of the buffered block that the file holds
    long long mPosition = 0;  // read position in the file
    long long mFilePosition = -1; // where mFile stands, -1 when unknown
    std::ifstream mFile;
    std::unique_ptr<CBlowfish> mCipher;
};

} // namespace vfs
