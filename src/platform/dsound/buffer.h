#pragma once
// Secondary buffers, made by the devices.
#include "dsound.h"

namespace platform {
namespace dsound {

// Failures scripted by tests; guarded by the mixer's lock.
struct ScriptedFailures {
    HRESULT nextBuffer = S_OK;
    HRESULT nextPlay = S_OK;
    unsigned restoreFailures = 0;
};
ScriptedFailures & scriptedFailures();

HRESULT createSoundBuffer(DSBUFFERDESC const & desc, LPDIRECTSOUNDBUFFER * buffer);
HRESULT duplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER * duplicate);

}  // namespace dsound
}  // namespace platform
