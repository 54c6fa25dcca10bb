#pragma once
// Helpers shared by the file family's sources; not for the engine.
#include "platform/win32/types.h"
#include "win32/handle_internals.h"

#include <string>
#include <sys/stat.h>

namespace platform {
namespace win32 {
namespace files {

// Checks a path argument: null gives ERROR_INVALID_PARAMETER, an empty path ERROR_PATH_NOT_FOUND and a character
// Windows forbids in names ERROR_INVALID_NAME. '*' and '?' pass only in the
// last component when wildcards are allowed. Sets the last error on failure.
bool checkPath(char const * path, bool wildcardsInLastComponent = false);

// UTF-8 text of a wide path; false (ERROR_INVALID_NAME) for a code point that
// has none.
bool narrowPath(wchar_t const * path, std::string & out);

// Sets the last error for a failed call on a host path from errno, telling a
// missing file (ERROR_FILE_NOT_FOUND) from a missing directory on the way
// (ERROR_PATH_NOT_FOUND). Returns the code.
DWORD setLastErrorForPath(std::string const & host, int err);

// Win32 attributes of a file described by stat.
DWORD attributesOf(struct stat const & st);
FILETIME fileTimeOf(struct timespec const & t);

// ASCII letters compared without regard to case.
bool equalsNoCase(std::string const & a, std::string const & b);
bool lessNoCase(std::string const & a, std::string const & b);

// An open file. Open files of this process register by device and inode so
// that share modes are honoured between handles.
class FileObject : public KernelObject {
public:
    FileObject(int fd, bool canRead, bool canWrite, DWORD share, struct stat const & st);
    ~FileObject() override;

    int fd() const { return fd_; }
    bool canRead() const { return canRead_; }
    bool canWrite() const { return canWrite_; }

private:
    int fd_;
    bool canRead_;
    bool canWrite_;
    DWORD share_;
    dev_t device_;
    ino_t inode_;
    friend bool shareConflict(struct stat const &, bool, bool, DWORD);
    friend bool openWithoutShare(struct stat const &, DWORD);
};

// Files created inside the fatal-signal handler: they take no handle-table
// entry (that allocates and locks) but one of a few fixed slots. Closes the
// handle when it is one of them.
bool closeCrashFile(HANDLE handle);

// Whether opening the file with this access and share mode collides with an
// open handle. The caller holds shareLock().
bool shareConflict(struct stat const & st, bool read, bool write, DWORD share);
// Whether some open handle of the file does not share the given right.
bool openWithoutShare(struct stat const & st, DWORD shareFlag);
// Held across "check, then open" so that the check stays true.
void lockShares();
void unlockShares();

}  // namespace files
}  // namespace win32
}  // namespace platform
