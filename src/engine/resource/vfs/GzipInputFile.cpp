#include "engine/resource/vfs/GzipInputFile.h"

#include <windows.h>

CGzipInputFile::CGzipInputFile(char const * path) {
    if (path)
        open(path);
}

CGzipInputFile::~CGzipInputFile() { close(); }

bool CGzipInputFile::open(char const * path) {
    close();
    mFile = gzopen(platform::win32::hostPath(path).c_str(), "rb");
    mOpen = mFile != nullptr;
    if (!mOpen)
        mGood = false;
    return mOpen;
}

int CGzipInputFile::get() {
    if (!mOpen)
        return -1;
    int const c = gzgetc(mFile);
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
