#pragma once
// The layer-internal side of the frame log and of scripted failures.
#include "platform/testing/d3d9.h"

#include <functional>
#include <memory>

namespace platform {
namespace d3d9 {

// The effect code names the effect pass that is open, so that draws record
// its parameters; an empty function when no pass is open.
typedef std::function<std::shared_ptr<testing::d3d9::EffectSnapshot const>()> EffectSnapshotSource;
void setEffectSnapshotSource(EffectSnapshotSource source);
std::shared_ptr<testing::d3d9::EffectSnapshot const> currentEffectSnapshot();

// Whether calls are recorded; nothing is copied for the log while it is not.
// Read on every device call, so kept in a plain flag.
extern bool frameLogRecording;
inline bool logging() { return frameLogRecording; }
// The open frame's number, never reused, not even after a clear: what a
// draw refers to (a state history, an effect snapshot) belongs to one frame.
UINT64 openFrame();
// Appends a call to the open frame. sharedBytes: data the call is the first
// in its frame to refer to (a state snapshot, an effect snapshot).
void record(testing::d3d9::CallRecord && call, size_t sharedBytes = 0);
void closeFrame();
// Draw calls since the last Present, counted whether or not the log records
// (platform/statistics.h); closeFrame starts the count again.
extern unsigned drawCallsInOpenFrame;
inline void countDraw() { ++drawCallsInOpenFrame; }
// Contents, switch and budget back to their defaults.
void resetFrameLog();

// S_OK unless a failure is scripted for this call.
HRESULT scriptedResult(testing::d3d9::Op op);

}  // namespace d3d9
}  // namespace platform
