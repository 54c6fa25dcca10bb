#pragma once
// #if expressions: the last step of a conditional, after its macros are
// expanded and its `defined` answered.
#include "d3dx9/effect/effect_source.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

// The value of an #if expression, an unsigned one read as signed; `where`
// (the directive's name) places errors about the expression as a whole.
long long evaluateCondition(TokenList const & list, std::vector<TokenList::Stored> const & tokens,
                            TokenList::Stored const & where);

// Source text as a message may quote it: a control byte, or a byte that is
// no part of a UTF-8 character, is written \xNN.
std::string printable(std::string_view text);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
