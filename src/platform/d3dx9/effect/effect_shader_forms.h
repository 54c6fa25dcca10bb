#pragma once
// Direct3D 9's HLSL in forms the front end reads differently, written the
// way it reads them: type names in the letter cases and generic spellings
// the language takes, interpolation modifiers (shader models 1-3 interpolate
// every input alike), and loop variables that outlive their `for`.
#include "d3dx9/effect/effect_shader_rewrite.h"

#include <string>
#include <string_view>

namespace platform {
namespace d3dx9 {
namespace effect {

// Intrinsics the front end lacks or computes otherwise, called by the text:
// each becomes a helper of its own.
struct FormNeeds {
    bool lit = false;     // lit's specular term is pow(n.h, m)
    bool frexp = false;   // frexp and ldexp, which GLSL 3.30 lacks
};

// Every such rewrite over one piece (a function, a declaration); runs before
// rewriteShaderTokens. Linear in the piece's tokens.
void rewriteForms(ShaderTokens & piece, FormNeeds & needs);

// The helper functions `needs` asks for, as HLSL text.
std::string formHelpers(FormNeeds const & needs);

// `vector` or `matrix` in any letter case: whether `w` names the generic type.
bool genericTypeWord(std::string_view w);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
