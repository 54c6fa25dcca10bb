/*
 * Keeps one process-wide table from handle values to shared KernelObjects, guarded by a mutex.
 * openHandle gives each object a fresh value, objectOf looks it up, and CloseHandle removes the
 * entry. DuplicateHandle adds a second value for the same object, which is destroyed only once its
 * last holder lets go.
 */
#include "windows.h"
#include "platform/testing/handles.h"
#include "win32/file_internals.h"
#include "win32/handle_internals.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace win32 {

KernelObject::~KernelObject() = default;

namespace {
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Values start at 0x100 and advance by 4, so every handle is a nonzero multiple of 4 and none
    // is reused.
    uintptr_t next = 0x100;
};

HandleTable & table() {
    static HandleTable * instance = new HandleTable;  // outlives static destructors
    return *instance;
}
}  // namespace

HANDLE openHandle(std::shared_ptr<KernelObject> object) {
    HandleTable & t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t value = t.next;
    t.next += 4;
    t.objects[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> objectOf(HANDLE handle) {
    HandleTable & t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

}  // namespace win32

namespace testing {

// Counts live table entries, duplicates included.
size_t openHandleCount() {
    win32::HandleTable & t = win32::table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.objects.size();
}

}  // namespace testing
}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
    using namespace platform::win32;
    // A handle claimed by files::closeCrashFile never reaches the table.
    if (files::closeCrashFile(handle)) return TRUE;
    std::shared_ptr<KernelObject> doomed;  // destroyed outside the table lock
    {
        HandleTable & t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Moving the pointer out lets the object's destructor run after the lock is released, so a
        // destructor that touches the table does not deadlock on the non-recursive mutex.
        doomed = std::move(it->second);
        t.objects.erase(it);
    }
    return TRUE;
}

// The process, access and inherit arguments are ignored; only DUPLICATE_CLOSE_SOURCE is honoured.
BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD options) {
    using namespace platform::win32;
    std::shared_ptr<KernelObject> object = objectOf(source);
    if (!object || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = openHandle(object);
    // The new handle already holds the object, so closing the source cannot destroy it.
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}
