#pragma once
// The device states that effect passes and sampler blocks may assign, by the
// names effect files use for them and for their values.
#include <d3d9.h>

#include <string>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

enum class StateKind { Render, TextureStage, Sampler, Texture, SamplerObject, Transform, VertexShader, PixelShader };

struct StateInfo {
    StateKind kind = StateKind::Render;
    DWORD type = 0;   // D3DRS_, D3DTSS_, D3DSAMP_ or D3DTS_ value
    bool isFloat = false;   // the DWORD carries float bits
    char const * valueNames = nullptr;   // the set of names its values take
};

// False for a state the layer keeps but does not set (lights, materials, ...).
// `index` is the [n] of the assignment (a stage, a sampler, a world matrix).
bool describeState(std::string const & name, UINT index, StateInfo & out);

// Whether an effect may assign the state of this name: in a pass, or in a
// sampler_state block (sampler states and the texture only).
bool stateNameKnown(std::string const & name, bool inSampler);

// The value of names joined by '|' ("SrcAlpha", "Red | Green", "D3DBLEND_ONE");
// false when one of them is not a value of the state.
bool stateValueFromNames(StateInfo const & state, std::vector<std::string> const & names, DWORD & out);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
