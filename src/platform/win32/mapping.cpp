/*
 * Provides read-only file mappings on top of mmap. CreateFileMappingA wraps a readable FileObject
 * in a Mapping with a fixed size and registers it as a handle. MapViewOfFile maps an aligned range
 * of that mapping and records the view in a process-wide table keyed by its address. Each view
 * holds the Mapping, which holds the file, so views stay usable after their handles are closed.
 * UnmapViewOfFile looks the view up by its exact base address, drops the record and unmaps the
 * range.
 */
#include "windows.h"
#include "win32/file_internals.h"
#include "platform/testing/files.h"
#include "win32/error_internals.h"
#include "win32/handle_internals.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

using platform::win32::files::FileObject;

namespace {

struct Mapping : platform::win32::KernelObject {
    Mapping(std::shared_ptr<FileObject> f, ULONGLONG s) : file(std::move(f)), size(s) {}
    std::shared_ptr<FileObject> file;  // a mapping keeps its file open
    ULONGLONG size;
};

struct View {
    // The byte count passed to mmap, needed again by munmap.
    size_t length;
    // Keeps the mapping, and through it the file, alive for as long as the view exists.
    std::shared_ptr<Mapping> mapping;
};

struct Views {
    std::mutex lock;
    std::map<uintptr_t, View> all;
};

Views & views() {
    static Views * instance = new Views;  // outlives static destructors
    return *instance;
}

// View offsets must be multiples of this, so 0x10000 is accepted and 0x1000 fails with
// ERROR_MAPPED_ALIGNMENT.
ULONGLONG const allocationGranularity = 65536;

}  // namespace

namespace platform {
namespace testing {
size_t mappedViewCount() {
    Views & v = views();
    std::lock_guard<std::mutex> guard(v.lock);
    return v.all.size();
}
}  // namespace testing
}  // namespace platform

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
    std::shared_ptr<FileObject> object = platform::win32::objectAs<FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Only unnamed, read-only mappings are created; any other protection or a name fails with
    // ERROR_NOT_SUPPORTED.
    if (protect != PAGE_READONLY || name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (!object->canRead()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    if (fstat(object->fd(), &st) != 0) {
        platform::win32::setLastErrorFromErrno();
        return nullptr;
    }
    ULONGLONG fileSize = static_cast<ULONGLONG>(st.st_size);
    // Size 0 means the whole file at this moment; the size is fixed here and does not follow later
    // changes to the file.
    ULONGLONG size = (static_cast<ULONGLONG>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (size == 0) size = fileSize;
    if (size == 0) {
        SetLastError(ERROR_FILE_INVALID);  // an empty file cannot be mapped
        return nullptr;
    }
    if (size > fileSize) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a read-only mapping cannot grow its file
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return platform::win32::openHandle(std::make_shared<Mapping>(object, size));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow, SIZE_T bytesToMap) {
    std::shared_ptr<Mapping> object = platform::win32::objectAs<Mapping>(mapping);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Any access bit other than FILE_MAP_READ is refused.
    if (desiredAccess & ~FILE_MAP_READ) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    ULONGLONG offset = (static_cast<ULONGLONG>(fileOffsetHigh) << 32) | fileOffsetLow;
    if (offset % allocationGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // The offset test comes first, so size minus offset is only computed for an offset inside the
    // mapping.
    if (offset >= object->size || (bytesToMap != 0 && bytesToMap > object->size - offset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Zero bytes means the rest of the mapping: size 100000 at offset 65536 maps 34464 bytes.
    size_t length = bytesToMap != 0 ? bytesToMap : static_cast<size_t>(object->size - offset);
    void * address = mmap(nullptr, length, PROT_READ, MAP_SHARED, object->file->fd(), static_cast<off_t>(offset));
    if (address == MAP_FAILED) {
        platform::win32::setLastErrorFromErrno();
        return nullptr;
    }
    Views & v = views();
    std::lock_guard<std::mutex> guard(v.lock);
    // Views are keyed by the address mmap returned, so UnmapViewOfFile needs that exact pointer.
    v.all[reinterpret_cast<uintptr_t>(address)] = View{length, object};
    return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
    View view;
    {
        Views & v = views();
        std::lock_guard<std::mutex> guard(v.lock);
        auto it = v.all.find(reinterpret_cast<uintptr_t>(baseAddress));
        if (it == v.all.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The record is moved out so that the Mapping and file it holds are released after the
        // lock and the munmap, not under the lock.
        view = std::move(it->second);
        v.all.erase(it);
    }
    munmap(const_cast<void *>(baseAddress), view.length);
    return TRUE;
}
