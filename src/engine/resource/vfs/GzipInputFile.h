#pragma once
// A read-only file in gzip format.
#include <zlib.h>

class CGzipInputFile {
public:
    // A null path opens nothing.
    explicit CGzipInputFile(char const * path = nullptr);
    ~CGzipInputFile();
    CGzipInputFile(CGzipInputFile const &) = delete;
    CGzipInputFile & operator=(CGzipInputFile const &) = delete;

    bool open(char const * path);
    // The next byte, or -1.
    int get();
    // The count of bytes read, or -1.
    int read(void * buffer, unsigned length);
    // whence 0 (from the start) or 1 (from the position); the new position,
    // or -1. Seeking from the end is not possible in a compressed file.
    long seek(long offset, int whence);
    void close();

    bool isOpen() const { return mOpen; }
    bool good() const { return mGood; }

private:
    gzFile mFile = nullptr;
    bool mOpen = false;
    bool mGood = true;
};
