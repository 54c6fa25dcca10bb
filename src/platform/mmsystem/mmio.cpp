// RIFF files over plain files (read and written) and memory blocks (read).
#include "mmsystem.h"
#include "platform/win32/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

// One open handle: a disk file when file is set, otherwise a memory block. Both kinds keep their
// own position. size is the file's length at opening, raised as writes extend it.
struct MmioFile {
    std::FILE * file = nullptr;
    bool writable = false;
    // A memory file: the caller's bytes.
    char const * data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
};

// The live handles, so that every call can reject a handle that was closed or never opened.
struct Handles {
    std::mutex lock;
    std::set<MmioFile *> open;
};

Handles & handles() {
    static Handles * instance = new Handles;
    return *instance;
}

// The handle is only compared against the set and never dereferenced before it is found, so a
// stale value gives null.
MmioFile * fileOf(HMMIO mmio) {
    MmioFile * f = reinterpret_cast<MmioFile *>(mmio);
    Handles & h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.open.count(f) ? f : nullptr;
}

HMMIO registerFile(MmioFile * f) {
    Handles & h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    h.open.insert(f);
    return reinterpret_cast<HMMIO>(f);
}

HMMIO failOpen(LPMMIOINFO info, UINT error) {
    if (info) info->wErrorRet = error;
    return nullptr;
}

// Returns the bytes read, 0 at the end, or -1 on error. A memory read copies at most what is left.
// For example, with size 10, position 8 and a count of 4, it copies 2 bytes.
LONG readBytes(MmioFile & f, char * buffer, LONG count) {
    if (count < 0) return -1;
    if (count == 0) return 0;
    if (f.file) {
        // A file read and written needs a seek between the two.
        if (f.writable && std::fseek(f.file, static_cast<long>(f.position), SEEK_SET) != 0) return -1;
        size_t got = std::fread(buffer, 1, static_cast<size_t>(count), f.file);
        // A short read at the end of the file is not an error; only a stream error gives -1.
        if (got == 0 && std::ferror(f.file)) return -1;
        f.position += static_cast<int64_t>(got);
        return static_cast<LONG>(got);
    }
    int64_t left = f.size - f.position;
    if (left <= 0) return 0;
    int64_t n = count < left ? count : left;
    std::memcpy(buffer, f.data + f.position, static_cast<size_t>(n));
    f.position += n;
    return static_cast<LONG>(n);
}

bool seekTo(MmioFile & f, int64_t position) {
    // Limited to LONG_MAX because fseek takes a long and positions are reported as LONG. A memory
    // file may be positioned past its end; reads there return 0.
    if (position < 0 || position > LONG_MAX) return false;
    if (f.file && std::fseek(f.file, static_cast<long>(position), SEEK_SET) != 0) return false;
    f.position = position;
    return true;
}

LONG writeBytes(MmioFile & f, char const * buffer, LONG count) {
    // Memory handles are never writable, so past this check f.file is always set.
    if (count < 0 || !f.writable || (!buffer && count > 0)) return -1;
    if (count == 0) return 0;
    // Every write seeks first, since a stream that was just read must be positioned before it can
    // be written.
    if (std::fseek(f.file, static_cast<long>(f.position), SEEK_SET) != 0) return -1;
    if (std::fwrite(buffer, 1, static_cast<size_t>(count), f.file) != static_cast<size_t>(count)) return -1;
    f.position += count;
    // Writing past the old end grows size, which SEEK_END and mmioAscend rely on.
    if (f.position > f.size) f.size = f.position;
    return count;
}

bool writeDword(MmioFile & f, DWORD value) {
    // Little-endian, as RIFF stores numbers: 0x12345678 is written as 78 56 34 12.
    char const bytes[4] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                           static_cast<char>((value >> 16) & 0xff), static_cast<char>((value >> 24) & 0xff)};
    return writeBytes(f, bytes, 4) == 4;
}

bool readDword(MmioFile & f, DWORD & value) {
    unsigned char bytes[4];
    if (readBytes(f, reinterpret_cast<char *>(bytes), 4) != 4) return false;
    value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
            (static_cast<DWORD>(bytes[3]) << 24);
    return true;
}

}  // namespace

HMMIO mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags) {
    bool const writing = (flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0;
    // A memory file reads the caller's buffer in place and keeps only its pointer, so the buffer
    // must outlive the handle. Such a file cannot be written.
    if (info && info->fccIOProc == FOURCC_MEM) {
        if (writing) return failOpen(info, MMIOERR_CANNOTWRITE);
        if (!info->pchBuffer || info->cchBuffer < 0) return failOpen(info, MMSYSERR_INVALPARAM);
        MmioFile * f = new MmioFile;
        f->data = info->pchBuffer;
        f->size = info->cchBuffer;
        info->wErrorRet = MMSYSERR_NOERROR;
        return registerFile(f);
    }
    if (!fileName || !*fileName) return failOpen(info, MMIOERR_FILENOTFOUND);
    std::FILE * file = nullptr;
    if (writing) {
        // MMIO_CREATE truncates or creates the file; without it, "r+b" requires the file to exist
        // already.
        file = std::fopen(platform::win32::hostPath(fileName).c_str(), (flags & MMIO_CREATE) ? "w+b" : "r+b");
    } else {
        // Opened as CreateFile opens files, so that a FIFO cannot block it.
        int const fd = platform::win32::openFileDescriptor(fileName);
        file = fd < 0 ? nullptr : fdopen(fd, "rb");
        // fdopen failed, so the descriptor is closed here to avoid leaking it.
        if (!file && fd >= 0) close(fd);
    }
    if (!file) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) return failOpen(info, MMIOERR_FILENOTFOUND);
        if (err == EACCES) return failOpen(info, MMIOERR_ACCESSDENIED);
        return failOpen(info, MMIOERR_CANNOTOPEN);
    }
    struct stat st;
    // Only regular files are accepted; directories and devices are refused even after a successful
    // open.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        return failOpen(info, MMIOERR_CANNOTOPEN);
    }
    MmioFile * f = new MmioFile;
    f->file = file;
    f->writable = writing;
    f->size = st.st_size;
    if (info) info->wErrorRet = MMSYSERR_NOERROR;
    return registerFile(f);
}

MMRESULT mmioClose(HMMIO mmio, UINT) {
    MmioFile * f = fileOf(mmio);
    if (!f) return MMSYSERR_INVALHANDLE;
    {
        Handles & h = handles();
        std::lock_guard<std::mutex> guard(h.lock);
        // Removed from the set before closing, so other calls stop finding the handle first.
        h.open.erase(f);
    }
    // The handle is freed even when fclose fails.
    bool closed = !f->file || std::fclose(f->file) == 0;
    delete f;
    return closed ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}

LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG count) {
    MmioFile * f = fileOf(mmio);
    // A null buffer is accepted only with a count of 0 or less.
    if (!f || (!buffer && count > 0)) return -1;
    return readBytes(*f, buffer, count);
}

LONG mmioWrite(HMMIO mmio, char const * buffer, LONG count) {
    MmioFile * f = fileOf(mmio);
    if (!f) return -1;
    return writeBytes(*f, buffer, count);
}

LONG mmioSeek(HMMIO mmio, LONG offset, int origin) {
    MmioFile * f = fileOf(mmio);
    if (!f) return -1;
    int64_t base = 0;
    switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = f->position; break;
    // The end is the tracked size, which includes bytes written since opening. For example, with
    // size 100 an offset of -8 gives 92.
    case SEEK_END: base = f->size; break;
    default: return -1;
    }
    if (!seekTo(*f, base + offset)) return -1;
    return static_cast<LONG>(f->position);
}

// Reads the 8-byte header at the current position, plus the form type for RIFF and LIST chunks.
// With no find flag, the first chunk matches. On a match the position stays after what was read,
// so for a list it is 4 bytes past dwDataOffset, just after the type.
MMRESULT mmioDescend(HMMIO mmio, LPMMCKINFO chunk, LPCMMCKINFO parent, UINT flags) {
    MmioFile * f = fileOf(mmio);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!chunk) return MMSYSERR_INVALPARAM;
    // The search stays inside the parent's data.
    int64_t limit = parent ? static_cast<int64_t>(parent->dwDataOffset) + parent->cksize : INT64_MAX;
    for (;;) {
        int64_t start = f->position;
        // The whole header must fit inside the limit, or the search ends.
        if (start + 8 > limit) return MMIOERR_CHUNKNOTFOUND;
        DWORD id = 0;
        DWORD size = 0;
        if (!readDword(*f, id) || !readDword(*f, size)) return MMIOERR_CHUNKNOTFOUND;
        int64_t dataOffset = start + 8;
        DWORD type = 0;
        bool isList = id == FOURCC_RIFF || id == FOURCC_LIST;
        if (isList && !readDword(*f, type)) return MMIOERR_CHUNKNOTFOUND;
        bool match = true;
        if (flags & MMIO_FINDCHUNK) match = id == chunk->ckid;
        else if (flags & MMIO_FINDRIFF) match = id == FOURCC_RIFF && type == chunk->fccType;
        else if (flags & MMIO_FINDLIST) match = id == FOURCC_LIST && type == chunk->fccType;
        if (match) {
            if (dataOffset > LONG_MAX) return MMIOERR_CHUNKNOTFOUND;
            chunk->ckid = id;
            chunk->cksize = size;
            chunk->fccType = isList ? type : 0;
            chunk->dwDataOffset = static_cast<DWORD>(dataOffset);
            chunk->dwFlags = 0;
            return MMSYSERR_NOERROR;
        }
        // Chunk data is padded to an even length, so for a size of 5 the next header is 6 bytes
        // after the data.
        int64_t next = dataOffset + size + (size & 1);
        if (next > limit || !seekTo(*f, next)) return MMIOERR_CHUNKNOTFOUND;
    }
}

// A chunk made by mmioCreateChunk gets its real size here. The size counts the bytes between its
// data offset and the current position. A pad byte is added if the size is odd, and the size is
// patched into the header. Example: data at 12 and position 17 give size 5, a pad byte to 18, 5
// written at offset 8, and the position restored to 18.
MMRESULT mmioAscend(HMMIO mmio, LPMMCKINFO chunk, UINT) {
    MmioFile * f = fileOf(mmio);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!chunk) return MMSYSERR_INVALPARAM;
    if (chunk->dwFlags & MMIO_DIRTY) {
        int64_t const size = f->position - static_cast<int64_t>(chunk->dwDataOffset);
        // The size field sits 4 bytes before the data, so an offset below 4 leaves nowhere to
        // patch it.
        if (size < 0 || size > 0xFFFFFFFFll || chunk->dwDataOffset < 4) return MMIOERR_CANNOTWRITE;
        int64_t end = f->position;
        if ((size & 1) && writeBytes(*f, "", 1) != 1) return MMIOERR_CANNOTWRITE;
        end += size & 1;
        if (!seekTo(*f, chunk->dwDataOffset - 4) || !writeDword(*f, static_cast<DWORD>(size))) {
            return MMIOERR_CANNOTWRITE;
        }
        chunk->cksize = static_cast<DWORD>(size);
        chunk->dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
        return seekTo(*f, end) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
    }
    // A chunk read by mmioDescend is skipped to the end of its data plus any pad byte.
    int64_t end = static_cast<int64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    return seekTo(*f, end) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

MMRESULT mmioCreateChunk(HMMIO mmio, LPMMCKINFO chunk, UINT flags) {
    MmioFile * f = fileOf(mmio);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!chunk) return MMSYSERR_INVALPARAM;
    if (!f->writable) return MMIOERR_CANNOTWRITE;
    bool const list = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
    if (flags & MMIO_CREATERIFF) chunk->ckid = FOURCC_RIFF;
    else if (flags & MMIO_CREATELIST) chunk->ckid = FOURCC_LIST;
    // dwDataOffset is just after the 8-byte header. For a list it points at the form type, so the
    // size that mmioAscend patches includes those 4 bytes, as RIFF requires.
    int64_t const dataOffset = f->position + 8;
    if (dataOffset > LONG_MAX) return MMIOERR_CANNOTWRITE;
    // The caller's cksize is written for now; mmioAscend overwrites it once the data is written.
    if (!writeDword(*f, chunk->ckid) || !writeDword(*f, chunk->cksize)) return MMIOERR_CANNOTWRITE;
    if (list && !writeDword(*f, chunk->fccType)) return MMIOERR_CANNOTWRITE;
    chunk->dwDataOffset = static_cast<DWORD>(dataOffset);
    chunk->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}
