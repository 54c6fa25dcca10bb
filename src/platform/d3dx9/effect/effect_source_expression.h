#pragma once
// #if expressions: the last step of a conditional, after its macros are
// expanded and its `defined` answered.
#include "d3dx9/effect/effect_source.h"

#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

// The value of an #if expression, an unsigned one read as signed; `where`
// (the directive's name) places errors about the expression as a whole.
long long evaluateCondition(TokenList const & list, std::vector<TokenList::Stored> const & tokens,
                            TokenList::Stored const & where);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
