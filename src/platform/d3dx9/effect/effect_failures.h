#pragma once
// Scripted failures of effect calls (see platform/testing/d3dx9.h).
#include "platform/testing/d3dx9.h"

namespace platform {
namespace d3dx9 {
namespace effect {

// S_OK unless a failure is scripted for this call.
HRESULT scriptedResult(testing::d3dx9::EffectCall call);

// Whether the device supports a shader profile ("vs_2_0", "ps_2_a", ...).
bool profileSupported(IDirect3DDevice9 * device, std::string const & profile);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
