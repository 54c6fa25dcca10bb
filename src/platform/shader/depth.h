#pragma once
// How deep a shader's text can make the compiler recurse, measured before it
// runs: the front end and the passes after it recurse once per bracket and
// per link of an operator chain, so text past these bounds is refused with a
// message instead of running the compile out of stack.
#include <string>

namespace platform {
namespace shader {

// Brackets of any kind open at once.
constexpr int kMaxBrackets = 128;
// Operators, statement keywords and bracketed groups chained in one
// expression or statement, summed over the brackets around them.
constexpr int kMaxChain = 1000;
// What a loop keyword (for, while, do) counts of that bound: some eight
// loops nest at most (with the links around them), as the GL driver's
// compile time doubles with each one.
constexpr int kLoopLinks = 110;
// Functions one chain of calls goes through, the first caller included. Every
// call is inlined, so real shaders stay far below; the front end's check for
// recursion costs the square of a chain's length.
constexpr int kMaxCallDepth = 256;
// Tokens of a function's body once every call in it is inlined, its callees'
// bodies counted once per call: a tree of calls stays shallow yet grows as
// the power of its depth. Real effects stay below 1,500; code of two thirds
// of the bound compiles in under a second.
constexpr long long kMaxInlinedTokens = 1 << 15;

// False, with "file(line): error: ..." added to `messages`, when `source`
// goes past any of these bounds (a chain of calls too deep, or code grown
// too large by inlining, is placed at the definition of the function it
// starts from). `#line` directives give the file and line; other
// preprocessor lines, comments and strings are not measured.
bool shallowEnough(std::string const & source, std::string & messages);

// "file(line)" of the first definition of the function `name` in `source`,
// as its `#line` directives place it; "memory(1)" when there is none.
std::string definitionPlace(std::string const & source, std::string const & name);

}  // namespace shader
}  // namespace platform
