#pragma once
// The shaders an effect's passes compile: the text each is compiled from,
// its registers as the effect allocates them, and what a pass sets from it.
#include "d3dx9/effect/effect_model.h"
#include "d3dx9/effect/effect_source.h"
#include "shader/compiler.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

struct EffectShader {
    EffectShader() = default;
    EffectShader(EffectShader const &) = delete;
    EffectShader & operator=(EffectShader const &) = delete;
    ~EffectShader();

    bool pixel = false;
    std::shared_ptr<shader::Compiled const> compiled;
    // The device's shader object, one reference held; null when the device
    // does not take the profile.
    IUnknown * object = nullptr;
    struct Leaf {
        Parameter * parameter;
        shader::ConstantLeaf placement;
    };
    std::vector<Leaf> leaves;
    struct SamplerUse {
        Parameter * parameter;
        DWORD stage;   // sampler N of a pixel shader, D3DVERTEXTEXTURESAMPLER0 + N of a vertex shader
    };
    std::vector<SamplerUse> samplers;
};

// The text the front end compiles for `entry` called with `arguments` (the
// literals given to its uniform parameters): the effect's functions, types
// and constants as written, its parameters declared with the registers they
// get, its effect syntax left out, and a wrapper entry when there are
// arguments. False with a "file(line): error: ..." message otherwise.
bool shaderSource(TokenList const & tokens, Model const & model, std::string const & entry,
                  std::vector<std::string> const & arguments, bool pixel, std::string & source,
                  std::string & compileEntry, std::string & error);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
