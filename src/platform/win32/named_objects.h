#pragma once
// Object names, and the files through which a named mutex is seen by the
// other processes of the same user. For the layer's sources only.
//
// Each named mutex has one small file in a directory private to the user.
// Every process that has the name open holds a read lock on one byte of it;
// the process one of whose threads owns the mutex holds a write lock on
// another. The locks are the system's record locks, which belong to a
// process and vanish with it: a process that ends or is killed never leaves
// a name looking alive nor the mutex held. A third byte says how the last
// owning process left the mutex, so the next one can tell it was abandoned.
#include "platform/win32/types.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace platform {
namespace win32 {

// A name as the object namespace reads it. "Local\" is the session's
// namespace, where names without a prefix go too; "Global\" is the global
// one. Either way the objects are the user's own.
struct ObjectName {
    bool global = false;
    std::string name;  // without its prefix

    // Names the object within the process; the same for "Local\x" and "x".
    std::string key() const;
};

// Reads a name as CreateMutex and CreateEvent do. False, with the last error
// set, for a name longer than MAX_PATH.
bool parseObjectName(char const * text, ObjectName & out);

class ObjectDirectory;

// One process's hold on a named mutex's file: the only open descriptor the
// process has of it (closing any other would drop the process's locks).
class NamedMutexFile {
public:
    // How the last owning process left the mutex.
    enum class State : char { Free = 0, Held = 1, Abandoned = 2 };

    struct Opened {
        std::shared_ptr<NamedMutexFile> file;
        bool othersHaveIt = false;  // another living process has the name open
        bool ownerTaken = false;    // takeOwnerIfNew was asked and granted
    };

    // Opens the file of a name. create makes it when no process has it; without
    // create a name no other process has open does not exist
    // (ERROR_FILE_NOT_FOUND). takeOwnerIfNew takes the owner's lock when no
    // other process has the name open, in the same step that finds that out.
    // False, with the last error set, on failure (ERROR_ACCESS_DENIED when the
    // user's directory is not private or cannot be made, the system's own
    // error otherwise, such as ERROR_TOO_MANY_OPEN_FILES).
    static bool open(ObjectName const & name, bool create, bool takeOwnerIfNew, Opened & out);

    NamedMutexFile(NamedMutexFile const &) = delete;
    NamedMutexFile & operator=(NamedMutexFile const &) = delete;
    ~NamedMutexFile();

    // False when the process has no hold on the file: a forked child that
    // could not take one of its own (see reattachNamedFilesAfterFork), or a
    // child that began without the fork handlers. lostError() says why.
    bool live() const;
    DWORD lostError() const;

    // The owner's lock, taken without waiting when no other process holds it.
    // abandoned tells whether the last owning process ended holding the mutex
    // or gave it up abandoned.
    bool tryTakeOwner(bool & abandoned);
    // The process took the mutex for one of its threads.
    void markHeld();
    // Gives up the owner's lock, leaving the mutex in the given state.
    void releaseOwner(State left);
    // Gives up an owner's lock that no thread took, changing nothing.
    void returnOwner();

private:
    friend void reattachNamedFilesAfterFork();

    NamedMutexFile(std::string fileName, std::shared_ptr<ObjectDirectory> directory, int fd);
    void reattach();

    std::string fileName_;
    std::shared_ptr<ObjectDirectory> directory_;  // shared by every file opened in it
    int fd_;
    pid_t pid_;
    DWORD lostError_ = ERROR_SUCCESS;
};

// Around fork: the open files' lock, taken after the waits' locks.
void lockNamedFilesBeforeFork();
void unlockNamedFilesAfterFork();
// In a forked child, with the open files' lock still held: record locks are
// not inherited, so the child takes its own hold on each file it has open,
// and opens anew a name that went away in between. A file it cannot hold is
// lost to it (live() is false).
void reattachNamedFilesAfterFork();

}  // namespace win32
}  // namespace platform
