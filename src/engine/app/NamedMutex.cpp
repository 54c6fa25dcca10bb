#include "engine/app/NamedMutex.h"

#include <windows.h>

void reportError(unsigned long code) {
    LPSTR text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length && text) LocalFree(text);
}

void createMutex(char const * name) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (!mutex) reportError(GetLastError());
    // Gives up a hold this thread may have from before; fails otherwise.
    if (!ReleaseMutex(mutex)) reportError(GetLastError());
    // The handle stays open so the mutex lives until the process ends.
}

void lockMutex(char const * name) {
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
    if (!mutex) reportError(GetLastError());
    // Ownership stays with this thread after the handle is closed.
    if (WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED) reportError(GetLastError());
    if (!CloseHandle(mutex)) reportError(GetLastError());
}

void releaseMutex(char const * name) {
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
    if (!mutex) reportError(GetLastError());
    if (!ReleaseMutex(mutex)) reportError(GetLastError());
    if (!CloseHandle(mutex)) reportError(GetLastError());
}
