#pragma once
// The effect parser's types and its parser class, shared by the sources that
// read declarations, initial values and techniques.
#include "d3dx9/effect/effect_parser.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

// A parameter may hold this many values and nodes; larger ones are refused
// rather than allocated.
constexpr UINT64 kMaxComponents = 1u << 18;
constexpr UINT kMaxElements = 1u << 16;
// All the parameters of an effect (statics and annotations too) together:
// a node counts 16, a number 1. Up to some 2 million nodes or 32 million
// numbers, well past what 16 MiB of declarations make.
constexpr UINT64 kMaxEffectUnits = UINT64(1) << 25;
constexpr UINT64 kNodeUnits = 16;
// The bytes of all the text an effect keeps together: its strings (of
// parameters and annotations), the values of its states, the arguments of
// its compiles and the names of its parameters' nodes past a short one. An
// effect's own text is 16 MiB at most; its macros may make much more.
constexpr UINT64 kMaxEffectTextBytes = UINT64(32) << 20;
// Distinct shaders (profile, function and arguments) an effect's passes
// compile: each takes some milliseconds, and real effects compile a few
// dozen at most.
constexpr size_t kMaxEffectShaders = 256;
// Calls deep the parser reads an initial value (a bracket takes four, a
// brace one): a thread with a small stack has room for them.
constexpr int kMaxNesting = 64;
// Struct types hold structs this deep at most: parameter trees are walked
// by recursion, and a tree never gets deeper than twice this.
constexpr int kMaxStructNesting = 64;

// ASCII letters compared without regard to case.
bool equalsNoCase(std::string const & a, char const * b);

struct StructDef;

struct TypeSpec {
    D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    UINT rows = 1;
    UINT columns = 1;
    std::shared_ptr<StructDef const> structDef;
    UINT elements = 0;   // typedef'd arrays
};

struct StructMember {
    std::string name;
    std::string semantic;
    TypeSpec type;
};

struct StructDef {
    std::string name;
    size_t nameAt = SourcePiece::kNone;   // the token of its name
    std::vector<StructMember> members;
    int depth = 1;   // 1 + the deepest struct among its members
};

// An initialiser that is not a constant (a function call, a variable the
// parser does not know): the value stays zero.
struct NotConstant {};

class Parser {
public:
    explicit Parser(TokenList const & tokens) : tokens_(tokens) {}

    Model run();

private:
    // ------------------------------------------------------------ tokens

    Token peek(size_t ahead = 0) const;
    bool atEnd() const { return peek().kind == Token::End; }
    Token next();
    bool accept(char const * punct);
    bool acceptWord(char const * word);
    // A keyword Direct3D 9's compiler takes in any case (pass, asm, technique).
    bool acceptWordNoCase(char const * word);
    [[noreturn]] void error(Token const & at, std::string const & message) const;
    [[noreturn]] void unexpected(Token const & at) const;
    void expect(char const * punct);
    std::string expectIdentifier(char const * what);
    void enter(int depth) const;
    // Skips a bracketed group starting at the opening token.
    void skipGroup();
    // Skips to the ',' or ';' that ends a declarator, not consuming it.
    void skipToDeclaratorEnd();

    // ------------------------------------------------------------ types

    static bool modifier(std::string const & word);
    // Whether the next token is a modifier: a storage or type modifier, or an
    // interpolation modifier before a word (`linear` alone is a name).
    bool atModifier() const;
    // Scalar, vector and matrix names: float, float3, float4x4, half2, int, bool, ...
    static bool numericType(std::string const & word, TypeSpec & spec);
    static bool objectType(std::string const & word, TypeSpec & spec);
    bool startsType(Token const & t) const;
    UINT smallInteger(UINT low, UINT high);
    // Counts `bytes` of text the effect keeps toward kMaxEffectTextBytes.
    void keepText(Token const & at, size_t bytes);
    TypeSpec parseType(bool & isVoid);
    // Array size of a declarator, 0 when it is none.
    UINT arraySuffix();
    // `: SEMANTIC`, `: register(c0)`; returns the semantic ("" when none)
    // and leaves the register's token ("c0") in lastRegisterAt_.
    std::string semantics();
    // The arguments of a call at its '(' as texts, up to its ')'.
    std::vector<std::string> callArguments();
    std::string textOf(size_t begin, size_t end) const;

    // ------------------------------------------------------------ parameters

    void shapeParameter(Parameter & p, TypeSpec const & spec, UINT elements, std::string const & name,
                        std::string const & semantic, Token const & at, UINT64 & budget);
    std::unique_ptr<Parameter> makeParameter(TypeSpec const & spec, UINT elements, std::string const & name,
                                             std::string const & semantic, Token const & at, UINT64 & budget);
    // Annotations `< type name = value; ... >`.
    void annotations(std::vector<std::unique_ptr<Parameter>> & out);
    // `struct Name { members };`, possibly followed by declarators.
    void structDefinition(std::vector<std::string> const & mods);
    void typedefDeclaration();
    // A declaration that begins with modifiers and a type: parameters or a function.
    void declarations(std::vector<std::string> const & mods);
    void function();
    // typeAt: the token the type begins with.
    void declarators(TypeSpec const & spec, std::vector<std::string> const & mods, size_t typeAt);

    // ------------------------------------------------------------ values

    void initializer(Parameter & p);
    // The profile named inside an asm block (its first vs_x_y / ps_x_y).
    std::string asmProfile();
    void assignValues(Parameter & p, std::vector<Value> const & values);
    // A flat list of the numbers of an initialiser: `{...}`, constructors,
    // expressions. Each adds at most `room` numbers (at least 1) to `out`:
    // the first ones, all a parameter of that many numbers takes.
    void initValues(std::vector<Value> & out, int depth, size_t room);
    Value constantScalar();
    void expression(std::vector<Value> & out, int depth, size_t room);
    // Operands joined by binary operators that bind at least `lowest`.
    void binary(std::vector<Value> & out, int depth, size_t room, int lowest);
    void combine(std::vector<Value> & left, std::vector<Value> const & right, Token const & op);
    void unary(std::vector<Value> & out, int depth, size_t room);
    void primary(std::vector<Value> & out, int depth, size_t room);
    double numberValue(Token const & t) const;
    Value literal(Token const & t) const;

    // ------------------------------------------------------------ techniques

    // `{ State = value; ... }` of a pass or of a sampler_state block.
    void stateBlock(std::vector<Assignment> & out, bool inSampler);
    void stateValue(Assignment & a);
    // The index of `p[index]` in a state value, the tokens [begin, end): a
    // constant element, or the steps of an index that names parameters.
    void elementIndex(Assignment & a, size_t begin, size_t end);
    // A number, or a name of the index.
    IndexStep indexOperand();
    // `compile <profile>` at `at` for a pixel or a vertex shader: a profile
    // of that kind, or an error naming it; `what` says what takes the shader.
    void checkProfile(Token const & at, bool pixel, std::string const & what);
    // A state that names a parameter (`(p)`, `<p[i]>`): an element in range,
    // and a shader of the state's kind for a shader state.
    void checkReference(Assignment const & a, Token const & at);
    // One more shader the passes compile, unless one of the same key was.
    void countCompile(std::string const & profile, std::string const & entry,
                      std::vector<std::string> const & arguments, Token const & at);
    void technique();
    void fillShaderTokens(Pass & pass);

    // ------------------------------------------------------------ top level

    void topLevel();

    TokenList const & tokens_;
    size_t pos_ = 0;
    Model model_;
    std::map<std::string, std::shared_ptr<StructDef const>> structs_;
    std::map<std::string, TypeSpec> typedefs_;
    // The latest variable of a name, statics too, which an initialiser or a
    // pass that names it reads; null when none. No variable may take a
    // parameter's name after it, so a parameter of the name is the latest.
    Parameter const * known(std::string_view name) const;
    Parameter const * knownParameter(std::string_view name) const;
    // Statics by name: the latest of each (model_.parameterNames has the parameters).
    NameIndex staticNames_;
    std::vector<std::shared_ptr<Parameter>> statics_;
    UINT64 effectUnits_ = 0;   // of kMaxEffectUnits
    UINT64 textBytes_ = 0;     // of kMaxEffectTextBytes
    std::set<std::string> compiles_;   // of kMaxEffectShaders
    std::set<Parameter const *> countedArrays_;   // whose every element is in compiles_
    size_t lastRegisterAt_ = SourcePiece::kNone;
    size_t declarationStart_ = 0;
};

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
