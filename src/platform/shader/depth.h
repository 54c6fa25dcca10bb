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

// False, with "file(line): error: ..." added to `messages`, when `source`
// goes past either bound. `#line` directives give the file and line; other
// preprocessor lines, comments and strings are not measured.
bool shallowEnough(std::string const & source, std::string & messages);

}  // namespace shader
}  // namespace platform
