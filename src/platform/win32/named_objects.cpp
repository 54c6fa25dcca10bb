#include "windows.h"
#include "win32/error_internals.h"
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
#include <random>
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
// may enter: whoever made it could see or take the user's mutexes. -1 with
// errno set on failure (EACCES for a directory refused).
int openPrivateDirectory(int parent, char const * name) {
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) errno = EACCES;  // a link or a file in its place
    if (fd >= 0 && !privateDirectory(fd)) {
        close(fd);
        fd = -1;
        errno = EACCES;
    }
    return fd;
}

// The user's directory of named objects: inside the user's runtime directory
// when the session has one, else in the temporary directory under a name
// that holds the user's id. Sets path to where it is; -1 with errno set on
// failure.
int openPlace(std::string & path) {
    char const * runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        int base = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (base >= 0) {
            bool usable = privateDirectory(base);
            int place = usable ? openPrivateDirectory(base, "core-platform") : -1;
            int const error = errno;
            close(base);
            errno = error;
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
    int const error = errno;
    close(base);
    errno = error;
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

// The Win32 error for a failed open of the directory or of a file in it.
// What the system gives no better name for (a symbolic link where the file
// should be, say) is a refusal.
DWORD errorOf(int err) {
    DWORD const error = errorFromErrno(err);
    return error == ERROR_INVALID_FUNCTION ? ERROR_ACCESS_DENIED : error;
}

// The files this process has open, by file name, and the directory new names
// go to. Its lock is taken after every other lock of the layer and never held
// while taking another.
struct OpenFiles {
    struct Entry {
        std::weak_ptr<NamedMutexFile> file;
        int fd;  // the file's descriptor, for a forked child to close when the file was closing
    };
    std::mutex lock;
    std::map<std::string, Entry> files;
    std::shared_ptr<ObjectDirectory> directory;
};

OpenFiles & openFiles() {
    static OpenFiles * instance = new OpenFiles;  // outlives static destructors
    return *instance;
}

}  // namespace

// The user's directory of named objects: one descriptor, shared by every name
// the process opens in it. Its stream also keeps the place where the sweep for
// stale files left off. Used with the open files' lock held.
class ObjectDirectory {
public:
    ObjectDirectory(DIR * stream, struct stat const & st)
        : stream_(stream), device_(st.st_dev), inode_(st.st_ino), pid_(getpid()) {}
    ~ObjectDirectory() { closedir(stream_); }
    ObjectDirectory(ObjectDirectory const &) = delete;
    ObjectDirectory & operator=(ObjectDirectory const &) = delete;

    int fd() const { return dirfd(stream_); }
    bool is(struct stat const & st) const { return st.st_dev == device_ && st.st_ino == inode_; }

    // Looks at a few more of the directory's files and removes those of names
    // that no living process has open, but for the ones this process has open
    // or is opening (another descriptor of those, once closed, would drop the
    // process's locks). Whoever opens a file meanwhile opens the name anew, as
    // after a last close. Each call costs the same however many files there
    // are; as each name made looks at two, a pass over n files ends within
    // n / 2 names made, before the files left behind meanwhile could double.
    void sweep(std::map<std::string, OpenFiles::Entry> const & mine, std::string const & opening) {
        if (!ownStream()) return;
        constexpr int kChecks = 2;   // files opened at most
        constexpr int kReads = 64;  // entries read at most
        int checked = 0;
        bool rewound = false;
        for (int read = 0; checked < kChecks && read < kReads;) {
            dirent * entry = readdir(stream_);
            if (!entry) {
                if (rewound) break;
                rewinddir(stream_);
                rewound = true;
                continue;
            }
            ++read;
            std::string const name = entry->d_name;
            if (name.compare(0, 6, "mutex.") != 0 || name == opening || mine.count(name)) continue;
            ++checked;
            int fd = openat(this->fd(), name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) continue;
            struct stat st;
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) removeWhenUnused(this->fd(), name, fd);
            close(fd);
        }
    }

private:
    // A stream of this process's own, placed where its sweep begins. A forked
    // child's descriptor shares its place in the listing with the parent's, so
    // the child opens the directory again. A process's first sweep begins at a
    // random entry: processes that make a name or two each still reach every
    // file in time.
    bool ownStream() {
        if (pid_ != getpid()) {
            int fd = openat(this->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR * fresh = fd >= 0 ? fdopendir(fd) : nullptr;
            if (!fresh) {
                if (fd >= 0) close(fd);
                return false;
            }
            closedir(stream_);
            stream_ = fresh;
            pid_ = getpid();
            placed_ = false;
        }
        if (!placed_) {
            placed_ = true;
            std::minstd_rand random(static_cast<unsigned>(getpid()) ^
                                    static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
            long chosen = telldir(stream_);
            unsigned long seen = 0;
            for (long at = chosen; readdir(stream_); at = telldir(stream_)) {
                // Each entry is the start with the same chance, in one pass.
                if (std::uniform_int_distribution<unsigned long>(0, seen++)(random) == 0) chosen = at;
            }
            seekdir(stream_, chosen);
        }
        return true;
    }

    DIR * stream_;
    dev_t device_;
    ino_t inode_;
    pid_t pid_;
    bool placed_ = false;
};

namespace {

// The user's directory, lock held. The one already open serves while it is
// still the place; one removed, replaced, or no longer the place that the
// environment names is left to the names opened in it. Null with the last
// error set on failure.
std::shared_ptr<ObjectDirectory> currentDirectory(OpenFiles & files) {
    std::string path;
    int fd = openPlace(path);
    if (fd < 0) {
        SetLastError(errorOf(errno));
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && files.directory && files.directory->is(st)) {
        close(fd);
        return files.directory;
    }
    DIR * stream = fdopendir(fd);
    if (!stream) {
        SetLastError(errorOf(errno));
        close(fd);
        return nullptr;
    }
    files.directory = std::make_shared<ObjectDirectory>(stream, st);
    return files.directory;
}

// Opens the file of a name in the directory and passes its gate: openers pass
// one at a time, so that of two processes creating a name at once exactly one
// finds it new. Returns the descriptor, holding the gate and the process's
// read lock on the open byte; -1 with the last error set.
int enterName(int directory, std::string const & fileName, bool create) {
    for (;;) {
        int fd = openat(directory, fileName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            SetLastError(errorOf(errno));
            return -1;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return -1;
        }
        bool locked = lockByte(fd, F_WRLCK, kGateByte) && lockByte(fd, F_RDLCK, kOpenByte);
        if (locked && stillNamed(directory, fileName, fd)) return fd;
        bool const busy = locked || lockBusy();
        close(fd);  // drops what it took
        if (!busy) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return -1;
        }
        if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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

NamedMutexFile::NamedMutexFile(std::string fileName, std::shared_ptr<ObjectDirectory> directory, int fd)
    : fileName_(std::move(fileName)), directory_(std::move(directory)), fd_(fd), pid_(getpid()) {}

NamedMutexFile::~NamedMutexFile() {
    OpenFiles & open = openFiles();
    std::lock_guard<std::mutex> guard(open.lock);
    // The last process to close the name removes its file. An opener that
    // finds the file gone, or another in its place, opens the name anew. A
    // child that began without the fork handlers leaves its parent's
    // descriptor open: it may hold the file through another one by now.
    if (live()) {
        removeWhenUnused(directory_->fd(), fileName_, fd_);
        close(fd_);  // drops the process's locks on it
    }
    auto it = open.files.find(fileName_);
    if (it != open.files.end() && it->second.file.expired()) open.files.erase(it);
}

bool NamedMutexFile::open(ObjectName const & name, bool create, bool takeOwnerIfNew, Opened & out) {
    std::string const fileName = fileNameOf(name);
    OpenFiles & files = openFiles();
    // Declared first, so that they are let go after the lock: either may be
    // the last reference, whose end takes the lock.
    std::shared_ptr<NamedMutexFile> existing;
    std::shared_ptr<NamedMutexFile> lost;
    std::unique_lock<std::mutex> guard(files.lock);
    // One descriptor per file per process. One whose last user is closing it
    // right now is waited for: two at once would drop each other's locks.
    for (;;) {
        auto it = files.files.find(fileName);
        if (it == files.files.end()) break;
        existing = it->second.file.lock();
        if (existing) break;
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        guard.lock();
    }
    // A file lost to the process stays with the handles that had it; the name
    // is opened anew.
    if (existing && !existing->live()) lost = std::move(existing);

    std::shared_ptr<ObjectDirectory> directory;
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
        directory = currentDirectory(files);
        if (!directory) return false;
        fd = enterName(directory->fd(), fileName, create);
        if (fd < 0) return false;
    }

    bool const others = othersLock(fd, kOpenByte);
    bool ownerTaken = false;
    if (!others && create) {
        // A new mutex: what the file says is the past of processes that ended.
        writeState(fd, State::Free);
        if (takeOwnerIfNew) ownerTaken = lockByte(fd, F_WRLCK, kOwnerByte);
    }
    lockByte(fd, F_UNLCK, kGateByte);
    if (!others && !create) {
        // Left behind by processes that have ended: the name does not exist.
        if (!existing) {
            removeWhenUnused(directory->fd(), fileName, fd);
            close(fd);
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // A good moment to remove some of the files that such processes left.
    if (!others && !existing) directory->sweep(files.files, fileName);

    if (!existing) {
        existing.reset(new NamedMutexFile(fileName, std::move(directory), fd));
        files.files[fileName] = OpenFiles::Entry{existing, fd};
    }
    out.file = std::move(existing);
    out.othersHaveIt = others;
    out.ownerTaken = ownerTaken;
    return true;
}

void NamedMutexFile::reattach() {
    pid_ = getpid();
    if (fd_ < 0) return;
    // The inherited descriptor serves: locks belong to the process, not to it.
    if (lockByte(fd_, F_RDLCK, kOpenByte) && stillNamed(directory_->fd(), fileName_, fd_)) return;
    close(fd_);  // drops whatever the child took; the parent's locks are its own
    fd_ = -1;
    // Removed in between by the parent's last close or by a sweep: the name is
    // made again, as CreateMutex would make it.
    std::shared_ptr<ObjectDirectory> directory = currentDirectory(openFiles());
    int fd = directory ? enterName(directory->fd(), fileName_, true) : -1;
    if (fd < 0) {
        lostError_ = GetLastError();
        return;
    }
    if (!othersLock(fd, kOpenByte)) writeState(fd, State::Free);
    lockByte(fd, F_UNLCK, kGateByte);
    directory_ = std::move(directory);
    fd_ = fd;
}

void reattachNamedFilesAfterFork() {
    DWORD const error = GetLastError();  // fork is no call of the layer's
    OpenFiles & open = openFiles();
    for (auto it = open.files.begin(); it != open.files.end();) {
        std::shared_ptr<NamedMutexFile> file = it->second.file.lock();
        if (!file) {
            // Being closed by a thread of the parent that the child has not.
            close(it->second.fd);
            it = open.files.erase(it);
            continue;
        }
        file->reattach();
        it->second.fd = file->fd_;
        ++it;
    }
    SetLastError(error);
}

bool NamedMutexFile::live() const { return fd_ >= 0 && pid_ == getpid(); }

DWORD NamedMutexFile::lostError() const { return fd_ < 0 ? lostError_ : ERROR_INVALID_HANDLE; }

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
