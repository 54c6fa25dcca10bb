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

bool logging();
void record(testing::d3d9::CallRecord && call);
void closeFrame();

// S_OK unless a failure is scripted for this call.
HRESULT scriptedResult(testing::d3d9::Call call);

}  // namespace d3d9
}  // namespace platform
