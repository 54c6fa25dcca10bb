#pragma once
// From preprocessed tokens to the effect's parameters, techniques and passes.
#include "d3dx9/effect/effect_model.h"
#include "d3dx9/effect/effect_source.h"

namespace platform {
namespace d3dx9 {
namespace effect {

// Throws SourceError at the first thing it cannot read.
Model parseEffect(TokenList const & tokens);

// "vs_2_0", "ps_2_b", ...: whether it is a profile name, its kind and version token.
bool parseProfile(std::string const & profile, bool & pixel, DWORD & versionToken);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
