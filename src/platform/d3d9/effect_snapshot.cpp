// The effect pass that is open, which the frame log attaches to each draw.
#include "d3d9/hooks.h"

namespace platform {
namespace d3d9 {

namespace {
EffectSnapshotSource & effectSource() {
    static auto * instance = new EffectSnapshotSource;
    return *instance;
}
}  // namespace

void setEffectSnapshotSource(EffectSnapshotSource source) { effectSource() = std::move(source); }

std::shared_ptr<testing::d3d9::EffectSnapshot const> currentEffectSnapshot() {
    return effectSource() ? effectSource()() : nullptr;
}

}  // namespace d3d9
}  // namespace platform
