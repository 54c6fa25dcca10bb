#pragma once
// The layer-internal side of the frame log, of scripted failures and of the
// draw statistics. The device front itself never calls the log: the log
// watches it as an observer (observer.h); these are for the other families
// (D3DX effects and fonts) and for the log's own files.
#include "platform/testing/d3d9.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
namespace d3d9 {

// ---------------------------------------------------------------- the frame log

// Whether calls are recorded; nothing is copied for the log while it is not.
extern bool frameLogRecording;
inline bool logging() { return frameLogRecording; }
// Appends a call to the open frame. sharedBytes: data the call is the first
// in its frame to refer to (a state snapshot, an effect snapshot).
void record(testing::d3d9::CallRecord && call, size_t sharedBytes = 0);
// Contents, switch and budget back to their defaults.
void resetFrameLog();

// The effect code names the effect pass that is open, so that draws record
// its parameters; an empty function when no pass is open. Observers of the
// device are told (Observer::effectPass).
typedef std::function<std::shared_ptr<testing::d3d9::EffectSnapshot const>()> EffectSnapshotSource;
void setEffectSnapshotSource(EffectSnapshotSource source);

// ---------------------------------------------------------------- scripted failures

// S_OK unless a failure is scripted for this call.
HRESULT scriptedResult(testing::d3d9::Op op);

// ---------------------------------------------------------------- shader refusals

// Why the backend refused the code of the shader this thread last tried to
// create (its compiler's message); empty when that creation was not refused
// for its code. The effect code tells its author with it.
std::string const & lastShaderRefusal();

// ---------------------------------------------------------------- statistics

// Draw calls since the last Present, counted whether or not anything
// watches (platform/statistics.h).
extern unsigned drawCallsInOpenFrame;
inline void countDraw() { ++drawCallsInOpenFrame; }
// A frame was presented: the draw count starts again.
void countPresent();
// Frames presented by every device since the process started.
UINT64 presentCount();

}  // namespace d3d9
}  // namespace platform
