/*
 * Implements Win32 file, directory and path calls on POSIX file descriptors, turning Win32 paths
 * into host paths and errno values into Win32 last-error codes. Each open file is a FileObject
 * kept in a process-wide list, and createFile, DeleteFileA, MoveFileExA and ReplaceFileA hold the
 * share lock while they check that list and then act, so Win32 share modes are enforced between
 * handles of this process. ReadFile, WriteFile, the seek calls and the size calls reach the
 * descriptor through the handle table. Inside the fatal-signal handler, CreateFileA instead takes
 * one of four fixed crash slots, which WriteFile and closeCrashFile then use without locking or
 * allocating.
 */
#include "windows.h"
#include "win32/file_internals.h"
#include "win32/error_internals.h"
#include "win32/handle_internals.h"
#include "win32/crash_report.h"
#include "win32/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace win32 {
namespace files {

namespace {

// The slots of the files created inside the fatal-signal handler. Their
// handle values lie below the first one the handle table gives out.
constexpr int kCrashFileSlots = 4;
constexpr uintptr_t kFirstCrashHandle = 0x10;
// One descriptor per slot, -1 when free; slots are claimed by compare-and-swap and released by
// exchange, never through a lock.
std::atomic<int> crashFileFds[kCrashFileSlots] = {-1, -1, -1, -1};

// Maps a handle value to its crash slot, or -1. Example: 0x18 gives (0x18 - 0x10) / 4 = 2; 0x19
// fails the multiple-of-4 test; 0x20 lies past the last slot, which is 0x1C.
int crashFileSlot(HANDLE handle) {
    uintptr_t const value = reinterpret_cast<uintptr_t>(handle);
    if (value < kFirstCrashHandle || value >= kFirstCrashHandle + 4 * kCrashFileSlots || value % 4) return -1;
    return static_cast<int>((value - kFirstCrashHandle) / 4);
}

// The path as written with '/' for '\' (no case-blind lookup: that reads
// directories into strings), then open(2), which is safe in a handler.
HANDLE createCrashFile(char const * name, DWORD access, DWORD disposition, DWORD flags) {
    char path[4096];
    size_t const length = name ? std::strlen(name) : 0;
    // A path that is empty or too long for the stack buffer, or an unknown disposition, fails with
    // no last error set, since nothing here may allocate.
    if (length == 0 || length >= sizeof path || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return INVALID_HANDLE_VALUE;
    // Runs through i == length so the terminating NUL is copied as well.
    for (size_t i = 0; i <= length; ++i) path[i] = name[i] == '\\' ? '/' : name[i];
    bool const read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    bool const write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    // Access bits map to open modes as in createFile, but no share check or existence check is
    // made here.
    int oflags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    if (disposition == CREATE_NEW) oflags |= O_CREAT | O_EXCL;
    if (disposition == CREATE_ALWAYS) oflags |= O_CREAT | O_TRUNC;
    if (disposition == OPEN_ALWAYS) oflags |= O_CREAT;
    if (disposition == TRUNCATE_EXISTING) oflags |= O_TRUNC;
    int const fd = open(path, oflags, (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    // compare_exchange_strong claims the first slot still holding -1, so two handlers running at
    // once never get the same slot.
    for (int slot = 0; slot < kCrashFileSlots; ++slot) {
        int free = -1;
        if (crashFileFds[slot].compare_exchange_strong(free, fd))
            return reinterpret_cast<HANDLE>(kFirstCrashHandle + 4 * static_cast<uintptr_t>(slot));
    }
    // No slot is free, so the descriptor is closed rather than leaked.
    close(fd);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// Returns false for a handle outside the crash range, so the caller can go on to close it as an
// ordinary handle.
bool closeCrashFile(HANDLE handle) {
    int const slot = crashFileSlot(handle);
    if (slot < 0) return false;
    // Exchanging in -1 frees the slot in one step; closing the same handle a second time finds -1
    // and returns false.
    int const fd = crashFileFds[slot].exchange(-1);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

namespace {
std::recursive_mutex & shareMutex() {
    static std::recursive_mutex * instance = new std::recursive_mutex;  // outlives static destructors
    return *instance;
}

// Leaked for the same reason as the mutex, so FileObjects destroyed late during exit still find
// the list.
std::vector<FileObject *> & openFiles() {
    static std::vector<FileObject *> * instance = new std::vector<FileObject *>;
    return *instance;
}

// Holds the share lock for a scope. The mutex is recursive because createFile already holds it
// when it constructs a FileObject, whose constructor locks it again.
struct ShareGuard {
    ShareGuard() { lockShares(); }
    ~ShareGuard() { unlockShares(); }
    ShareGuard(ShareGuard const &) = delete;
    ShareGuard & operator=(ShareGuard const &) = delete;
};
}  // namespace

void lockShares() { shareMutex().lock(); }
void unlockShares() { shareMutex().unlock(); }

// Registers the new file under the lock, so a share check running at the same time either sees it
// whole or not at all.
FileObject::FileObject(int fd, bool canRead, bool canWrite, DWORD share, struct stat const & st)
    : fd_(fd), canRead_(canRead), canWrite_(canWrite), share_(share), device_(st.st_dev), inode_(st.st_ino) {
    ShareGuard guard;
    openFiles().push_back(this);
}

// Unregisters first, under the lock, and closes the descriptor only after the lock is released.
FileObject::~FileObject() {
    {
        ShareGuard guard;
        std::vector<FileObject *> & all = openFiles();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == this) {
                all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    if (fd_ >= 0) close(fd_);
}

// Conflicts run both ways. Example: a handle open for reading with share FILE_SHARE_READ blocks a
// new writer, because FILE_SHARE_WRITE is missing from its share; a new reader asking share 0 is
// blocked by any open reader.
bool shareConflict(struct stat const & st, bool read, bool write, DWORD share) {
    for (FileObject const * other : openFiles()) {
        if (other->device_ != st.st_dev || other->inode_ != st.st_ino) continue;
        if (!other->canRead_ && !other->canWrite_) continue;  // attributes only
        if (read && !(other->share_ & FILE_SHARE_READ)) return true;
        if (write && !(other->share_ & FILE_SHARE_WRITE)) return true;
        if (other->canRead_ && !(share & FILE_SHARE_READ)) return true;
        if (other->canWrite_ && !(share & FILE_SHARE_WRITE)) return true;
    }
    return false;
}

// Unlike shareConflict, this also counts handles opened for attributes only.
bool openWithoutShare(struct stat const & st, DWORD shareFlag) {
    for (FileObject const * other : openFiles()) {
        if (other->device_ == st.st_dev && other->inode_ == st.st_ino && !(other->share_ & shareFlag)) return true;
    }
    return false;
}

}  // namespace files
}  // namespace win32
}  // namespace platform

using platform::win32::files::FileObject;
using platform::win32::files::ShareGuard;
namespace files = platform::win32::files;

namespace {

// Directories never count as read-only here; only a regular file whose attributes carry
// FILE_ATTRIBUTE_READONLY does.
bool readOnlyFile(struct stat const & st) {
    return !S_ISDIR(st.st_mode) && (files::attributesOf(st) & FILE_ATTRIBUTE_READONLY);
}

// Sets ERROR_INVALID_HANDLE when the handle is unknown or refers to another kind of kernel object.
std::shared_ptr<FileObject> fileOf(HANDLE handle) {
    std::shared_ptr<FileObject> file = platform::win32::objectAs<FileObject>(handle);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The file behind a handle when it was opened for writing.
std::shared_ptr<FileObject> writableFile(HANDLE handle) {
    std::shared_ptr<FileObject> file = fileOf(handle);
    if (file && !file->canWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// The file a ReadFile or WriteFile call moves bytes through, after checking its arguments.
std::shared_ptr<FileObject> transferFile(HANDLE handle, void const * buffer, DWORD bytes, LPOVERLAPPED overlapped,
                                         bool write) {
    std::shared_ptr<FileObject> file = fileOf(handle);
    if (!file) return nullptr;
    // Overlapped I/O is refused. A null buffer is allowed only with a zero byte count.
    if (overlapped || (!buffer && bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!(write ? file->canWrite() : file->canRead())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// Files are read and written as regular files: a FIFO blocks its open and its
// reads for ever, and a device (/dev/zero) never ends or reads as empty. Only
// writing to a character device (/dev/null) is let through.
bool openableKind(struct stat const & st, bool read) {
    // Example: /dev/null opened for reading is refused, but opened for writing only it is
    // accepted.
    return S_ISREG(st.st_mode) || (!read && S_ISCHR(st.st_mode));
}

// A kernel file (/proc/self/status) is regular and says it is empty whatever
// it holds, so a reader that goes by the size would read it as empty.
bool sizeIsTrue(int fd, struct stat const & st) {
    // pread reads at offset 0 without moving the file position. A zero return means the file
    // really is empty; a byte read means its size of 0 does not hold.
    if (st.st_size != 0) return true;
    char byte;
    if (pread(fd, &byte, 1, 0) == 0) return true;
    struct stat again;
    return fstat(fd, &again) == 0 && again.st_size != 0;  // written to meanwhile
}

// open(2) that cannot block on a FIFO, then a check of what it opened (the
// path may have changed since it was examined). -1 with the last error and
// errno set on failure.
int openChecked(std::string const & host, int oflags, mode_t mode, bool read, struct stat & opened) {
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO. It is cleared again further down
    // once the file is known to be regular or a writable character device.
    int const fd = open(host.c_str(), oflags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        int const err = errno;
        if (err == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
        } else {
            files::setLastErrorForPath(host, err);
        }
        // errno is restored after the last error is set, so callers such as openFileDescriptor can
        // still read it.
        errno = err;
        return -1;
    }
    int err = 0;
    DWORD refusal = ERROR_SUCCESS;
    // The checks run on the opened descriptor, not on the earlier stat, because the path may now
    // name another file.
    if (fstat(fd, &opened) != 0) {
        err = errno;
    } else if (S_ISDIR(opened.st_mode)) {
        err = EISDIR;
    } else if (!openableKind(opened, read) || (read && !sizeIsTrue(fd, opened))) {
        err = EINVAL;
        refusal = ERROR_CANT_ACCESS_FILE;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        err = errno;
    }
    if (err == 0) return fd;
    close(fd);
    // A refusal code wins over the errno mapping, so a FIFO gives ERROR_CANT_ACCESS_FILE rather
    // than the code for EINVAL.
    SetLastError(refusal != ERROR_SUCCESS ? refusal : platform::win32::errorFromErrno(err));
    errno = err;
    return -1;
}

HANDLE createFile(std::string const & name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    bool const read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    bool const write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    // TRUNCATE_EXISTING needs write access; other values outside the CREATE_NEW..TRUNCATE_EXISTING
    // range are invalid.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !write)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string const host = platform::win32::hostPath(name);

    // The lock is held from the stat until the FileObject is registered, so no other open of this
    // process can slip in between the share check and the open.
    ShareGuard guard;
    struct stat st;
    bool const exists = stat(host.c_str(), &st) == 0;
    // Any stat failure other than a missing entry, such as a missing directory on the way or a
    // permission error, ends the call here.
    if (!exists && errno != ENOENT) {
        files::setLastErrorForPath(host, errno);
        return INVALID_HANDLE_VALUE;
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        if (!openableKind(st, read)) {
            SetLastError(ERROR_CANT_ACCESS_FILE);
            return INVALID_HANDLE_VALUE;
        }
        bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
        // Truncating counts as writing: CREATE_ALWAYS on a read-only file is refused even when
        // only read access was asked for.
        if ((write || truncates) && readOnlyFile(st)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // Opening for attributes only takes part in no sharing check.
        bool usesData = read || write || truncates;
        if (usesData && files::shareConflict(st, read, write || truncates, share)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
        files::setLastErrorForPath(host, ENOENT);
        return INVALID_HANDLE_VALUE;
    }

    int oflags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: break;
    }
    // open(2) truncates only with write access, so a truncating open with read access alone is
    // made read-write; the FileObject still records canWrite false, so WriteFile on it is refused.
    if ((oflags & O_TRUNC) && !write) oflags = (oflags & ~O_RDONLY) | O_RDWR;
    mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    struct stat opened;
    int fd = openChecked(host, oflags, mode, read, opened);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    if (flags & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (flags & FILE_FLAG_RANDOM_ACCESS) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // The FileObject records the device and inode from the opened descriptor, so later share
    // checks match the file actually opened.
    HANDLE handle = platform::win32::openHandle(std::make_shared<FileObject>(fd, read, write, share, opened));
    // Win32 reports success on an existing file for CREATE_ALWAYS and OPEN_ALWAYS as
    // ERROR_ALREADY_EXISTS; every other success clears the last error.
    bool reportsExisting = exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// The target is computed first and checked before the final move. Example: at position 100,
// FILE_CURRENT with -150 gives -50, so ERROR_NEGATIVE_SEEK is set and the position stays 100.
bool seek(HANDLE handle, LONGLONG distance, DWORD method, LONGLONG & position) {
    std::shared_ptr<FileObject> file = fileOf(handle);
    if (!file) return false;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    off_t base = 0;
    if (whence != SEEK_SET) {
        // For SEEK_END this lseek also moves the file to its end before the target is checked.
        base = lseek(file->fd(), 0, whence);
        if (base < 0) {
            platform::win32::setLastErrorFromErrno();
            return false;
        }
    }
    LONGLONG target = static_cast<LONGLONG>(base) + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (lseek(file->fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
        platform::win32::setLastErrorFromErrno();
        return false;
    }
    position = target;
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool fileSize(HANDLE handle, ULONGLONG & size) {
    std::shared_ptr<FileObject> file = fileOf(handle);
    if (!file) return false;
    struct stat st;
    if (fstat(file->fd(), &st) != 0) {
        platform::win32::setLastErrorFromErrno();
        return false;
    }
    size = static_cast<ULONGLONG>(st.st_size);
    SetLastError(ERROR_SUCCESS);
    return true;
}

// Existing path's stat after name checks and case resolution.
bool statPath(char const * name, std::string & host, struct stat & st) {
    // Each step sets the last error itself when it fails, so callers only return.
    if (!files::checkPath(name)) return false;
    host = platform::win32::hostPath(name);
    if (stat(host.c_str(), &st) != 0) {
        files::setLastErrorForPath(host, errno);
        return false;
    }
    return true;
}

// Existing directory's host path; another kind of file is ERROR_DIRECTORY.
bool directoryPath(char const * name, std::string & host) {
    struct stat st;
    if (!statPath(name, host, st)) return false;
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
    // In the fatal-signal handler the path check and handle table are skipped, because they may
    // allocate or lock.
    if (platform::win32::handlingCrash())
        return files::createCrashFile(fileName, access, creationDisposition, flagsAndAttributes);
    if (!files::checkPath(fileName)) return INVALID_HANDLE_VALUE;
    return createFile(fileName, access, shareMode, creationDisposition, flagsAndAttributes);
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
    std::string narrow;
    // The wide form has no crash path; the name is narrowed to UTF-8 first and then checked like
    // the narrow form.
    if (!files::narrowPath(fileName, narrow) || !files::checkPath(narrow.c_str())) return INVALID_HANDLE_VALUE;
    return createFile(narrow, access, shareMode, creationDisposition, flagsAndAttributes);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    // The count is zeroed before any check, so a failed call reports 0 bytes.
    if (bytesRead) *bytesRead = 0;
    std::shared_ptr<FileObject> file = transferFile(handle, buffer, bytesToRead, overlapped, false);
    if (!file) return FALSE;
    DWORD done = 0;
    char * out = static_cast<char *>(buffer);
    // read may return fewer bytes than asked, so the loop goes on until the request is filled or
    // end of file. EINTR is retried, and on an error the bytes already read are still reported.
    while (done < bytesToRead) {
        ssize_t n = read(file->fd(), out + done, bytesToRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            platform::win32::setLastErrorFromErrno();
            if (bytesRead) *bytesRead = done;
            return FALSE;
        }
        if (n == 0) break;  // end of file: success with fewer bytes
        done += static_cast<DWORD>(n);
    }
    if (bytesRead) *bytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    // A crash file is written with nothing but write(2).
    int const crashSlot = files::crashFileSlot(handle);
    // A crash handle skips the handle table. Its descriptor is loaded from the slot, and -1 means
    // the slot was closed or never opened.
    int fd = crashSlot >= 0 ? files::crashFileFds[crashSlot].load() : -1;
    std::shared_ptr<FileObject> file;
    if (crashSlot < 0) {
        file = transferFile(handle, buffer, bytesToWrite, overlapped, true);
        if (!file) return FALSE;
        fd = file->fd();
    } else if (fd < 0 || overlapped || (!buffer && bytesToWrite)) {
        return FALSE;
    }
    DWORD done = 0;
    char const * in = static_cast<char const *>(buffer);
    while (done < bytesToWrite) {
        ssize_t n = write(fd, in + done, bytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            platform::win32::setLastErrorFromErrno();
            if (bytesWritten) *bytesWritten = done;
            return FALSE;
        }
        // write(2) returns at least one byte for a non-zero request unless it fails, so the loop
        // ends.
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten) *bytesWritten = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
    // With a high part, the two 32-bit halves join as unsigned bits into one signed 64-bit
    // distance. Example: high 1 and low 0 give 0x100000000; high -1 and low 0xFFFFFFFF give -1.
    LONGLONG move = distanceHigh
        ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                static_cast<DWORD>(distance))
        : static_cast<LONGLONG>(distance);
    LONGLONG position = 0;
    if (!seek(file, move, moveMethod, position)) return INVALID_SET_FILE_POINTER;
    // Without a high pointer, only positions up to 0xFFFFFFFF can be returned; 0x100000000 fails
    // with ERROR_INVALID_PARAMETER after the file pointer has already moved.
    if (distanceHigh) {
        *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    } else if (position > 0xFFFFFFFFll) {
        SetLastError(ERROR_INVALID_PARAMETER);  // the position does not fit the result
        return INVALID_SET_FILE_POINTER;
    }
    return static_cast<DWORD>(static_cast<ULONGLONG>(position) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD moveMethod) {
    LONGLONG position = 0;
    if (!seek(file, distance.QuadPart, moveMethod, position)) return FALSE;
    if (newPointer) newPointer->QuadPart = position;
    return TRUE;
}

// Example: a size of 0x100000005 returns 5 with the high word 1; when the high pointer is null,
// the high word is dropped.
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
    ULONGLONG size = 0;
    if (!fileSize(file, size)) return INVALID_FILE_SIZE;
    if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER result) {
    ULONGLONG size = 0;
    // A null result pointer is refused before the handle is looked up.
    if (!result) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!fileSize(file, size)) return FALSE;
    result->QuadPart = static_cast<LONGLONG>(size);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    // Needs a handle opened for writing; a read-only handle gives ERROR_ACCESS_DENIED.
    std::shared_ptr<FileObject> file = writableFile(handle);
    if (!file) return FALSE;
    if (fsync(file->fd()) != 0) {
        platform::win32::setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
    std::shared_ptr<FileObject> file = writableFile(handle);
    if (!file) return FALSE;
    // The file is cut or grown to the current position; ftruncate past the end fills the new bytes
    // with zeros.
    off_t position = lseek(file->fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd(), position) != 0) {
        platform::win32::setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
    std::string host;
    struct stat st;
    if (!statPath(fileName, host, st)) return INVALID_FILE_ATTRIBUTES;
    return files::attributesOf(st);
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::string narrow;
    if (!files::narrowPath(fileName, narrow)) return INVALID_FILE_ATTRIBUTES;
    // Narrowing fails with ERROR_INVALID_NAME for a code point that has no UTF-8 text; the narrow
    // form then checks the path.
    return GetFileAttributesA(narrow.c_str());
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (!files::checkPath(pathName)) return FALSE;
    std::string host = platform::win32::hostPath(pathName);
    // Mode 0777 is narrowed by the process umask, as mkdir(2) always does.
    if (mkdir(host.c_str(), 0777) != 0) {
        int err = errno;
        if (err == ENOENT) {
            SetLastError(ERROR_PATH_NOT_FOUND);  // the parent is missing
        } else {
            files::setLastErrorForPath(host, err);
        }
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
    std::string host;
    if (!directoryPath(pathName, host)) return FALSE;
    if (rmdir(host.c_str()) != 0) {
        files::setLastErrorForPath(host, errno);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
    std::string host;
    struct stat st;
    // Locked before the stat, so no handle without FILE_SHARE_DELETE can open between the share
    // check and the unlink.
    ShareGuard guard;
    if (!statPath(fileName, host, st)) return FALSE;
    if (S_ISDIR(st.st_mode) || readOnlyFile(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (files::openWithoutShare(st, FILE_SHARE_DELETE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
        files::setLastErrorForPath(host, errno);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) { return MoveFileExA(existingFileName, newFileName, 0); }

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
    bool const replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    // The lock covers the source and target checks and the rename, as in DeleteFileA.
    ShareGuard guard;
    std::string from;
    struct stat st;
    if (!statPath(existingFileName, from, st)) return FALSE;
    if (!files::checkPath(newFileName)) return FALSE;
    // Directories skip the delete-share check, since FileObjects are only made for regular files
    // and character devices.
    if (!S_ISDIR(st.st_mode) && files::openWithoutShare(st, FILE_SHARE_DELETE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    std::string to = platform::win32::hostPath(newFileName);
    struct stat target;
    bool replacing = false;
    if (stat(to.c_str(), &target) == 0) {
        // The target path may resolve to the source itself, for example when only the case of the
        // name differs; that case is handled after replacement.
        bool const same = target.st_dev == st.st_dev && target.st_ino == st.st_ino;
        if (!same && replace) {
            // A file is replaced in one step; a directory never is.
            if (S_ISDIR(target.st_mode) || S_ISDIR(st.st_mode) || readOnlyFile(target)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            if (files::openWithoutShare(target, FILE_SHARE_DELETE)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
            replacing = true;
        } else if (!same) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    }
    // rename(2) swaps the target for the source in one step, so the target never goes missing in
    // between.
    if (replacing) {
        if (rename(from.c_str(), to.c_str()) != 0) {
            files::setLastErrorForPath(to, errno);
            return FALSE;
        }
        return TRUE;
    }
    // Any target that still exists here is the source itself, since a different file returned
    // earlier. Example: source ".../dir/a.txt" and new name "dir\A.TXT" resolve to the same host
    // path, so the new host path becomes ".../dir/A.TXT".
    if (stat(to.c_str(), &target) == 0) {
        // The case-blind target is the source itself: only the case of the
        // name changes, so rename to the name as written.
        std::string written = newFileName;
        size_t cut = written.find_last_of("\\/");
        to = to.substr(0, to.find_last_of('/') + 1) + (cut == std::string::npos ? written : written.substr(cut + 1));
    }
    // The name as written equals the source, so there is nothing to rename.
    if (to == from) return TRUE;
    // RENAME_NOREPLACE keeps a file that appeared at the target after the checks from being
    // overwritten; that case fails with EEXIST.
    int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) result = rename(from.c_str(), to.c_str());  // no support in this file system
    if (result != 0) {
        int err = errno;
        if (err == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
        } else {
            files::setLastErrorForPath(to, err);
        }
        return FALSE;
    }
    return TRUE;
}

// Null names are refused here because narrowing needs a string.
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    if (!existingFileName || !newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return MoveFileExA(platform::win32::narrow(existingFileName).c_str(), platform::win32::narrow(newFileName).c_str(),
                       flags);
}

BOOL ReplaceFileA(LPCSTR replacedFileName, LPCSTR replacementFileName, LPCSTR backupFileName, DWORD, LPVOID,
                  LPVOID) {
    // Backup files are not supported, so any backup name is refused.
    if (backupFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShareGuard guard;
    std::string replaced, replacement;
    struct stat old, fresh;
    if (!statPath(replacedFileName, replaced, old) || !statPath(replacementFileName, replacement, fresh)) return FALSE;
    if (S_ISDIR(old.st_mode) || S_ISDIR(fresh.st_mode) || readOnlyFile(old)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (files::openWithoutShare(old, FILE_SHARE_DELETE) || files::openWithoutShare(fresh, FILE_SHARE_DELETE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // The replacement takes the permission bits of the replaced file before renaming over it, so
    // the name keeps its former permissions.
    if (chmod(replacement.c_str(), old.st_mode & 07777) != 0 || rename(replacement.c_str(), replaced.c_str()) != 0) {
        files::setLastErrorForPath(replaced, errno);
        return FALSE;
    }
    return TRUE;
}

BOOL ReplaceFileW(LPCWSTR replacedFileName, LPCWSTR replacementFileName, LPCWSTR backupFileName, DWORD flags,
                  LPVOID exclude, LPVOID reserved) {
    if (!replacedFileName || !replacementFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The narrowed backup name is kept in a local so its pointer stays valid for the whole call.
    std::string const backup = backupFileName ? platform::win32::narrow(backupFileName) : std::string();
    return ReplaceFileA(platform::win32::narrow(replacedFileName).c_str(),
                        platform::win32::narrow(replacementFileName).c_str(), backupFileName ? backup.c_str() : nullptr,
                        flags, exclude, reserved);
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    std::string from;
    struct stat st;
    if (!statPath(existingFileName, from, st)) return FALSE;
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The source is opened with share FILE_SHARE_READ only, so an open writer makes the copy fail
    // with ERROR_SHARING_VIOLATION.
    HANDLE source = createFile(existingFileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (source == INVALID_HANDLE_VALUE) return FALSE;
    if (!files::checkPath(newFileName)) {
        CloseHandle(source);
        return FALSE;
    }
    // Only the read-only attribute is carried over; createFile turns it into mode 0444 for a newly
    // created target.
    DWORD attributes = files::attributesOf(st) & FILE_ATTRIBUTE_READONLY;
    HANDLE target = createFile(newFileName, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, attributes);
    if (target == INVALID_HANDLE_VALUE) {
        // The error is saved before CloseHandle, which may overwrite the last error.
        DWORD error = GetLastError();
        CloseHandle(source);
        SetLastError(error);
        return FALSE;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        // ReadFile fills the buffer unless end of file is reached, so a zero count marks the end
        // of the source.
        if (got == 0) break;
        if (!WriteFile(target, buffer.data(), got, &put, nullptr)) {
            ok = false;
            break;
        }
    }
    // Saved before the handles are closed; it is only restored when a read or write failed.
    DWORD error = GetLastError();
    CloseHandle(source);
    CloseHandle(target);
    if (!ok) {
        SetLastError(error);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Follows the Win32 convention: when the buffer is missing or too small, the size needed including
// the terminator is returned, otherwise the length without it. Example: for "/tmp/", a length of 5
// returns 6, and a length of 6 copies the path and returns 5.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
    char const * base = std::getenv("TMPDIR");
    std::string path = (base && *base) ? base : "/tmp";
    if (path.back() != '/' && path.back() != '\\') path += '/';
    if (!buffer || bufferLength <= path.size()) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
    if (!tempFileName || !files::checkPath(pathName)) return 0;
    std::string directory = pathName;
    std::string host;
    if (!directoryPath(pathName, host)) return 0;
    if (directory.back() != '/' && directory.back() != '\\') directory += '/';
    // Only the first three characters of the prefix are used.
    std::string prefix = prefixString ? std::string(prefixString).substr(0, 3) : std::string();
    // Checks a sample name so that characters of the prefix forbidden in names fail before any
    // file is made.
    if (!files::checkPath((directory + prefix + "0.TMP").c_str())) return 0;

    auto nameFor = [&](UINT number) {
        char hex[16];
        // Only the low 16 bits become the name, in upper-case hex with no leading zeros. Example:
        // 0x1ABCD gives "ABCD.TMP".
        std::snprintf(hex, sizeof(hex), "%X", number & 0xFFFFu);
        return directory + prefix + hex + ".TMP";
    };
    auto publish = [&](std::string const & name) -> bool {
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return true;
    };

    // A non-zero number only builds the name: no file is created, and the low 16 bits are
    // returned.
    if (unique != 0) return publish(nameFor(unique)) ? (unique & 0xFFFFu) : 0;

    // The pid and time pick where the scan begins, so separate processes tend to start at
    // different numbers.
    UINT start = static_cast<UINT>((static_cast<unsigned>(getpid()) * 2654435761u) ^
                                   static_cast<unsigned>(std::time(nullptr))) & 0xFFFFu;
    // At most 65536 tries, each value once; 0 is skipped because a return of 0 means failure.
    for (UINT i = 0; i < 0x10000u; ++i) {
        UINT number = (start + i) & 0xFFFFu;
        if (number == 0) continue;
        std::string name = nameFor(number);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        // CREATE_NEW makes claiming the name atomic, so two callers never get the same file.
        HANDLE file = createFile(name, GENERIC_WRITE, 0, CREATE_NEW, 0);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            publish(name);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        // Only an existing name moves the scan on; any other error ends it with that error.
        if (GetLastError() != ERROR_FILE_EXISTS) return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    std::vector<char> path(4096);
    // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles until the path
    // fits.
    while (!getcwd(path.data(), path.size())) {
        if (errno != ERANGE) {
            platform::win32::setLastErrorFromErrno();
            return 0;
        }
        path.resize(path.size() * 2);
    }
    size_t length = std::strlen(path.data());
    // Same size convention as GetTempPathA: too small returns the length plus one for the
    // terminator.
    if (!buffer || bufferLength <= length) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, path.data(), length + 1);
    return static_cast<DWORD>(length);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
    std::string host;
    // A path that exists but is not a directory fails with ERROR_DIRECTORY before chdir runs.
    if (!directoryPath(pathName, host)) return FALSE;
    if (chdir(host.c_str()) != 0) {
        files::setLastErrorForPath(host, errno);
        return FALSE;
    }
    return TRUE;
}

namespace platform {
namespace win32 {

// Opens read-only with the same kind and size checks as createFile, without a handle or share
// registration; returns -1 with errno and the last error set on failure.
int openFileDescriptor(std::string const & path) {
    struct stat opened;
    return openChecked(hostPath(path), O_RDONLY | O_CLOEXEC, 0, true, opened);
}

}  // namespace win32
}  // namespace platform
