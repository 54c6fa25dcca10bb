#pragma once
// Shader text the front end reads wrongly, or not at all, written as the
// same HLSL in forms it takes: matrix swizzles read as values, matrices with
// a dimension of 1, constructors assigned to, flat lists of scalars for
// arrays of vectors, vectors cast to arrays, and names reserved only by
// later shader models.
#include "d3dx9/effect/effect_source.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

// Tokens of one piece of shader text; a made token's text lives in `made`.
struct ShaderTokens {
    std::vector<Token> tokens;
    std::deque<std::string> * made = nullptr;
    bool global = false;   // a declaration outside functions: its names are seen by later pieces

    Token make(Token const & at, Token::Kind kind, std::string text);
};

// What the rewrites of a shader need besides its tokens: the splitting
// helpers constructors assigned to call (vector size, parts), filled as met.
struct RewriteNeeds {
    std::set<std::pair<int, int>> splits;
    // Globals declared as matrices with a dimension of 1: (rows, columns).
    std::map<std::string, std::pair<int, int>, std::less<>> oneDimension;
};

// The prefix a reserved name takes; names reported back strip it.
constexpr char const kReservedPrefix[] = "fxr_";

// Every rewrite, in order, over one piece (a function, a declaration).
void rewriteShaderTokens(ShaderTokens & piece, RewriteNeeds & needs);

// The helper functions `needs` asks for, as HLSL text.
std::string rewriteHelpers(RewriteNeeds const & needs);

// A name as the shader text has it after the rewrites.
std::string rewrittenName(std::string const & name);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
