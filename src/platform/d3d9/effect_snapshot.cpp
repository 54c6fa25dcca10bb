// The effect pass that is open, told to the observers of the device.
#include "d3d9/observer.h"

namespace platform {
namespace d3d9 {

void setEffectSnapshotSource(EffectSnapshotSource source) {
    tellObservers([&](Observer & o) { o.effectPass(source); });
}

}  // namespace d3d9
}  // namespace platform
