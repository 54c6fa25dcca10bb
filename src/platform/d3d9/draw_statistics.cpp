// Draw calls and presents, counted whether or not anything watches the device.
#include "d3d9/hooks.h"
#include "platform/statistics.h"

namespace platform {
namespace d3d9 {

unsigned drawCallsInOpenFrame = 0;

namespace {
unsigned drawCallsInLastFrame = 0;
UINT64 presents = 0;
}  // namespace

void countPresent() {
    drawCallsInLastFrame = drawCallsInOpenFrame;
    drawCallsInOpenFrame = 0;
    ++presents;
}

UINT64 presentCount() { return presents; }

}  // namespace d3d9

namespace statistics {

unsigned drawCallsThisFrame() { return d3d9::drawCallsInOpenFrame; }
unsigned drawCallsLastFrame() { return d3d9::drawCallsInLastFrame; }

}  // namespace statistics
}  // namespace platform
