// Files created anew for writing: enough for crash dumps.
#include "windows.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A kernel object owning one POSIX descriptor opened for writing; destroying the object closes it.
// WriteFile finds it with objectAs, so only handles made by CreateFileA below can be written
// through.
class WriteOnlyFile : public platform::win32::KernelObject {
public:
    explicit WriteOnlyFile(int fd) : fd(fd) {}
    ~WriteOnlyFile() override { ::close(fd); }
    int const fd;
};

// Turns every backslash into a slash so a Windows-style path opens on the host, e.g.
// "dumps\\a.dmp" becomes "dumps/a.dmp"; nothing else in the path is changed.
std::string localPath(char const * path) {
    std::string local = path;
    for (char & c : local) {
        if (c == '\\') c = '/';
    }
    return local;
}

}  // namespace

// Supports only the one mode a crash dump needs: write access that creates the file or truncates
// an existing one, with mode 0644 before the umask. Share mode, security, flags and template are
// ignored.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition, DWORD,
                   HANDLE) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Any other access or disposition fails with ERROR_CALL_NOT_IMPLEMENTED rather than opening
    // the file in a different way.
    if (access != GENERIC_WRITE || creationDisposition != CREATE_ALWAYS) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(localPath(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        platform::win32::setLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return platform::win32::openHandle(std::make_shared<WriteOnlyFile>(fd));
}

// Writes the whole buffer, looping over short writes and retrying on EINTR; if a write fails
// partway, bytesWritten reports how much already reached the file.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED) {
    auto object = platform::win32::objectAs<WriteOnlyFile>(file);
    if (bytesWritten) *bytesWritten = 0;
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto const * bytes = static_cast<char const *>(buffer);
    DWORD done = 0;
    while (done < bytesToWrite) {
        ssize_t n = ::write(object->fd, bytes + done, bytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            platform::win32::setLastErrorFromErrno();
            if (bytesWritten) *bytesWritten = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten) *bytesWritten = done;
    return TRUE;
}

// TMPDIR, else /tmp, with a closing separator.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
    char const * env = std::getenv("TMPDIR");
    std::string path = env && *env ? env : "/tmp";
    if (path.back() != '/') path += '/';
    // Too small a buffer gets back the size needed with the terminator and is left untouched:
    // "/tmp/" needs 6, so a length of 5 returns 6, while 6 copies it and returns 5.
    if (!buffer || bufferLength <= path.size()) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
