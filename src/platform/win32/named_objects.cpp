#include "windows.h"
#include "win32/named_objects.h"
#include "platform/testing/sync.h"

#include <glib.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace win32 {

namespace {

// The bytes of a mutex's file. Only the first holds data; the others are
// there to be locked (a lock may lie past the end of a file).
constexpr off_t kStateByte = 0;  // how the last owning process left the mutex
constexpr off_t kOpenByte = 1;   // read-locked by each process that has the name open
constexpr off_t kOwnerByte = 2;  // write-locked by the process whose thread owns the mutex
constexpr off_t kGateByte = 3;   // write-locked while a process opens the name

bool lockByte(int fd, short type, off_t at) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    // Never waits: a lock held elsewhere fails at once (EAGAIN or EACCES).
    while (fcntl(fd, F_SETLK, &lock) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Whether a lock failed only because another process holds a conflicting one
// (a file system without record locks fails otherwise, and for good).
bool lockBusy() { return errno == EAGAIN || errno == EACCES; }

// Whether another process holds a lock on the byte. The process's own locks
// never conflict with it, so they do not count.
bool othersLock(int fd, off_t at) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    if (fcntl(fd, F_GETLK, &lock) != 0) return true;  // cannot tell: the safe answer
    return lock.l_type != F_UNLCK;
}

void writeState(int fd, NamedMutexFile::State state) {
    char byte = static_cast<char>(state);
    while (pwrite(fd, &byte, 1, kStateByte) < 0 && errno == EINTR) {
    }
}

NamedMutexFile::State readState(int fd) {
    char byte = 0;
    ssize_t n;
    while ((n = pread(fd, &byte, 1, kStateByte)) < 0 && errno == EINTR) {
    }
    return n == 1 ? static_cast<NamedMutexFile::State>(byte) : NamedMutexFile::State::Free;
}

// A directory of the user's own that nobody else may enter.
bool privateDirectory(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Opens the private directory name inside parent, making it when missing.
// Refuses a symbolic link, a directory of another user and one that others
// may enter: whoever made it could see or take the user's mutexes.
int openPrivateDirectory(int parent, char const * name) {
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && !privateDirectory(fd)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// The user's directory of named objects: inside the user's runtime directory
// when the session has one, else in the temporary directory under a name
// that holds the user's id. Sets path to where it is.
int openPlace(std::string & path) {
    char const * runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        int base = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (base >= 0) {
            bool usable = privateDirectory(base);
            int place = usable ? openPrivateDirectory(base, "core-platform") : -1;
            close(base);
            if (usable) {
                path = std::string(runtime) + "/core-platform";
                return place;
            }
        }
    }
    char const * temporary = std::getenv("TMPDIR");
    if (!temporary || temporary[0] != '/') temporary = "/tmp";
    int base = open(temporary, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return -1;
    std::string name = "core-platform-" + std::to_string(geteuid());
    int place = openPrivateDirectory(base, name.c_str());
    close(base);
    path = std::string(temporary) + "/" + name;
    return place;
}

// The session whose namespace "Local\" names belong to. A process started
// with PLATFORM_SESSION set has a session of its own (so tests that run
// programs side by side keep them apart); the value only feeds the hash.
std::string const & session() {
    static std::string const value = [] {
        char const * v = std::getenv("PLATFORM_SESSION");
        return std::string(v ? v : "");
    }();
    return value;
}

// A file name for an object name: never the name itself, which may hold any
// byte. A few of its safe characters keep the file recognisable; the hash of
// the namespace and the whole name tells names apart.
std::string fileNameOf(ObjectName const & name) {
    std::string hashed = "mutex";
    hashed += '\0';
    hashed += name.global ? std::string("global") : "session " + session();
    hashed += '\0';
    hashed += name.name;
    gchar * sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<guchar const *>(hashed.data()),
                                              hashed.size());
    std::string file = "mutex.";
    for (char c : name.name) {
        if (file.size() == 6 + 24) break;
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        file += safe ? c : '_';
    }
    file += '.';
    file += sum;
    g_free(sum);
    return file;
}

// Whether the name in the directory still leads to the open file: a process
// that closed the name last may have removed it in between.
bool stillNamed(int directory, std::string const & fileName, int fd) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && fstatat(directory, fileName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the file when no other process has the name open: a write lock on
// the open byte (into which the process's own read lock turns) is granted
// only when nobody else holds the byte.
void removeWhenUnused(int directory, std::string const & fileName, int fd) {
    if (lockByte(fd, F_WRLCK, kOpenByte) && stillNamed(directory, fileName, fd))
        unlinkat(directory, fileName.c_str(), 0);
}

// Removes the files of names that no living process has open, but for the
// ones this process has open or is opening (another descriptor of those,
// once closed, would drop the process's locks). Whoever opens a file
// meanwhile opens the name anew, as after a last close.
void sweep(int directory, std::map<std::string, std::weak_ptr<NamedMutexFile>> const & mine,
           std::string const & opening) {
    int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR * entries = fdopendir(listing);
    if (!entries) {
        close(listing);
        return;
    }
    while (dirent * entry = readdir(entries)) {
        std::string const name = entry->d_name;
        if (name.compare(0, 6, "mutex.") != 0 || name == opening || mine.count(name)) continue;
        int fd = openat(directory, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) removeWhenUnused(directory, name, fd);
        close(fd);
    }
    closedir(entries);
}

DWORD errorOf(int err) {
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// The files this process has open, by file name. Its lock is taken after
// every other lock of the layer and never held while taking another.
struct OpenFiles {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<NamedMutexFile>> files;
};

OpenFiles & openFiles() {
    static OpenFiles * instance = new OpenFiles;  // outlives static destructors
    return *instance;
}

}  // namespace

void lockNamedFilesBeforeFork() { openFiles().lock.lock(); }
void unlockNamedFilesAfterFork() { openFiles().lock.unlock(); }

std::string ObjectName::key() const { return (global ? "Global\\" : "Local\\") + name; }

bool parseObjectName(char const * text, ObjectName & out) {
    if (std::strlen(text) > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // The prefixes are the namespace's own names and are read as written.
    std::string name = text;
    out.global = name.compare(0, 7, "Global\\") == 0;
    if (out.global)
        name.erase(0, 7);
    else if (name.compare(0, 6, "Local\\") == 0)
        name.erase(0, 6);
    out.name = std::move(name);
    return true;
}

NamedMutexFile::NamedMutexFile(std::string fileName, int directory, int fd)
    : fileName_(std::move(fileName)), directory_(directory), fd_(fd), pid_(getpid()) {}

NamedMutexFile::~NamedMutexFile() {
    OpenFiles & open = openFiles();
    std::lock_guard<std::mutex> guard(open.lock);
    // The last process to close the name removes its file. An opener that
    // finds the file gone, or another in its place, opens the name anew.
    if (live()) removeWhenUnused(directory_, fileName_, fd_);
    close(fd_);  // drops the process's locks on it
    close(directory_);
    auto it = open.files.find(fileName_);
    if (it != open.files.end() && it->second.expired()) open.files.erase(it);
}

bool NamedMutexFile::open(ObjectName const & name, bool create, bool takeOwnerIfNew, Opened & out) {
    std::string const fileName = fileNameOf(name);
    OpenFiles & files = openFiles();
    // Declared first, so that it is let go after the lock: it may be the last
    // reference, whose end takes the lock.
    std::shared_ptr<NamedMutexFile> existing;
    std::unique_lock<std::mutex> guard(files.lock);
    // One descriptor per file per process. One whose last user is closing it
    // right now is waited for: two at once would drop each other's locks.
    for (;;) {
        auto it = files.files.find(fileName);
        if (it == files.files.end()) break;
        existing = it->second.lock();
        if (existing) break;
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        guard.lock();
    }

    if (existing && !existing->live()) {
        // A forked child's copy of its parent's: known, and left alone.
        out.file = std::move(existing);
        out.othersHaveIt = true;
        out.ownerTaken = false;
        return true;
    }
    int directory = -1;
    int fd = -1;
    if (existing) {
        fd = existing->fd_;
        while (!lockByte(fd, F_WRLCK, kGateByte)) {
            if (!lockBusy()) {
                SetLastError(ERROR_NOT_SUPPORTED);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        std::string place;
        directory = openPlace(place);
        if (directory < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        for (;;) {
            fd = openat(directory, fileName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
            struct stat st;
            if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
                DWORD error = fd < 0 ? errorOf(errno) : ERROR_ACCESS_DENIED;
                if (fd >= 0) close(fd);
                close(directory);
                SetLastError(error);
                return false;
            }
            // Openers pass the gate one at a time, so that of two processes
            // creating a name at once exactly one finds it new.
            bool locked = lockByte(fd, F_WRLCK, kGateByte) && lockByte(fd, F_RDLCK, kOpenByte);
            if (locked && stillNamed(directory, fileName, fd)) break;
            bool const busy = locked || lockBusy();
            close(fd);  // drops what it took
            if (!busy) {
                close(directory);
                SetLastError(ERROR_NOT_SUPPORTED);
                return false;
            }
            if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool const others = othersLock(fd, kOpenByte);
    bool ownerTaken = false;
    if (!others && create) {
        // A new mutex: what the file says is the past of processes that ended.
        writeState(fd, State::Free);
        if (takeOwnerIfNew) ownerTaken = lockByte(fd, F_WRLCK, kOwnerByte);
        // A good moment to remove the files that such processes left.
        if (!existing) sweep(directory, files.files, fileName);
    }
    lockByte(fd, F_UNLCK, kGateByte);
    if (!others && !create) {
        // Left behind by processes that have ended: the name does not exist.
        if (!existing) {
            removeWhenUnused(directory, fileName, fd);
            close(fd);
            close(directory);
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }

    if (!existing) {
        existing.reset(new NamedMutexFile(fileName, directory, fd));
        files.files[fileName] = existing;
    }
    out.file = std::move(existing);
    out.othersHaveIt = others;
    out.ownerTaken = ownerTaken;
    return true;
}

bool NamedMutexFile::live() const { return pid_ == getpid(); }

bool NamedMutexFile::tryTakeOwner(bool & abandoned) {
    if (!lockByte(fd_, F_WRLCK, kOwnerByte)) return false;
    // Held: the owning process ended without releasing it.
    abandoned = readState(fd_) != State::Free;
    return true;
}

void NamedMutexFile::markHeld() { writeState(fd_, State::Held); }

void NamedMutexFile::releaseOwner(State left) {
    writeState(fd_, left);
    lockByte(fd_, F_UNLCK, kOwnerByte);
}

void NamedMutexFile::returnOwner() { lockByte(fd_, F_UNLCK, kOwnerByte); }

}  // namespace win32

std::string testing::namedObjectDirectory() {
    std::string path;
    int fd = win32::openPlace(path);
    if (fd < 0) return std::string();
    close(fd);
    return path;
}

}  // namespace platform
