#pragma once
// Holds a critical section for a scope: entered by the constructor, left by
// the destructor, so no return path and no exception can leave it held.
#include <windows.h>

class CCriticalSectionLock {
public:
    explicit CCriticalSectionLock(CRITICAL_SECTION & section) : mSection(&section), mHeld(true) {
        EnterCriticalSection(mSection);
    }
    ~CCriticalSectionLock() {
        if (mHeld) LeaveCriticalSection(mSection);
    }
    CCriticalSectionLock(CCriticalSectionLock const &) = delete;
    CCriticalSectionLock & operator=(CCriticalSectionLock const &) = delete;

    // Leaves before the scope ends (to wait for a thread that needs the
    // section, or to raise an error without it); lock() takes it again.
    void unlock() {
        if (!mHeld) return;
        mHeld = false;
        LeaveCriticalSection(mSection);
    }
    void lock() {
        if (mHeld) return;
        EnterCriticalSection(mSection);
        mHeld = true;
    }

private:
    CRITICAL_SECTION * mSection;
    bool mHeld;
};
