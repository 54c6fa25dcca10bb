// The declarations of an effect file: parameters with semantics, annotations
// and initial values, struct types, techniques with passes and their state
// assignments. Function bodies are skipped by matching braces; shader code is
// not compiled.
#include "d3dx9/effect/effect_parser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

// A parameter may hold this many values and nodes; larger ones are refused
// rather than allocated.
constexpr UINT64 kMaxComponents = 1u << 18;
constexpr UINT kMaxElements = 1u << 16;
constexpr int kMaxNesting = 256;

bool equalsNoCase(std::string const & a, char const * b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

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
    std::vector<StructMember> members;
};

// An initialiser that is not a constant (a function call, a variable the
// parser does not know): the value stays zero.
struct NotConstant {};

class Parser {
public:
    explicit Parser(std::vector<Token> const & tokens) : tokens_(tokens) {}

    Model run() {
        while (!atEnd()) topLevel();
        for (auto & technique : model_.techniques)
            for (auto & pass : technique->passes) fillShaderTokens(*pass);
        return std::move(model_);
    }

private:
    // ------------------------------------------------------------ tokens

    Token const & peek(size_t ahead = 0) const {
        size_t i = pos_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }
    bool atEnd() const { return peek().kind == Token::End; }
    Token const & next() {
        Token const & t = peek();
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    bool accept(char const * punct) {
        if (!peek().is(punct)) return false;
        next();
        return true;
    }
    bool acceptWord(char const * word) {
        if (peek().kind != Token::Identifier || peek().text != word) return false;
        next();
        return true;
    }
    [[noreturn]] void error(Token const & at, std::string const & message) const {
        throw SourceError(at.file ? *at.file : std::string(), at.line, message);
    }
    [[noreturn]] void unexpected(Token const & at) const {
        if (at.kind == Token::End) error(at, "syntax error: unexpected end of file");
        if (at.kind == Token::String) error(at, "syntax error: unexpected string \"" + at.text + "\"");
        error(at, "syntax error: unexpected '" + at.text + "'");
    }
    void expect(char const * punct) {
        if (!accept(punct)) {
            Token const & t = peek();
            if (t.kind == Token::End) error(t, std::string("syntax error: '") + punct + "' expected at end of file");
            error(t, std::string("syntax error: '") + punct + "' expected, found '" + t.text + "'");
        }
    }
    std::string expectIdentifier(char const * what) {
        if (peek().kind != Token::Identifier) {
            Token const & t = peek();
            error(t, std::string("syntax error: ") + what + " expected, found '" + t.text + "'");
        }
        return next().text;
    }
    void enter(int depth) const {
        if (depth > kMaxNesting) error(peek(), "nested too deeply");
    }
    // Skips a bracketed group starting at the opening token.
    void skipGroup() {
        Token const & open = peek();
        std::vector<char> closers;
        do {
            Token const & t = next();
            if (t.kind == Token::End) error(open, "'" + open.text + "' is never closed");
            if (t.kind != Token::Punct) continue;
            if (t.text == "(") closers.push_back(')');
            else if (t.text == "{") closers.push_back('}');
            else if (t.text == "[") closers.push_back(']');
            else if (t.text == ")" || t.text == "}" || t.text == "]") {
                if (closers.empty() || closers.back() != t.text[0]) error(t, "syntax error: unexpected '" + t.text + "'");
                closers.pop_back();
            }
        } while (!closers.empty());
    }
    // Skips to the ',' or ';' that ends a declarator, not consuming it.
    void skipToDeclaratorEnd() {
        while (!peek().is(",") && !peek().is(";")) {
            if (atEnd()) expect(";");
            if (peek().is("(") || peek().is("{") || peek().is("[")) {
                skipGroup();
                continue;
            }
            if (peek().is(")") || peek().is("}") || peek().is("]")) unexpected(peek());
            next();
        }
    }

    // ------------------------------------------------------------ types

    static bool modifier(std::string const & word) {
        static char const * const words[] = {"static", "uniform", "extern", "shared", "const", "volatile",
                                             "inline", "row_major", "column_major", "nointerpolation",
                                             "precise", "in", "out", "inout"};
        for (char const * w : words)
            if (word == w) return true;
        return false;
    }

    // Scalar, vector and matrix names: float, float3, float4x4, half2, int, bool, ...
    static bool numericType(std::string const & word, TypeSpec & spec) {
        static const std::pair<char const *, D3DXPARAMETER_TYPE> bases[] = {
            {"float", D3DXPT_FLOAT}, {"half", D3DXPT_FLOAT}, {"double", D3DXPT_FLOAT}, {"int", D3DXPT_INT},
            {"uint", D3DXPT_INT},    {"dword", D3DXPT_INT},  {"DWORD", D3DXPT_INT},    {"bool", D3DXPT_BOOL}};
        for (auto const & base : bases) {
            size_t n = std::strlen(base.first);
            if (word.compare(0, n, base.first) != 0) continue;
            std::string rest = word.substr(n);
            spec.type = base.second;
            if (rest.empty()) {
                spec.cls = D3DXPC_SCALAR;
                spec.rows = spec.columns = 1;
                return true;
            }
            if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
                spec.cls = D3DXPC_VECTOR;
                spec.rows = 1;
                spec.columns = static_cast<UINT>(rest[0] - '0');
                return true;
            }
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

    static bool objectType(std::string const & word, TypeSpec & spec) {
        static const std::pair<char const *, D3DXPARAMETER_TYPE> objects[] = {
            {"string", D3DXPT_STRING},         {"texture", D3DXPT_TEXTURE},        {"texture1D", D3DXPT_TEXTURE1D},
            {"texture2D", D3DXPT_TEXTURE2D},   {"texture3D", D3DXPT_TEXTURE3D},    {"textureCUBE", D3DXPT_TEXTURECUBE},
            {"sampler", D3DXPT_SAMPLER},       {"sampler1D", D3DXPT_SAMPLER1D},    {"sampler2D", D3DXPT_SAMPLER2D},
            {"sampler3D", D3DXPT_SAMPLER3D},   {"samplerCUBE", D3DXPT_SAMPLERCUBE}, {"PixelShader", D3DXPT_PIXELSHADER},
            {"VertexShader", D3DXPT_VERTEXSHADER}};
        for (auto const & object : objects) {
            if (!equalsNoCase(word, object.first)) continue;
            spec.cls = D3DXPC_OBJECT;
            spec.type = object.second;
            spec.rows = spec.columns = 1;
            return true;
        }
        return false;
    }

    bool startsType(Token const & t) const {
        if (t.kind != Token::Identifier) return false;
        TypeSpec ignored;
        return numericType(t.text, ignored) || objectType(t.text, ignored) || t.text == "vector" ||
               t.text == "matrix" || t.text == "void" || structs_.count(t.text) || typedefs_.count(t.text);
    }

    UINT smallInteger(UINT low, UINT high) {
        Token const & t = peek();
        if (t.kind != Token::Number) error(t, "syntax error: number expected, found '" + t.text + "'");
        double value = constantScalar();
        if (value < low || value > high || value != std::floor(value))
            error(t, "value out of range: '" + t.text + "'");
        return static_cast<UINT>(value);
    }

    TypeSpec parseType(bool & isVoid) {
        Token const & t = peek();
        if (t.kind != Token::Identifier) unexpected(t);
        std::string word = next().text;
        TypeSpec spec;
        isVoid = false;
        if (numericType(word, spec) || objectType(word, spec)) return spec;
        if (word == "void") {
            isVoid = true;
            return spec;
        }
        if (word == "vector" || word == "matrix") {
            bool isMatrix = word == "matrix";
            spec.type = D3DXPT_FLOAT;
            spec.cls = isMatrix ? D3DXPC_MATRIX_COLUMNS : D3DXPC_VECTOR;
            spec.rows = isMatrix ? 4 : 1;
            spec.columns = 4;
            if (accept("<")) {
                TypeSpec base;
                std::string baseName = expectIdentifier("a type");
                if (!numericType(baseName, base) || base.cls != D3DXPC_SCALAR)
                    error(t, "'" + word + "' needs a scalar type, found '" + baseName + "'");
                spec.type = base.type;
                expect(",");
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
            spec.rows = spec.columns = 0;
            spec.structDef = found->second;
            return spec;
        }
        if (auto found = typedefs_.find(word); found != typedefs_.end()) return found->second;
        error(t, "unknown type '" + word + "'");
    }

    // Array size of a declarator, 0 when it is none.
    UINT arraySuffix() {
        UINT elements = 0;
        while (peek().is("[")) {
            Token const & open = next();
            UINT size = smallInteger(1, kMaxElements);
            expect("]");
            if (elements) error(open, "arrays of arrays are not supported");
            elements = size;
        }
        return elements;
    }

    // `: SEMANTIC`, `: register(c0)`; returns the semantic ("" when none).
    std::string semantics() {
        std::string semantic;
        while (accept(":")) {
            std::string word = expectIdentifier("a semantic");
            if ((word == "register" || word == "packoffset") && peek().is("(")) {
                skipGroup();
                continue;
            }
            semantic = word;
        }
        return semantic;
    }

    // ------------------------------------------------------------ parameters

    std::unique_ptr<Parameter> makeParameter(TypeSpec const & spec, UINT elements, std::string const & name,
                                             std::string const & semantic, Token const & at, UINT64 & budget) {
        auto p = std::make_unique<Parameter>();
        p->name = name;
        p->semantic = semantic;
        p->cls = spec.cls;
        p->type = spec.type;
        p->rows = spec.rows;
        p->columns = spec.columns;
        if (spec.elements && elements) error(at, "arrays of arrays are not supported");
        p->elements = elements ? elements : spec.elements;
        if (budget == 0) error(at, "parameter '" + (name.empty() ? std::string("?") : name) + "' is too large");
        --budget;   // the node itself
        if (p->elements) {
            TypeSpec element = spec;
            element.elements = 0;
            for (UINT e = 0; e < p->elements; ++e)
                p->children.push_back(makeParameter(element, 0, name, semantic, at, budget));
            return p;
        }
        if (spec.cls == D3DXPC_STRUCT) {
            for (StructMember const & m : spec.structDef->members)
                p->children.push_back(makeParameter(m.type, 0, m.name, m.semantic, at, budget));
            return p;
        }
        UINT64 components = p->isNumeric() ? p->componentCount() : 1;
        if (components > budget) error(at, "parameter '" + (name.empty() ? std::string("?") : name) + "' is too large");
        budget -= components;
        if (p->isNumeric()) p->numbers.assign(p->componentCount(), 0);
        return p;
    }

    // Annotations `< type name = value; ... >`.
    void annotations(std::vector<std::unique_ptr<Parameter>> & out) {
        if (!accept("<")) return;
        while (!accept(">")) {
            if (atEnd()) expect(">");
            while (peek().kind == Token::Identifier && modifier(peek().text)) next();
            Token const & at = peek();
            bool isVoid = false;
            TypeSpec spec = parseType(isVoid);
            if (isVoid) error(at, "an annotation cannot be void");
            std::string name = expectIdentifier("an annotation name");
            UINT elements = arraySuffix();
            UINT64 budget = kMaxComponents;
            auto annotation = makeParameter(spec, elements, name, "", at, budget);
            annotation->flags |= D3DX_PARAMETER_ANNOTATION;
            expect("=");
            initializer(*annotation);
            expect(";");
            out.push_back(std::move(annotation));
        }
    }

    // `struct Name { members };`, possibly followed by declarators.
    void structDefinition(std::vector<std::string> const & mods) {
        Token const & at = next();   // struct
        std::string name = peek().kind == Token::Identifier ? next().text : std::string();
        if (!peek().is("{")) {
            // `struct Name var;` uses a known struct.
            if (name.empty() || !structs_.count(name)) unexpected(peek());
            --pos_;
            declarations(mods);
            return;
        }
        next();
        auto def = std::make_shared<StructDef>();
        def->name = name;
        while (!accept("}")) {
            if (atEnd()) expect("}");
            while (peek().kind == Token::Identifier && modifier(peek().text)) next();
            bool isVoid = false;
            Token const & memberAt = peek();
            TypeSpec spec = parseType(isVoid);
            if (isVoid) error(memberAt, "a struct member cannot be void");
            do {
                StructMember member;
                member.name = expectIdentifier("a member name");
                UINT elements = arraySuffix();
                if (elements) {
                    if (spec.elements) error(memberAt, "arrays of arrays are not supported");
                    member.type = spec;
                    member.type.elements = elements;
                } else {
                    member.type = spec;
                }
                member.semantic = semantics();
                def->members.push_back(member);
            } while (accept(","));
            expect(";");
        }
        if (def->members.empty()) error(at, "struct '" + name + "' has no members");
        if (!name.empty()) structs_[name] = def;
        if (accept(";")) return;
        TypeSpec spec;
        spec.cls = D3DXPC_STRUCT;
        spec.rows = spec.columns = 0;
        spec.structDef = def;
        declarators(spec, mods, at);
    }

    void typedefDeclaration() {
        next();   // typedef
        while (peek().kind == Token::Identifier && modifier(peek().text)) next();
        Token const & at = peek();
        bool isVoid = false;
        TypeSpec spec = parseType(isVoid);
        if (isVoid) error(at, "cannot typedef void");
        do {
            std::string name = expectIdentifier("a type name");
            TypeSpec alias = spec;
            UINT elements = arraySuffix();
            if (elements) {
                if (spec.elements) error(at, "arrays of arrays are not supported");
                alias.elements = elements;
            }
            typedefs_[name] = alias;
        } while (accept(","));
        expect(";");
    }

    // A declaration that begins with modifiers and a type: parameters or a function.
    void declarations(std::vector<std::string> const & mods) {
        Token const & at = peek();
        bool isVoid = false;
        TypeSpec spec = parseType(isVoid);
        if (peek().kind == Token::Identifier && peek(1).is("(")) {
            function();
            return;
        }
        if (isVoid) error(at, "a variable cannot be void");
        declarators(spec, mods, at);
    }

    void function() {
        next();   // name
        skipGroup();   // parameters
        semantics();
        if (accept(";")) return;
        if (!peek().is("{")) unexpected(peek());
        skipGroup();
        ++model_.functions;
    }

    void declarators(TypeSpec const & spec, std::vector<std::string> const & mods, Token const & at) {
        bool isStatic = false, isShared = false;
        for (std::string const & m : mods) {
            isStatic = isStatic || m == "static";
            isShared = isShared || m == "shared";
        }
        do {
            std::string name = expectIdentifier("a name");
            UINT elements = arraySuffix();
            std::string semantic = semantics();
            UINT64 budget = kMaxComponents;
            auto p = makeParameter(spec, elements, name, semantic, at, budget);
            annotations(p->annotations);
            if (accept("=")) initializer(*p);
            if (isShared) p->flags |= D3DX_PARAMETER_SHARED;
            rememberConstant(*p);
            for (auto const & existing : model_.parameters)
                if (existing->name == name) error(at, "redefinition of '" + name + "'");
            if (isStatic)
                statics_.push_back(std::move(p));
            else
                model_.parameters.push_back(std::shared_ptr<Parameter>(std::move(p)));
        } while (accept(","));
        expect(";");
    }

    void rememberConstant(Parameter & p) {
        std::vector<Parameter *> leaves;
        p.collectLeaves(leaves);
        std::vector<double> values;
        for (Parameter * leaf : leaves)
            for (DWORD n : leaf->numbers) values.push_back(loadFloat(leaf->type, n));
        constants_[p.name] = values;
        knownNames_[p.name] = &p;
    }

    // ------------------------------------------------------------ values

    void initializer(Parameter & p) {
        size_t start = pos_;
        if (p.isSampler()) {
            if (!acceptWord("sampler_state")) unexpected(peek());
            stateBlock(p.samplerStates);
            return;
        }
        if (p.isShader()) {
            if (acceptWord("compile")) {
                p.shaderProfile = expectIdentifier("a shader profile");
                p.shaderEntry = expectIdentifier("a function name");
                if (peek().is("(")) skipGroup();
            } else if (acceptWord("asm")) {
                if (!peek().is("{")) unexpected(peek());
                p.shaderProfile = asmProfile();
            } else if (!acceptWord("NULL") && !acceptWord("null")) {
                unexpected(peek());
            }
            return;
        }
        if (p.type == D3DXPT_STRING) {
            if (peek().kind != Token::String) unexpected(peek());
            while (peek().kind == Token::String) p.string += next().text;
            return;
        }
        if (p.isTexture()) {
            skipToDeclaratorEnd();
            return;
        }
        std::vector<double> values;
        try {
            initValues(values, 0);
            if (!peek().is(",") && !peek().is(";") && !peek().is(">")) throw NotConstant();
        } catch (NotConstant const &) {
            pos_ = start;
            skipToDeclaratorEnd();
            return;
        }
        assignValues(p, values);
    }

    // The profile named inside an asm block (its first vs_x_y / ps_x_y).
    std::string asmProfile() {
        std::string profile;
        size_t save = pos_;
        skipGroup();
        size_t end = pos_;
        for (size_t i = save; i < end; ++i) {
            bool pixel = false;
            DWORD token = 0;
            if (tokens_[i].kind == Token::Identifier && parseProfile(tokens_[i].text, pixel, token)) {
                profile = tokens_[i].text;
                break;
            }
        }
        return profile;
    }

    void assignValues(Parameter & p, std::vector<double> const & values) {
        std::vector<Parameter *> leaves;
        p.collectLeaves(leaves);
        size_t total = 0;
        for (Parameter * leaf : leaves) total += leaf->numbers.size();
        bool broadcast = values.size() == 1 && total > 1 && p.isLeaf();
        size_t v = 0;
        for (Parameter * leaf : leaves) {
            for (DWORD & n : leaf->numbers) {
                if (v >= values.size()) return;
                n = storeFloat(leaf->type, static_cast<float>(values[v]));
                if (!broadcast) ++v;
            }
        }
    }

    // A flat list of the numbers of an initialiser: `{...}`, constructors, expressions.
    void initValues(std::vector<double> & out, int depth) {
        enter(depth);
        if (accept("{")) {
            if (accept("}")) return;
            do {
                if (peek().is("}")) break;   // trailing comma
                initValues(out, depth + 1);
            } while (accept(","));
            expect("}");
            return;
        }
        expression(out, depth + 1);
    }

    double constantScalar() {
        std::vector<double> values;
        size_t start = pos_;
        try {
            expression(values, 0);
        } catch (NotConstant const &) {
            pos_ = start;
            error(peek(), "constant expected");
        }
        if (values.size() != 1) error(tokens_[start], "a single number expected");
        return values[0];
    }

    void expression(std::vector<double> & out, int depth) {
        enter(depth);
        std::vector<double> left;
        term(left, depth + 1);
        while (peek().is("+") || peek().is("-")) {
            bool minus = next().text == "-";
            std::vector<double> right;
            term(right, depth + 1);
            combine(left, right, minus ? '-' : '+');
        }
        out.insert(out.end(), left.begin(), left.end());
    }

    void term(std::vector<double> & out, int depth) {
        unary(out, depth + 1);
        while (peek().is("*") || peek().is("/")) {
            char op = next().text[0];
            std::vector<double> right;
            unary(right, depth + 1);
            combine(out, right, op);
        }
    }

    static void combine(std::vector<double> & left, std::vector<double> const & right, char op) {
        if (left.empty() || right.empty()) throw NotConstant();
        if (left.size() == 1 && right.size() > 1) left.assign(right.size(), left[0]);
        for (size_t i = 0; i < left.size(); ++i) {
            double b = right.size() == 1 ? right[0] : (i < right.size() ? right[i] : 0.0);
            switch (op) {
            case '+': left[i] += b; break;
            case '-': left[i] -= b; break;
            case '*': left[i] *= b; break;
            default: left[i] = b == 0.0 ? 0.0 : left[i] / b; break;
            }
        }
    }

    void unary(std::vector<double> & out, int depth) {
        enter(depth);
        if (accept("-")) {
            std::vector<double> v;
            unary(v, depth + 1);
            for (double & x : v) x = -x;
            out.insert(out.end(), v.begin(), v.end());
            return;
        }
        if (accept("+")) {
            unary(out, depth + 1);
            return;
        }
        primary(out, depth + 1);
    }

    void primary(std::vector<double> & out, int depth) {
        enter(depth);
        Token const & t = peek();
        if (t.kind == Token::Number) {
            next();
            out.push_back(numberValue(t));
            return;
        }
        if (t.is("(")) {
            next();
            expression(out, depth + 1);
            if (!accept(")")) throw NotConstant();
            return;
        }
        if (t.kind != Token::Identifier) throw NotConstant();
        if (t.text == "true" || t.text == "false") {
            next();
            out.push_back(t.text == "true" ? 1.0 : 0.0);
            return;
        }
        TypeSpec spec;
        if ((numericType(t.text, spec) || t.text == "vector" || t.text == "matrix") && peek(1).is("(")) {
            next();
            next();
            if (accept(")")) return;
            do initValues(out, depth + 1);
            while (accept(","));
            if (!accept(")")) throw NotConstant();
            return;
        }
        auto known = constants_.find(t.text);
        if (known != constants_.end() && !peek(1).is("(") && !peek(1).is("[") && !peek(1).is(".")) {
            next();
            out.insert(out.end(), known->second.begin(), known->second.end());
            return;
        }
        throw NotConstant();
    }

    double numberValue(Token const & t) const {
        std::string digits = t.text;
        while (!digits.empty() && std::strchr("fFhHlLuU", digits.back()) &&
               !(digits.size() > 2 && (digits[1] == 'x' || digits[1] == 'X') &&
                 std::isxdigit(static_cast<unsigned char>(digits.back())))) {
            digits.pop_back();
        }
        char * end = nullptr;
        double value = 0.0;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            value = static_cast<double>(std::strtoull(digits.c_str(), &end, 16));
        else
            value = std::strtod(digits.c_str(), &end);
        if (digits.empty() || *end != '\0') error(t, "bad number '" + t.text + "'");
        return value;
    }

    // ------------------------------------------------------------ techniques

    void stateBlock(std::vector<Assignment> & out) {
        expect("{");
        while (!accept("}")) {
            if (atEnd()) expect("}");
            if (accept(";")) continue;
            Assignment a;
            Token const & at = peek();
            a.line = at.line;
            a.state = expectIdentifier("a state name");
            if (accept("[")) {
                a.index = smallInteger(0, 255);
                expect("]");
            }
            expect("=");
            stateValue(a);
            expect(";");
            out.push_back(std::move(a));
        }
    }

    void stateValue(Assignment & a) {
        size_t start = pos_;
        while (!peek().is(";")) {
            if (atEnd() || peek().is("}")) expect(";");
            if (peek().is("(") || peek().is("{") || peek().is("[")) {
                skipGroup();
                continue;
            }
            if (peek().is(")") || peek().is("]")) unexpected(peek());
            next();
        }
        std::vector<Token const *> v;
        for (size_t i = start; i < pos_; ++i) v.push_back(&tokens_[i]);
        for (Token const * t : v) {
            if (!a.text.empty()) a.text += ' ';
            a.text += t->kind == Token::String ? "\"" + t->text + "\"" : t->text;
        }
        if (v.empty()) error(peek(), "syntax error: a value expected for '" + a.state + "'");
        auto isName = [&](Token const * t) { return t->kind == Token::Identifier; };
        if (v[0]->kind == Token::Identifier && v[0]->text == "compile") {
            if (v.size() < 3 || !isName(v[1]) || !isName(v[2])) error(*v[0], "syntax error: compile <profile> <function>(...) expected");
            a.profile = v[1]->text;
            a.entry = v[2]->text;
            return;
        }
        if (v[0]->kind == Token::Identifier && v[0]->text == "asm") {
            size_t save = pos_;
            pos_ = start + 1;
            a.profile = asmProfile();
            pos_ = save;
            return;
        }
        if (v.size() == 1 && (v[0]->text == "NULL" || v[0]->text == "null")) {
            a.isNull = true;
            return;
        }
        // <p>, (p), p, p[i]
        size_t first = 0, last = v.size();
        if (v.size() >= 3 && ((v[0]->is("<") && v.back()->is(">")) || (v[0]->is("(") && v.back()->is(")")))) {
            first = 1;
            last = v.size() - 1;
        }
        if (last > first && isName(v[first]) && knownNames_.count(v[first]->text) &&
            (last - first == 1 || (last - first == 4 && v[first + 1]->is("[") && v[first + 3]->is("]")))) {
            a.parameter = v[first]->text;
            if (last - first == 4) a.element = std::atoi(v[first + 2]->text.c_str());
            return;
        }
        // A number, or names joined by '|'.
        if ((v.size() == 1 && v[0]->kind == Token::Number) ||
            (v.size() == 2 && v[0]->is("-") && v[1]->kind == Token::Number)) {
            a.hasNumber = true;
            a.number = numberValue(*v.back()) * (v.size() == 2 ? -1.0 : 1.0);
            return;
        }
        bool names = true;
        for (size_t i = 0; i < v.size(); ++i) names = names && (i % 2 == 0 ? isName(v[i]) : v[i]->is("|"));
        if (names && v.size() % 2 == 1)
            for (size_t i = 0; i < v.size(); i += 2) a.names.push_back(v[i]->text);
    }

    void technique() {
        next();   // technique
        auto t = std::make_unique<Technique>();
        if (peek().kind == Token::Identifier) t->name = next().text;
        annotations(t->annotations);
        expect("{");
        while (!accept("}")) {
            if (atEnd()) expect("}");
            if (!acceptWord("pass") && !acceptWord("Pass")) unexpected(peek());
            auto pass = std::make_unique<Pass>();
            if (peek().kind == Token::Identifier) pass->name = next().text;
            annotations(pass->annotations);
            stateBlock(pass->assignments);
            t->passes.push_back(std::move(pass));
        }
        model_.techniques.push_back(std::move(t));
    }

    void fillShaderTokens(Pass & pass) {
        for (Assignment const & a : pass.assignments) {
            bool vertex = equalsNoCase(a.state, "VertexShader");
            if (!vertex && !equalsNoCase(a.state, "PixelShader")) continue;
            std::string profile = a.profile;
            if (!a.parameter.empty()) {
                auto known = knownNames_.find(a.parameter);
                if (known != knownNames_.end()) profile = known->second->shaderProfile;
            }
            bool pixel = false;
            DWORD token = 0;
            if (!parseProfile(profile, pixel, token)) continue;
            (vertex ? pass.vertexShaderTokens : pass.pixelShaderTokens)[0] = token;
        }
    }

    // ------------------------------------------------------------ top level

    void topLevel() {
        if (accept(";")) return;
        Token const & t = peek();
        if (t.kind != Token::Identifier) unexpected(t);
        if (t.text == "technique" || t.text == "technique9" || t.text == "Technique") {
            technique();
            return;
        }
        if (t.text == "typedef") {
            typedefDeclaration();
            return;
        }
        std::vector<std::string> mods;
        while (peek().kind == Token::Identifier && modifier(peek().text)) mods.push_back(next().text);
        if (peek().kind == Token::Identifier && peek().text == "struct") {
            structDefinition(mods);
            return;
        }
        if (!startsType(peek())) {
            Token const & bad = peek();
            if (bad.kind == Token::Identifier && peek(1).kind == Token::Identifier)
                error(bad, "unknown type '" + bad.text + "'");
            unexpected(bad);
        }
        declarations(mods);
    }

    std::vector<Token> const & tokens_;
    size_t pos_ = 0;
    Model model_;
    std::map<std::string, std::shared_ptr<StructDef const>> structs_;
    std::map<std::string, TypeSpec> typedefs_;
    std::map<std::string, std::vector<double>> constants_;
    std::map<std::string, Parameter const *> knownNames_;
    std::vector<std::unique_ptr<Parameter>> statics_;
};

}  // namespace

Model parseEffect(std::vector<Token> const & tokens) {
    if (tokens.empty() || tokens.back().kind != Token::End) throw SourceError("", 0, "no input");
    return Parser(tokens).run();
}

bool parseProfile(std::string const & profile, bool & pixel, DWORD & versionToken) {
    if (profile.size() != 6 || profile[2] != '_' || profile[4] != '_') return false;
    std::string kind = profile.substr(0, 2);
    if (kind != "vs" && kind != "ps") return false;
    pixel = kind == "ps";
    char major = profile[3], minor = profile[5];
    DWORD base = pixel ? 0xFFFF0000u : 0xFFFE0000u;
    if (major == '1' && ((pixel && minor >= '1' && minor <= '4') || (!pixel && minor == '1'))) {
        versionToken = base | (1u << 8) | static_cast<DWORD>(minor - '0');
        return true;
    }
    if (major == '2' && (minor == '0' || minor == 'a' || (pixel && minor == 'b'))) {
        versionToken = base | (2u << 8) | (minor == '0' ? 0u : 1u);
        return true;
    }
    if (major == '3' && minor == '0') {
        versionToken = base | (3u << 8);
        return true;
    }
    return false;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
