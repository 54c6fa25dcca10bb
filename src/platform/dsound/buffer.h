#pragma once
// Secondary buffers, made by the devices.
#include "dsound.h"

namespace platform {
namespace dsound {

HRESULT createSoundBuffer(DSBUFFERDESC const & desc, LPDIRECTSOUNDBUFFER * buffer);
HRESULT duplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER * duplicate);

}  // namespace dsound
}  // namespace platform
