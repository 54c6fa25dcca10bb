/*
 * Implements the disk streams: Win32 handles opened in the constructors, with a failed open raised
 * as EIoError kind 1 naming the path, and a memory mapping read by copying from a position that
 * advances through the file. Reads with nothing left raise EIoEof, and a failed ReadFile or short
 * WriteFile raises EIoError kind 0.
 */
#include "brelix/file_streams.h"

#include "brelix/errors.h"
#include "utils/PlainFileView.h"
#include "utils/Utf8.h"

#include <windows.h>

#include <cstring>

namespace brelix {
namespace {

std::string printable(std::wstring const & path) {
    std::string text;
    // Each wchar_t is passed to utf8::encode as its own code point, only to build the path shown
    // in error messages.
    for (wchar_t c : path) utf8::encode(static_cast<std::uint32_t>(c), text);
    return text;
}

HANDLE openForReading(HANDLE file, std::string const & shown) {
    if (file == INVALID_HANDLE_VALUE) throw EIoError("Failed to open `" + shown + "' for reading", 1);
    return file;
}

HANDLE openForWriting(HANDLE file, std::string const & shown) {
    if (file == INVALID_HANDLE_VALUE) throw EIoError("Failed to open `" + shown + "' for writing", 1);
    return file;
}

}  // namespace

// FILE_SHARE_READ lets other readers open the file meanwhile; FILE_FLAG_SEQUENTIAL_SCAN hints at
// the front-to-back reading binary_reader does.
file_input_stream::file_input_stream(std::string const & path)
    : mFile(openForReading(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
                           path)) {}

file_input_stream::file_input_stream(std::wstring const & path)
    : mFile(openForReading(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
                           printable(path))) {}

file_input_stream::~file_input_stream() { CloseHandle(mFile); }

void file_input_stream::read(void * buffer, unsigned size, unsigned * done) {
    DWORD got = 0;
    if (!ReadFile(mFile, buffer, size, &got, nullptr))
        throw EIoError("Failed to read `" + std::to_string(size) + "' bytes from file", 0);
    // A successful ReadFile returning zero bytes means end of file, so reading at the end never
    // reports zero bytes delivered.
    if (got == 0) throw EIoEof();
    if (done) *done = got;
}

// CREATE_ALWAYS replaces any existing file, and FILE_SHARE_READ still lets others read it while it
// is written.
file_output_stream::file_output_stream(std::string const & path)
    : mFile(openForWriting(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr),
                           path)) {}

file_output_stream::file_output_stream(std::wstring const & path)
    : mFile(openForWriting(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr),
                           printable(path))) {}

file_output_stream::~file_output_stream() { CloseHandle(mFile); }

void file_output_stream::write(void const * buffer, unsigned size, unsigned * done) {
    DWORD written = 0;
    BOOL ok = WriteFile(mFile, buffer, size, &written, nullptr);
    // done is set before the check, so a caller catching the error still learns how much reached
    // the file.
    if (done) *done = written;
    // A short write would leave a file that reads back as something else.
    if (!ok || written != size) throw EIoError("Failed to write `" + std::to_string(size) + "' bytes to file", 0);
}

mapped_input_stream::mapped_input_stream(std::string const & path)
    : mView(new utils::PlainFileView(path.c_str())) {
    if (!mView->good()) throw EIoError("Failed to memory-map `" + path + "' for reading", 1);
}

mapped_input_stream::~mapped_input_stream() = default;

void mapped_input_stream::read(void * buffer, unsigned size, unsigned * done) {
    if (!mView->getPointer()) throw EIoError("Failed to read `" + std::to_string(size) + "' bytes from file", 0);
    // Signed arithmetic: a position at or past the file size gives left of 0 or less and so
    // EIoEof. Example: 10 bytes, position 8, request 4 gives take 2; the next read raises EIoEof.
    long long const left = static_cast<long long>(mView->getFileSize()) - static_cast<long long>(mPosition);
    long long const take = left < static_cast<long long>(size) ? left : static_cast<long long>(size);
    if (take <= 0) throw EIoEof();
    std::memcpy(buffer, mView->getPointer() + mPosition, static_cast<size_t>(take));
    mPosition += static_cast<unsigned>(take);
    if (done) *done = static_cast<unsigned>(take);
}

std::uint64_t mapped_input_stream::max_bytes_left() const {
    return mPosition < mView->getFileSize() ? mView->getFileSize() - mPosition : 0;
}

}  // namespace brelix
