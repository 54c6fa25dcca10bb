#pragma once
// Kernel objects behind handles, for the layer's sources; not for the engine.
#include "platform/win32/handles.h"

#include <memory>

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

}  // namespace win32
}  // namespace platform
