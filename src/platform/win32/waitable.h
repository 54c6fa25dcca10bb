#pragma once
// Kernel objects a thread can wait on. Not part of windows.h: other families
// (message queues, multimedia timers) derive their own waitable objects here.
//
// Every waitable's state is guarded by one process-wide lock, so that a wait
// on several objects sees them all at one moment and takes them together.
// A waiting thread is released by the thread that changes an object's state:
// that thread hands the object over (takes the mutex, resets the auto-reset
// event) on the waiter's behalf. This is what makes PulseEvent release
// exactly the threads waiting at that moment.
#include "win32/handle_internals.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace win32 {

// The lock guarding every waitable object's state.
std::mutex & waitLock();

class Waitable : public KernelObject {
public:
    // The calls below are made with waitLock() held.

    // Whether a wait by the given thread would be satisfied now. An object
    // shared with other processes may reserve itself for the thread here (a
    // named mutex takes the process's hold on it).
    virtual bool isSignalledFor(DWORD threadId) const = 0;
    // Hands the object to a thread whose wait it satisfied. Returns true
    // when the thread got it abandoned.
    virtual bool acquireFor(DWORD threadId) {
        (void)threadId;
        return false;
    }
    // Gives back what isSignalledFor reserved when the wait was not
    // satisfied after all (a wait for all of several objects).
    virtual void cancelReservation() {}
    // Whether other processes change the object's state, which no call in
    // this process tells a waiter of: waits then look again now and then.
    virtual bool changesInOtherProcesses() const { return false; }

protected:
    // Call after a state change that may satisfy waiters; waitLock() held.
    void wakeWaiters();
};

// Waits as WaitForMultipleObjects does on the given objects: for any one of
// them (the lowest index wins) or for all of them together.
DWORD waitForObjects(std::vector<std::shared_ptr<Waitable>> const & objects, bool waitAll, DWORD milliseconds);

// Re-checks every waiting thread; waitLock() held. For objects whose state
// changes by other means than their own member functions.
void wakeAllWaiters();

}  // namespace win32
}  // namespace platform
