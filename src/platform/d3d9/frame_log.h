#pragma once
// The frame log's storage, shared by its files: the log itself
// (frame_log.cpp) and the observer that fills it (frame_log_observer.cpp).
#include "d3d9/observer.h"
#include "platform/testing/d3d9.h"

namespace platform {
namespace d3d9 {

// The open frame's number, never reused, not even after a clear: what a
// draw refers to (a state history, an effect snapshot) belongs to one frame.
UINT64 openFrame();
// Closes the open frame: it joins the ring of closed frames.
void closeFrame();

// The observer that fills the log; attached while the log records.
Observer & frameLogObserver();
// Forgets what it knew of each device (its state histories): they belong to
// frames the log did not see.
void forgetDevices();

}  // namespace d3d9
}  // namespace platform
