#pragma once
// Files, directories, directory searches and read-only file mappings.
//
// Paths take '\' and '/' alike. A path that does not exist as written is
// resolved component by component without regard to ASCII case, since game
// data is authored on a case-blind file system. Failures set the Win32 codes
// the engine tests (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_INVALID_NAME, ...).
#include "platform/win32/types.h"

#include <string>

#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132L
#endif

// Access rights
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u

// Share modes
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Creation dispositions
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// Attributes and flags
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFFu))
#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFFu))
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(0xFFFFFFFFu))

// Seek origins
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// File mappings (read-only)
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_WRITE 0x0002u

struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
typedef OVERLAPPED * LPOVERLAPPED;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA * LPWIN32_FIND_DATAA;

// Share modes are honoured between handles of this process. Asynchronous I/O
// is not supported: an OVERLAPPED argument must be null. Only regular files
// are opened: any other kind (a FIFO, a device, a kernel file such as
// /proc/self/status that reads as empty by its size) fails at once with
// ERROR_CANT_ACCESS_FILE, but for write-only access to a character device
// (/dev/null); a directory fails with ERROR_ACCESS_DENIED.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);
BOOL FlushFileBuffers(HANDLE file);
BOOL SetEndOfFile(HANDLE file);

DWORD GetFileAttributesA(LPCSTR fileName);
DWORD GetFileAttributesW(LPCWSTR fileName);
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR pathName);
BOOL DeleteFileA(LPCSTR fileName);
BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
#define MOVEFILE_REPLACE_EXISTING 0x00000001
// With MOVEFILE_REPLACE_EXISTING an existing file (not a directory, nor a
// read-only file) is replaced in one step, so readers see the old file or
// the new one.
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
// The replacement takes the place of the replaced file in one step and keeps
// the replaced file's attributes: here its permission bits. A read-only
// replaced file stays as it is (ERROR_ACCESS_DENIED), as does a missing one
// (ERROR_FILE_NOT_FOUND). No backup is made: a backup name is
// ERROR_INVALID_PARAMETER.
BOOL ReplaceFileA(LPCSTR replacedFileName, LPCSTR replacementFileName, LPCSTR backupFileName, DWORD replaceFlags,
                  LPVOID exclude, LPVOID reserved);
BOOL ReplaceFileW(LPCWSTR replacedFileName, LPCWSTR replacementFileName, LPCWSTR backupFileName, DWORD replaceFlags,
                  LPVOID exclude, LPVOID reserved);

// Wildcards '*' and '?' in the last component; "*.*" matches every name and
// "name.*" also matches "name". Entries come in case-blind name order, "."
// and ".." first.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE findFile);

// Only PAGE_READONLY mappings of whole files or of their front; mapping an
// empty file fails with ERROR_FILE_INVALID.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T bytesToMap);
BOOL UnmapViewOfFile(LPCVOID baseAddress);

// The temporary directory (TMPDIR, else /tmp) with a trailing separator.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
// "<path>/<first three characters of prefix><hex number>.TMP"; with unique 0
// a free number is chosen and the empty file created. The buffer must hold
// MAX_PATH characters.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR pathName);

namespace platform {
namespace win32 {

// The path to hand to the C library for a Windows-style path: separators
// turned into '/', and, when the path does not exist as written, its
// existing components matched without regard to ASCII case. Components that
// do not exist in any case are kept as written.
std::string hostPath(std::string const & path);

// A descriptor of an existing file opened for reading, for readers that hand
// it to a C library (stdio, zlib); the path is taken as hostPath takes it.
// The file is opened and checked as CreateFile does: one that is not a
// regular file (a FIFO, a device, a kernel file such as /proc/self/status)
// fails at once with ERROR_CANT_ACCESS_FILE, and a directory with
// ERROR_ACCESS_DENIED. -1 on failure, with the last error set and errno
// telling the system's reason.
int openFileDescriptor(std::string const & path);

}  // namespace win32
}  // namespace platform
