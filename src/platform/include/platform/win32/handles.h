#pragma once
// Kernel object handles. A HANDLE is a small number standing for a shared
// kernel object; closing an unknown handle fails with ERROR_INVALID_HANDLE
// instead of touching freed memory.
#include "platform/win32/types.h"

#include <memory>

BOOL CloseHandle(HANDLE handle);
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options);

namespace platform {
namespace win32 {

class KernelObject {
public:
    KernelObject() = default;
    KernelObject(KernelObject const &) = delete;
    KernelObject & operator=(KernelObject const &) = delete;
    virtual ~KernelObject();
};

// Registers an object and returns a new handle to it.
HANDLE openHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> objectOf(HANDLE handle);

template <class T>
std::shared_ptr<T> objectAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(objectOf(handle));
}

// Number of open handles; tests use it to find leaks.
size_t openHandleCount();

}  // namespace win32
}  // namespace platform
