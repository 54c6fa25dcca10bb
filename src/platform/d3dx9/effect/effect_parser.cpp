// The effect parser reads the declarations of an effect file: parameters with
// semantics, annotations and initial values, struct types, techniques with
// passes and their state assignments. Function bodies are skipped by matching
// braces; shader code is not compiled. Here: the top level and the reading of
// tokens and types.
#include "d3dx9/effect/effect_parser_internals.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace platform {
namespace d3dx9 {
namespace effect {

// Lengths are compared first, so a prefix never matches. Each byte then goes through tolower as an
// unsigned char, which keeps bytes above 127 from becoming negative arguments.
bool equalsNoCase(std::string const & a, char const * b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// ------------------------------------------------------------ top level

Model Parser::run() {
    while (!atEnd()) topLevel();
    // Passes are filled only after the whole token list has been read, so every parameter, static
    // and function is already in the model when each pass is filled.
    for (auto & technique : model_.techniques)
        for (auto & pass : technique->passes) fillShaderTokens(*pass);
    return std::move(model_);
}

// Reads one declaration per call: a stray ';', a technique, a typedef, a struct, or a typed
// declaration of variables or a function.
void Parser::topLevel() {
    // A lone ';' is a whole declaration and adds nothing to the model.
    if (accept(";")) return;
    Token const & t = peek();
    // Every other declaration begins with a word; unexpected throws, so the code below always sees
    // an identifier.
    if (t.kind != Token::Identifier) unexpected(t);
    // The first token of the declaration, before any modifiers. Typedefs, structs, functions and
    // verbatim variables record their source pieces from here.
    declarationStart_ = pos_;
    // technique and technique9 match in any case, so `TECHNIQUE t { }` is a technique too.
    if (equalsNoCase(std::string(t.text), "technique") || equalsNoCase(std::string(t.text), "technique9")) {
        technique();
        return;
    }
    // typedef matches in lower case only. The piece recorded for it runs from the word to just
    // past its ';'.
    if (t.text == "typedef") {
        typedefDeclaration();
        SourcePiece piece;
        piece.begin = static_cast<std::uint32_t>(declarationStart_);
        piece.end = static_cast<std::uint32_t>(pos_);
        model_.source.push_back(piece);
        return;
    }
    // Modifiers come before struct or the type: `static const float4 c;` collects static and const
    // for the declarators.
    std::vector<std::string> mods;
    while (atModifier()) mods.emplace_back(next().text);
    // struct matches in lower case only. A definition may be followed by declarators, and those
    // declarators take the modifiers gathered here.
    if (peek().kind == Token::Identifier && peek().text == "struct") {
        structDefinition(mods);
        return;
    }
    if (!startsType(peek())) {
        Token const & bad = peek();
        // Two words in a row, as in `foo x;`, are reported as an unknown type; any other start is
        // a plain syntax error.
        if (bad.kind == Token::Identifier && peek(1).kind == Token::Identifier)
            error(bad, "unknown type '" + std::string(bad.text) + "'");
        unexpected(bad);
    }
    declarations(mods);
}

// ------------------------------------------------------------ tokens

Token Parser::peek(size_t ahead) const {
    // Past the end this returns the last token, which parseEffect requires to be End, so lookahead
    // never reads outside the list.
    size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
}

Token Parser::next() {
    Token t = peek();
    // pos_ stops on the last token: next at End returns End again and stays there.
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
}

bool Parser::accept(char const * punct) {
    // The token is consumed only on a match; otherwise pos_ is left as it was.
    if (!peek().is(punct)) return false;
    next();
    return true;
}

bool Parser::acceptWord(char const * word) {
    // Case-sensitive: `compile` matches and `Compile` does not, which is why initializer tries
    // NULL and null separately.
    if (peek().kind != Token::Identifier || peek().text != word) return false;
    next();
    return true;
}

bool Parser::acceptWordNoCase(char const * word) {
    if (peek().kind != Token::Identifier || !equalsNoCase(std::string(peek().text), word)) return false;
    next();
    return true;
}

// One running sum over the whole parse, never reset. Strings, member names, long node names, call
// arguments and state values all add to it.
void Parser::keepText(Token const & at, size_t bytes) {
    textBytes_ += bytes;
    // kMaxEffectTextBytes >> 20 prints the limit in MiB: 32 << 20 bytes shows as 32.
    if (textBytes_ > kMaxEffectTextBytes)
        error(at, "the effect's strings are too large in all (" + std::to_string(kMaxEffectTextBytes >> 20) +
                      " MiB of strings, names and state values at most)");
}

void Parser::error(Token const & at, std::string const & message) const {
    // Every parse error is thrown as a SourceError with the token's file and line, so parsing
    // stops at the first one.
    throw SourceError(std::string(at.file), at.line, message);
}

void Parser::unexpected(Token const & at) const {
    // End and string tokens get their own wording; a string is shown inside quotes, as textOf
    // writes string tokens back.
    if (at.kind == Token::End) error(at, "syntax error: unexpected end of file");
    if (at.kind == Token::String) error(at, "syntax error: unexpected string \"" + std::string(at.text) + "\"");
    error(at, "syntax error: unexpected '" + std::string(at.text) + "'");
}

void Parser::expect(char const * punct) {
    if (!accept(punct)) {
        Token const & t = peek();
        if (t.kind == Token::End) error(t, std::string("syntax error: '") + punct + "' expected at end of file");
        error(t, std::string("syntax error: '") + punct + "' expected, found '" + std::string(t.text) + "'");
    }
}

std::string Parser::expectIdentifier(char const * what) {
    if (peek().kind != Token::Identifier) {
        Token const & t = peek();
        error(t, std::string("syntax error: ") + what + " expected, found '" + std::string(t.text) + "'");
    }
    return std::string(next().text);
}

void Parser::enter(int depth) const {
    // The recursive readers of values pass their depth down. Past kMaxNesting the parse stops with
    // an error rather than growing the stack further.
    if (depth > kMaxNesting) error(peek(), "nested too deeply");
}

void Parser::skipGroup() {
    Token const & open = peek();
    // Holds the closer each open bracket still awaits, innermost last. For `( [ { } ] )` it grows
    // to ) ] } and is empty again at the final ')'. The loop runs once before its test, so callers
    // start it on an opener.
    std::vector<char> closers;
    // Function bodies are most of a large effect: read kinds and texts alone.
    do {
        // kindAt and textAt read single fields, which avoids the whole Token copy that peek
        // returns for each token.
        size_t const at = pos_;
        Token::Kind const kind = tokens_.kindAt(at);
        // An unclosed group is reported at its opening token rather than at the end of the file.
        if (kind == Token::End) error(open, "'" + std::string(open.text) + "' is never closed");
        // pos_ is moved directly. The loop never steps onto End, because End throws first.
        ++pos_;
        if (kind != Token::Punct) continue;
        std::string_view const text = tokens_.textAt(at);
        // Punctuation longer than one character, such as `<<`, maps to '\0' and so is neither an
        // opener nor a closer.
        char const c = text.size() == 1 ? text[0] : '\0';
        if (c == '(') closers.push_back(')');
        else if (c == '{') closers.push_back('}');
        else if (c == '[') closers.push_back(']');
        else if (c == ')' || c == '}' || c == ']') {
            // A closer that does not match the innermost opener, as in `( ]`, is an error at that
            // closer.
            if (closers.empty() || closers.back() != c) error(tokens_[at], "syntax error: unexpected '" + std::string(text) + "'");
            closers.pop_back();
        }
    } while (!closers.empty());
}

// Bracketed groups are skipped whole, so the commas inside `f(a, b)` or `{1, 2}` do not end the
// declarator.
void Parser::skipToDeclaratorEnd() {
    while (!peek().is(",") && !peek().is(";")) {
        // At End, expect(";") throws and reports the missing ';'.
        if (atEnd()) expect(";");
        if (peek().is("(") || peek().is("{") || peek().is("[")) {
            skipGroup();
            continue;
        }
        // A closer met here has no opener within this declarator.
        if (peek().is(")") || peek().is("}") || peek().is("]")) unexpected(peek());
        next();
    }
}

// ------------------------------------------------------------ types

bool Parser::modifier(std::string const & word) {
    // Storage, type and parameter-direction modifiers, matched case-sensitively.
    static char const * const words[] = {"static", "uniform", "extern", "shared", "const", "volatile",
                                         "inline", "row_major", "column_major", "precise",
                                         "in", "out", "inout"};
    for (char const * w : words)
        if (word == w) return true;
    return false;
}

bool Parser::atModifier() const {
    Token const & t = peek();
    if (t.kind != Token::Identifier) return false;
    std::string const word(t.text);
    if (modifier(word)) return true;
    // An interpolation word counts as a modifier only when another word follows it: `linear float4
    // c;` drops linear, while a `linear` followed by punctuation is left as a name.
    bool const interpolation =
        word == "linear" || word == "centroid" || word == "noperspective" || word == "nointerpolation";
    return interpolation && peek(1).kind == Token::Identifier;
}

// Type names are keywords in lower case; Direct3D 9 also predefines, as
// typedefs in any letter case, FLOAT, DWORD and every vector and matrix
// name (float4, INT2, Half3x3): `Float4 c;` and `DWORD n;` but not `INT n;`.
bool Parser::numericType(std::string const & word, TypeSpec & spec) {
    // Each base is tried as a prefix of the lower-cased word, and the rest of the word decides the
    // shape. half and double are read as FLOAT, and uint and dword as INT. spec.type may already
    // be changed when false is returned; callers here read spec only on true.
    static const std::pair<char const *, D3DXPARAMETER_TYPE> bases[] = {
        {"float", D3DXPT_FLOAT}, {"half", D3DXPT_FLOAT}, {"double", D3DXPT_FLOAT}, {"int", D3DXPT_INT},
        {"uint", D3DXPT_INT},    {"dword", D3DXPT_INT},  {"bool", D3DXPT_BOOL}};
    std::string lower = word;
    for (char & c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto const & base : bases) {
        size_t n = std::strlen(base.first);
        if (lower.compare(0, n, base.first) != 0) continue;
        std::string rest = lower.substr(n);
        spec.type = base.second;
        if (rest.empty()) {
            // Only float and dword alone take any case: `FLOAT` and `Dword` are scalars, while
            // `INT` and `Bool` are not. The vector and matrix forms below take any case.
            bool const anyCase = lower == "float" || lower == "dword";
            if (!anyCase && word != lower) return false;
            spec.cls = D3DXPC_SCALAR;
            spec.rows = spec.columns = 1;
            return true;
        }
        // `float3` gives a vector of 1 row and 3 columns.
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
            spec.cls = D3DXPC_VECTOR;
            spec.rows = 1;
            spec.columns = static_cast<UINT>(rest[0] - '0');
            return true;
        }
        // `half3x4` gives 3 rows and 4 columns. Digits outside 1 to 4, as in `float5` or
        // `float4x0`, fail, and so do other endings such as `floating`.
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' &&
            rest[2] <= '4') {
            spec.cls = D3DXPC_MATRIX_COLUMNS;
            spec.rows = static_cast<UINT>(rest[0] - '0');
            spec.columns = static_cast<UINT>(rest[2] - '0');
            return true;
        }
    }
    return false;
}

// Names match in any case, so `TEXTURE2D` and `sampler2d` are object types. SamplerState is read
// as a plain sampler.
bool Parser::objectType(std::string const & word, TypeSpec & spec) {
    static const std::pair<char const *, D3DXPARAMETER_TYPE> objects[] = {
        {"string", D3DXPT_STRING},         {"texture", D3DXPT_TEXTURE},        {"texture1D", D3DXPT_TEXTURE1D},
        {"texture2D", D3DXPT_TEXTURE2D},   {"texture3D", D3DXPT_TEXTURE3D},    {"textureCUBE", D3DXPT_TEXTURECUBE},
        {"sampler", D3DXPT_SAMPLER},       {"sampler1D", D3DXPT_SAMPLER1D},    {"sampler2D", D3DXPT_SAMPLER2D},
        {"sampler3D", D3DXPT_SAMPLER3D},   {"samplerCUBE", D3DXPT_SAMPLERCUBE}, {"PixelShader", D3DXPT_PIXELSHADER},
        {"VertexShader", D3DXPT_VERTEXSHADER}, {"SamplerState", D3DXPT_SAMPLER}};
    for (auto const & object : objects) {
        if (!equalsNoCase(word, object.first)) continue;
        spec.cls = D3DXPC_OBJECT;
        spec.type = object.second;
        spec.rows = spec.columns = 1;
        return true;
    }
    return false;
}

// Tests the word parseType would read, without consuming it. Struct and typedef names count only
// once they are declared, so a type must be declared before it is used.
bool Parser::startsType(Token const & t) const {
    if (t.kind != Token::Identifier) return false;
    TypeSpec ignored;
    std::string const word(t.text);
    return numericType(word, ignored) || objectType(word, ignored) || equalsNoCase(word, "vector") ||
           equalsNoCase(word, "matrix") || word == "void" || structs_.count(word) || typedefs_.count(word);
}

UINT Parser::smallInteger(UINT low, UINT high) {
    // A constant expression: `4`, `(4)`, `N` of `static const int N = 4;`, `MAX + 1`.
    Token const & t = peek();
    double value = constantScalar().number;
    // For smallInteger(1, 4) this rejects `0`, `5` and `2.5`; a NaN fails the last test too. The
    // error names the expression's first token.
    if (value < low || value > high || value != std::floor(value))
        error(t, "value out of range: '" + std::string(t.text) + "'");
    return static_cast<UINT>(value);
}

// Consumes the type's word and, for vector<...> and matrix<...>, the template arguments too. The
// caller reads any array suffix.
TypeSpec Parser::parseType(bool & isVoid) {
    Token const & t = peek();
    if (t.kind != Token::Identifier) unexpected(t);
    std::string word(next().text);
    // isVoid is set first, so every return leaves it defined; the void return carries a default
    // TypeSpec.
    TypeSpec spec;
    isVoid = false;
    if (numericType(word, spec) || objectType(word, spec)) return spec;
    if (word == "void") {
        isVoid = true;
        return spec;
    }
    // Like the object types, `vector` and `matrix` are keywords in any case.
    if (equalsNoCase(word, "vector") || equalsNoCase(word, "matrix")) {
        bool isMatrix = equalsNoCase(word, "matrix");
        spec.type = D3DXPT_FLOAT;
        spec.cls = isMatrix ? D3DXPC_MATRIX_COLUMNS : D3DXPC_VECTOR;
        // Without `<...>`, vector is float4 and matrix is float4x4.
        spec.rows = isMatrix ? 4 : 1;
        spec.columns = 4;
        if (accept("<")) {
            TypeSpec base;
            std::string baseName = expectIdentifier("a type");
            // The first argument must be a scalar name, such as int or FLOAT, so `vector<float3,
            // 2>` is refused.
            if (!numericType(baseName, base) || base.cls != D3DXPC_SCALAR)
                error(t, "'" + word + "' needs a scalar type, found '" + baseName + "'");
            spec.type = base.type;
            expect(",");
            // matrix takes rows before columns: `matrix<half, 3, 2>` has 3 rows and 2 columns.
            if (isMatrix) {
                spec.rows = smallInteger(1, 4);
                expect(",");
            }
            spec.columns = smallInteger(1, 4);
            expect(">");
        }
        return spec;
    }
    if (auto found = structs_.find(word); found != structs_.end()) {
        spec.cls = D3DXPC_STRUCT;
        spec.type = D3DXPT_VOID;
        // A struct's shape lies in its members, so rows and columns are 0.
        spec.rows = spec.columns = 0;
        spec.structDef = found->second;
        return spec;
    }
    // A typedef returns the aliased spec whole, including its element count.
    if (auto found = typedefs_.find(word); found != typedefs_.end()) return found->second;
    error(t, "unknown type '" + word + "'");
}

UINT Parser::arraySuffix() {
    UINT elements = 0;
    while (peek().is("[")) {
        Token const & open = next();
        UINT size = smallInteger(1, kMaxElements);
        expect("]");
        // The size is read before this check, so `a[2][3]` fails at its second '['. Sizes run from
        // 1 to kMaxElements, which makes `a[0]` out of range.
        if (elements) error(open, "arrays of arrays are not supported");
        elements = size;
    }
    return elements;
}

std::string Parser::semantics() {
    std::string semantic;
    // Reset on every call, so a declarator without a register leaves kNone here instead of the
    // previous declarator's register.
    lastRegisterAt_ = SourcePiece::kNone;
    while (accept(":")) {
        std::string word = expectIdentifier("a semantic");
        // register(...) and packoffset(...) are skipped as groups and never become the semantic.
        if ((word == "register" || word == "packoffset") && peek().is("(")) {
            size_t open = pos_;
            skipGroup();
            // register(c4), register(vs, c4): the last name is the register.
            if (word == "register")
                for (size_t i = open; i < pos_; ++i)
                    if (tokens_[i].kind == Token::Identifier) lastRegisterAt_ = i;
            continue;
        }
        // With several semantics, as in `: POSITION : COLOR`, the last one is kept.
        semantic = word;
    }
    return semantic;
}

// Splits the tokens between the parentheses at commas that lie outside nested brackets. Each
// argument becomes its tokens' texts joined by textOf.
std::vector<std::string> Parser::callArguments() {
    std::vector<std::string> out;
    size_t open = pos_;
    Token const at = peek();
    skipGroup();
    // close is the matching ')' that skipGroup consumed.
    size_t close = pos_ - 1;
    size_t start = open + 1;
    int depth = 0;
    for (size_t i = open + 1; i <= close; ++i) {
        Token const & t = tokens_[i];
        if (t.is("(") || t.is("[") || t.is("{")) ++depth;
        // The closer at close is not counted, so reaching that position ends the last argument
        // instead of lowering depth.
        if ((t.is(")") || t.is("]") || t.is("}")) && i < close) --depth;
        if ((t.is(",") && depth == 0) || i == close) {
            // An empty argument yields no text: `f()` gives none, and `f(a,,b)` gives the two
            // arguments a and b.
            if (i > start) {
                out.push_back(textOf(start, i));
                keepText(at, out.back().size());
            }
            start = i + 1;
        }
    }
    return out;
}

// Tokens are joined by single spaces, so `a+b` becomes `a + b`. String tokens are written back
// inside double quotes, and end is clamped to the list.
std::string Parser::textOf(size_t begin, size_t end) const {
    std::string text;
    for (size_t i = begin; i < end && i < tokens_.size(); ++i) {
        if (!text.empty()) text += ' ';
        text += tokens_[i].kind == Token::String ? "\"" + std::string(tokens_[i].text) + "\"" : std::string(tokens_[i].text);
    }
    return text;
}

Model parseEffect(TokenList const & tokens) {
    // Parser relies on the last token being End: peek returns it past the end, and next never
    // moves beyond it.
    if (tokens.back().kind != Token::End) throw SourceError("", 0, "no input");
    return Parser(tokens).run();
}

bool parseProfile(std::string const & profile, bool & pixel, DWORD & versionToken) {
    // Only six characters of the form `xs_M_m` pass, such as `vs_2_0` or `ps_2_b`.
    if (profile.size() != 6 || profile[2] != '_' || profile[4] != '_') return false;
    std::string kind = profile.substr(0, 2);
    if (kind != "vs" && kind != "ps") return false;
    // pixel is set as soon as the kind is known, even when the version is then refused;
    // versionToken is written only on success.
    pixel = kind == "ps";
    char major = profile[3], minor = profile[5];
    // Pixel and vertex profiles start from different bases. The major version goes in bits 8 and
    // up, and the minor in the low bits.
    DWORD base = pixel ? 0xFFFF0000u : 0xFFFE0000u;
    // Version 1 takes ps_1_1 through ps_1_4, but only vs_1_1.
    if (major == '1' && ((pixel && minor >= '1' && minor <= '4') || (!pixel && minor == '1'))) {
        versionToken = base | (1u << 8) | static_cast<DWORD>(minor - '0');
        return true;
    }
    if (major == '2' && (minor == '0' || minor == 'a' || (pixel && minor == 'b'))) {
        // Both 2_a and 2_b give minor 1, so ps_2_a and ps_2_b produce the same token, base |
        // 0x201, while ps_2_0 gives base | 0x200.
        versionToken = base | (2u << 8) | (minor == '0' ? 0u : 1u);
        return true;
    }
    // Only 3_0 passes here; `vs_3_1` and `ps_4_0` return false.
    if (major == '3' && minor == '0') {
        versionToken = base | (3u << 8);
        return true;
    }
    return false;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
