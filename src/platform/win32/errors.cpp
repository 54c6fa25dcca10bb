/*
 * Keeps a per-thread last-error code, maps the host's errno values to Win32 codes and formats text
 * for a fixed set of system codes. A failing file call goes through setLastErrorFromErrno, which
 * reads errno, translates it and stores it for GetLastError. FormatMessageA turns such a code into
 * text, allocating the result with LocalAlloc when asked, so the caller releases it with
 * LocalFree.
 */
#include "windows.h"
#include "win32/error_internals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// thread_local, so each thread sees only the codes it set itself; it starts out as ERROR_SUCCESS.
thread_local DWORD lastError = ERROR_SUCCESS;

// Text for the codes FormatMessageA knows; nullptr for any other, which then gets generic text.
char const * systemMessage(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return "Incorrect function.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_SHARING_VIOLATION: return "The process cannot access the file because it is being used by another process.";
    case ERROR_HANDLE_EOF: return "Reached the end of the file.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_NOT_OWNER: return "Attempt to release mutex not owned by caller.";
    case ERROR_TIMEOUT: return "This operation returned because the timeout period expired.";
    case ERROR_CANT_ACCESS_FILE: return "The file cannot be accessed by the system.";
    default: return nullptr;
    }
}
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

namespace platform {
namespace win32 {

// Several errno values share one code, e.g. EACCES, EPERM, EROFS and EISDIR all give
// ERROR_ACCESS_DENIED; any errno not listed becomes ERROR_INVALID_FUNCTION.
DWORD errorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_INVALID_FUNCTION;
    }
}

// Must run straight after the failing call, before anything else can change errno.
DWORD setLastErrorFromErrno() {
    DWORD code = errorFromErrno(errno);
    SetLastError(code);
    return code;
}

}  // namespace win32
}  // namespace platform

// Only FORMAT_MESSAGE_FROM_SYSTEM is supported; source, language and arguments are ignored, so no
// inserts are expanded. The result is the text's length without its terminator.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void *) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char const * known = systemMessage(messageId);
    // An unknown code 1234 gives "Unknown error 1234.\r\n"; every message ends in CR LF.
    std::string text = known ? std::string(known) : "Unknown error " + std::to_string(messageId) + ".";
    text += "\r\n";
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really a char ** that receives the LocalAlloc
    // copy, and size is not checked.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        if (!buffer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        char * copy = static_cast<char *>(LocalAlloc(LMEM_FIXED, text.size() + 1));
        if (!copy) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *reinterpret_cast<char **>(buffer) = copy;
        return static_cast<DWORD>(text.size());
    }
    // Size must exceed the text's length to hold the terminator: "Access is denied.\r\n" is 19
    // characters, so it needs 20.
    if (!buffer || size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // A request for zero bytes allocates one, so success never returns null; LMEM_ZEROINIT
    // zero-fills through calloc, and the HLOCAL is the plain heap pointer.
    void * mem = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!mem) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return mem;
}

// Always returns null, which reports success.
HLOCAL LocalFree(HLOCAL mem) {
    std::free(mem);
    return nullptr;
}
