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
    // Globals declared as matrices of 2 to 4 rows and columns: (rows,
    // columns). Their swizzles are checked, as the front end takes some that
    // HLSL refuses and builds wrong code for them.
    std::map<std::string, std::pair<int, int>, std::less<>> matrices;
    // Names declared outside functions so far: whether each is an array.
    std::map<std::string, bool, std::less<>> globalNames;
    // Names declared const outside functions so far: ++ and -- on them are refused.
    std::set<std::string, std::less<>> constGlobals;
    // Tokens of the rewritten pieces so far.
    size_t tokens = 0;
    // The first "file(line): error: ..." the rewrites met; a swizzle it is
    // about is replaced by a name the front end refuses.
    std::string error;
};

// The most tokens a shader's code may have after the rewrites. The front
// end and the optimiser after it take time and memory out of proportion to
// text much longer; the longest shaders of real effects have a few
// thousand, and a compile of this many takes a few seconds.
constexpr size_t kMaxShaderTokens = size_t(1) << 17;

// The prefix a reserved name takes; names reported back strip it.
constexpr char const kReservedPrefix[] = "fxr_";

// Every rewrite, in order, over one piece (a function, a declaration). Each
// takes time in proportion to the tokens it reads and writes. A piece whose
// brackets nest past what a compile accepts is left as it is: the compile
// refuses it by its depth. Pieces that take a shader past kMaxShaderTokens,
// as written or rewritten, are dropped, with the message in `needs.error`.
void rewriteShaderTokens(ShaderTokens & piece, RewriteNeeds & needs);

// The helper functions `needs` asks for, as HLSL text.
std::string rewriteHelpers(RewriteNeeds const & needs);

// A name as the shader text has it after the rewrites.
std::string rewrittenName(std::string const & name);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
