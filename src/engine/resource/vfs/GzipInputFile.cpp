/*
 * Wraps a zlib gzFile opened from a file descriptor. mOpen says whether mFile is held. mGood is
 * cleared by any failed open, get, read or seek, and no code here sets it back.
 */
#include "engine/resource/vfs/GzipInputFile.h"

#include <windows.h>

#include <unistd.h>

CGzipInputFile::CGzipInputFile(char const * path) {
    if (path)
        open(path);
}

CGzipInputFile::~CGzipInputFile() { close(); }

bool CGzipInputFile::open(char const * path) {
    // Any earlier file is closed first, so reopening does not leak it.
    close();
    // Opened as CreateFile opens files, so that a FIFO cannot block it.
    int const fd = platform::win32::openFileDescriptor(path);
    // When gzdopen fails, the descriptor is still this code's to close; once it succeeds, gzclose
    // closes it.
    mFile = fd < 0 ? nullptr : gzdopen(fd, "rb");
    if (!mFile && fd >= 0)
        ::close(fd);
    mOpen = mFile != nullptr;
    if (!mOpen)
        mGood = false;
    return mOpen;
}

int CGzipInputFile::get() {
    if (!mOpen)
        return -1;
    int const c = gzgetc(mFile);
    // -1 means both end of file and error, so either one clears mGood.
    if (c == -1)
        mGood = false;
    return c;
}

int CGzipInputFile::read(void * buffer, unsigned length) {
    if (!mOpen)
        return -1;
    int const n = gzread(mFile, buffer, length);
    if (n == -1)
        mGood = false;
    return n;
}

long CGzipInputFile::seek(long offset, int whence) {
    if (!mOpen || (whence != SEEK_SET && whence != SEEK_CUR)) {
        mGood = false;
        return -1;
    }
    return static_cast<long>(gzseek(mFile, offset, whence));
}

void CGzipInputFile::close() {
    if (!mOpen)
        return;
    gzclose(mFile);
    mFile = nullptr;
    mOpen = false;
}
