#pragma once
// Test control of D3DX effects: scripted failures of effect calls and a look
// at the state assignments a pass holds.
#include <d3dx9.h>

#include <string>
#include <vector>

namespace platform {
namespace testing {
namespace d3dx9 {

enum class EffectCall {
    CreateEffect,
    CreateEffectPool,
    Begin,
    BeginPass,
    CommitChanges,
    EndPass,
    End
};

// The call fails with `result` `times` times, after `after` further calls
// went through. A failing call changes nothing.
void failEffectCall(EffectCall call, HRESULT result, int times = 1, int after = 0);
void clearEffectFailures();

// One `State[index] = value;` of a pass or a sampler state block.
struct StateAssignment {
    std::string state;   // as written
    UINT index = 0;
    std::string value;   // the value's tokens, joined by single spaces
    std::string parameter;   // the parameter it refers to (<p>, (p) or p), if any
    std::string profile;   // compile <profile> entry(...): the target profile
    std::string entry;   // and the function
    // Whether BeginPass sets it on the device (render, texture-stage, sampler
    // states, textures, transforms, null shaders); other assignments are
    // only kept.
    bool applied = false;
};

// The assignments of a pass (a pass handle or name of the current
// technique) in source order; empty for an unknown pass.
std::vector<StateAssignment> passAssignments(ID3DXEffect * effect, D3DXHANDLE pass);
// The sampler_state block of a sampler parameter.
std::vector<StateAssignment> samplerAssignments(ID3DXEffect * effect, D3DXHANDLE sampler);

// A register range of a compiled shader: cN.. for a constant, sN for a sampler.
struct ShaderRegister {
    std::string name;
    UINT index = 0;
    UINT count = 0;
};

// What a pass's shader compiled to.
struct CompiledShader {
    bool present = false;   // the pass compiles one
    bool onDevice = false;   // the device made a shader object of it
    std::string profile;
    std::string glsl;
    UINT registers = 0;   // size of its constant register file
    std::vector<ShaderRegister> constants;   // in register order
    std::vector<ShaderRegister> samplers;
};

struct PassShaders {
    CompiledShader vertex;
    CompiledShader pixel;
};

// The shaders of a pass (a pass handle or name of the current technique).
PassShaders passShaders(ID3DXEffect * effect, D3DXHANDLE pass);

// Shader compiles since the process started, and those the cache answered.
struct ShaderCompiles {
    unsigned long long compiled = 0;
    unsigned long long cached = 0;
};
ShaderCompiles shaderCompiles();

// What the effect preprocessor makes of a source: its tokens, each as
// written (a string in quotes, its contents escaped again), or the message it failed
// with. `file` names the source and is the base of its includes ("" for text
// from memory). With `keepTokens` false only `count` is filled: for timing
// the preprocessor alone.
struct PreprocessedSource {
    std::vector<std::string> tokens;
    size_t count = 0;
    std::string error;   // empty when it succeeded
};
PreprocessedSource preprocessEffectSource(std::string const & text, D3DXMACRO const * defines = nullptr,
                                          std::string const & file = "", bool keepTokens = true);

}  // namespace d3dx9
}  // namespace testing
}  // namespace platform
