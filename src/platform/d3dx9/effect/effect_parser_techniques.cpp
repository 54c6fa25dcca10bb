// Techniques of an effect file: passes, their state assignments and the
// shaders they compile.
#include "d3dx9/effect/effect_parser_internals.h"
#include "d3dx9/effect/effect_states.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace d3dx9 {
namespace effect {

// ------------------------------------------------------------ techniques

void Parser::stateBlock(std::vector<Assignment> & out, bool inSampler) {
    // Parses a braced list of 'state = value;' or 'state[index] = value;' entries, skipping stray
    // semicolons. Names are checked against the sampler state set when inSampler is set and
    // against the pass state set otherwise. The optional index must lie in 0..255. Reaching the
    // end of input inside the braces reports a missing '}'.
    expect("{");
    while (!accept("}")) {
        if (atEnd()) expect("}");
        if (accept(";")) continue;
        Assignment a;
        Token const & at = peek();
        a.line = at.line;
        a.state = expectIdentifier("a state name");
        if (!stateNameKnown(a.state, inSampler))
            error(at, std::string("unknown ") + (inSampler ? "sampler state '" : "state '") + a.state + "'");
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

// Gathers every token up to the ';' that ends the value, keeping the cursor on it. Bracketed
// groups are skipped whole, so a ';' inside braces does not end the value. It then sorts the value
// into one of these forms: a compile, asm, NULL, a parameter reference, a number, or names joined
// by '|'. Anything else keeps only its text.
void Parser::stateValue(Assignment & a) {
    size_t start = pos_;
    // A '}' or the end of input before the ';' means the ';' is missing, and expect reports that.
    while (!peek().is(";")) {
        if (atEnd() || peek().is("}")) expect(";");
        if (peek().is("(") || peek().is("{") || peek().is("[")) {
            skipGroup();
            continue;
        }
        // A closing ')' or ']' here has no opener, because skipGroup consumes every balanced
        // group.
        if (peek().is(")") || peek().is("]")) unexpected(peek());
        next();
    }
    std::vector<Token> values;
    for (size_t i = start; i < pos_; ++i) values.push_back(tokens_[i]);
    std::vector<Token const *> v;
    // The pointers in v point into values, so values must not grow once this loop has started.
    for (Token const & t : values) {
        v.push_back(&t);
        keepText(t, t.text.size() + 3);
        if (!a.text.empty()) a.text += ' ';
        a.text += t.kind == Token::String ? "\"" + std::string(t.text) + "\"" : std::string(t.text);
    }
    if (v.empty()) error(peek(), "syntax error: a value expected for '" + a.state + "'");
    auto isName = [&](Token const * t) { return t->kind == Token::Identifier; };
    bool const vertexShader = equalsNoCase(a.state, "VertexShader");
    bool const shader = vertexShader || equalsNoCase(a.state, "PixelShader");
    // For example, 'compile vs_2_0 VS(2)' gives profile vs_2_0 and entry VS. The arguments are
    // re-read by moving the cursor back to the '(' at start + 3, then restoring it to the ';'.
    if (v[0]->kind == Token::Identifier && v[0]->text == "compile") {
        if (v.size() < 3 || !isName(v[1]) || !isName(v[2])) error(*v[0], "syntax error: compile <profile> <function>(...) expected");
        a.profile = v[1]->text;
        a.entry = v[2]->text;
        if (v.size() > 3 && v[3]->is("(")) {
            size_t save = pos_;
            pos_ = start + 3;
            a.arguments = callArguments();
            pos_ = save;
        }
        // Only the VertexShader and PixelShader states have their profile checked and their
        // compile counted against the effect's shader limit.
        if (shader) {
            checkProfile(*v[1], !vertexShader, "'" + a.state + "'");
            countCompile(a.profile, a.entry, a.arguments, *v[1]);
        }
        return;
    }
    // The profile is read from the token just after the case-insensitive 'asm', with the cursor
    // restored afterwards.
    if (v[0]->kind == Token::Identifier && equalsNoCase(std::string(v[0]->text), "asm")) {
        size_t save = pos_;
        pos_ = start + 1;
        a.profile = asmProfile();
        pos_ = save;
        return;
    }
    // Only a lone NULL or null counts; any other spelling falls through to the later forms.
    if (v.size() == 1 && (v[0]->text == "NULL" || v[0]->text == "null")) {
        a.isNull = true;
        return;
    }
    // <p>, (p), p, p[i]
    size_t first = 0, last = v.size();
    // The enclosing brackets are stripped only for three or more tokens. For '<gTex>', first = 1
    // and last = 2, leaving the one name.
    if (v.size() >= 3 && ((v[0]->is("<") && v.back()->is(">")) || (v[0]->is("(") && v.back()->is(")")))) {
        first = 1;
        last = v.size() - 1;
    }
    if (last > first && isName(v[first]) && known(v[first]->text)) {
        if (last - first == 1) {
            a.parameter = v[first]->text;
            checkReference(a, *v[first]);
            return;
        }
        // p[index]: the '[' is a group of its own, which must end the value.
        size_t const open = start + first + 1;
        // For 'VS[i+1]', first = 0 and last = 6. The group opened at start + 1 closes at start +
        // 5, which equals start + last - 1, so it is taken as an index. For 'p[1][2]', the first
        // group closes early, so the value falls through.
        if (v[first + 1]->is("[") && v[last - 1]->is("]")) {
            size_t const save = pos_;
            pos_ = open;
            skipGroup();
            size_t const close = pos_ - 1;
            pos_ = save;
            if (close == start + last - 1) {
                a.parameter = v[first]->text;
                elementIndex(a, open + 1, close);
                checkReference(a, *v[first]);
                return;
            }
        }
    }
    // A number, or names joined by '|'.
    if ((v.size() == 1 && v[0]->kind == Token::Number) ||
        (v.size() == 2 && v[0]->is("-") && v[1]->kind == Token::Number)) {
        a.hasNumber = true;
        a.number = numberValue(*v.back()) * (v.size() == 2 ? -1.0 : 1.0);
        return;
    }
    bool names = true;
    // Even positions must hold names and odd positions '|'. With an odd count, 'A | B | C' stores
    // A, B and C.
    for (size_t i = 0; i < v.size(); ++i) names = names && (i % 2 == 0 ? isName(v[i]) : v[i]->is("|"));
    if (names && v.size() % 2 == 1)
        for (size_t i = 0; i < v.size(); i += 2) a.names.emplace_back(v[i]->text);
}

// Turns the index tokens between begin and end into postfix steps. A constant index is then folded
// into a.element, range-checked against kMaxElements. An index that names a parameter keeps its
// steps for evaluation when the pass begins.
void Parser::elementIndex(Assignment & a, size_t begin, size_t end) {
    size_t const save = pos_;
    pos_ = begin;
    // Operators by precedence onto postfix steps, without recursion: '(' and
    // 'n' (negation) are kept on the stack with the binary ones.
    std::vector<IndexStep> steps;
    std::vector<char> pending;
    // '(' binds weakest, so no operator ever pops it; only ')' does. Negation binds strongest.
    auto binding = [](char op) { return op == 'n' ? 3 : op == '*' || op == '/' || op == '%' ? 2 : op == '(' ? 0 : 1; };
    auto emit = [&](char op) {
        IndexStep::Op const kind = op == 'n'   ? IndexStep::Negate
                                   : op == '+' ? IndexStep::Add
                                   : op == '-' ? IndexStep::Subtract
                                   : op == '*' ? IndexStep::Multiply
                                   : op == '/' ? IndexStep::Divide
                                               : IndexStep::Modulo;
        steps.push_back({kind, 0.0, {}});
    };
    bool operand = true;   // what comes next: an operand, or an operator
    while (pos_ < end) {
        Token const t = peek();
        if (operand) {
            // A unary '+' is dropped, while a unary '-' becomes the negation 'n'.
            if (t.is("-") || t.is("+") || t.is("(")) {
                if (!t.is("+")) pending.push_back(t.is("-") ? 'n' : '(');
                next();
                continue;
            }
            steps.push_back(indexOperand());
            operand = false;
            continue;
        }
        if (t.is(")")) {
            while (!pending.empty() && pending.back() != '(') {
                emit(pending.back());
                pending.pop_back();
            }
            if (pending.empty()) unexpected(t);
            pending.pop_back();
            next();
            continue;
        }
        char const op = t.kind == Token::Punct && t.text.size() == 1 ? t.text[0] : '\0';
        if (op != '+' && op != '-' && op != '*' && op != '/' && op != '%') unexpected(t);
        // The '>=' makes equal-precedence operators left-associative. Tracing '-i*2+1' gives i,
        // Negate, 2, Multiply, 1, Add.
        while (!pending.empty() && binding(pending.back()) >= binding(op)) {
            emit(pending.back());
            pending.pop_back();
        }
        pending.push_back(op);
        next();
        operand = true;
    }
    // Still expecting an operand means the index is empty or ends with an operator. The error is
    // reported at the closing ']'.
    if (operand) unexpected(tokens_[end]);
    for (; !pending.empty(); pending.pop_back()) {
        if (pending.back() == '(') unexpected(tokens_[end]);   // the group of '[' is balanced: never
        emit(pending.back());
    }
    pos_ = save;
    bool const variable =
        std::any_of(steps.begin(), steps.end(), [](IndexStep const & s) { return s.op == IndexStep::Parameter; });
    if (variable) {
        a.elementSteps = std::move(steps);
        return;
    }
    bool byZero = false;
    // No Parameter step remains, so the lookup is never consulted and returns an empty Value.
    double const value = evaluateIndex(steps, [](std::string const &) { return Value{}; }, &byZero).number;
    if (byZero) error(tokens_[begin], "division by zero in the index of '" + a.parameter + "'");
    // Values such as -1, 2.5 or kMaxElements are all rejected.
    if (!(value >= 0 && value < kMaxElements) || value != std::floor(value))
        error(tokens_[begin], "index out of range in the value of '" + a.state + "'");
    a.element = static_cast<int>(value);
}

namespace {

// A parameter's type as HLSL writes it: float4x4, PixelShader, float[4].
std::string typeName(Parameter const & p) {
    // For an array, the type comes from its first element, and '[n]' is appended afterwards. A
    // four-element vector array prints as float4[4].
    Parameter const & e = p.elements && !p.children.empty() ? *p.children[0] : p;
    std::string name;
    switch (e.type) {
    case D3DXPT_BOOL: name = "bool"; break;
    case D3DXPT_INT: name = "int"; break;
    case D3DXPT_FLOAT: name = "float"; break;
    case D3DXPT_STRING: name = "string"; break;
    case D3DXPT_PIXELSHADER: name = "PixelShader"; break;
    case D3DXPT_VERTEXSHADER: name = "VertexShader"; break;
    default:
        if (e.cls == D3DXPC_STRUCT) name = "struct";
        else if (e.isTexture()) name = "texture";
        else if (e.isSampler()) name = "sampler";
        else name = "void";
        break;
    }
    if (e.isNumeric() && e.cls == D3DXPC_VECTOR) name += std::to_string(e.columns);
    if (e.isNumeric() && (e.cls == D3DXPC_MATRIX_ROWS || e.cls == D3DXPC_MATRIX_COLUMNS))
        name += std::to_string(e.rows) + "x" + std::to_string(e.columns);
    if (p.elements) name += "[" + std::to_string(p.elements) + "]";
    return name;
}

}  // namespace

// Validates a reference that the value stored in a, then counts the shader compiles it may cause.
// A constant index must fall within the array's children. A shader state needs an element of the
// matching shader type; with a variable index, that type check looks at the first element.
void Parser::checkReference(Assignment const & a, Token const & at) {
    Parameter const * p = known(a.parameter);
    if (!p) return;
    bool const constant = a.element >= 0, indexed = constant || !a.elementSteps.empty();
    if (indexed && !p->elements) error(at, "'" + a.parameter + "' is indexed, and it is no array");
    if (constant && static_cast<size_t>(a.element) >= p->children.size())
        error(at, "index " + std::to_string(a.element) + " is past the end of '" + a.parameter + "', which has " +
                      std::to_string(p->children.size()) + " elements");
    bool const vertex = equalsNoCase(a.state, "VertexShader");
    if (!vertex && !equalsNoCase(a.state, "PixelShader")) return;
    Parameter const & one = indexed ? *p->children[constant ? a.element : 0] : *p;
    if (one.type != (vertex ? D3DXPT_VERTEXSHADER : D3DXPT_PIXELSHADER) || one.elements)
        error(at, "'" + a.state + "' takes a " + (vertex ? "vertex" : "pixel") + " shader, and '" + a.parameter +
                      "' is of type " + typeName(*p));
    // What the pass may compile: the element, or each one an index chooses.
    if (indexed && !constant) {
        // A variable index may choose any element, so each element's compile is counted, but only
        // once per array across all passes.
        if (!countedArrays_.insert(p).second) return;
        for (auto const & e : p->children)
            if (!e->shaderEntry().empty()) countCompile(e->shaderProfile(), e->shaderEntry(), e->shaderArguments(), at);
    } else if (!one.shaderEntry().empty()) {
        countCompile(one.shaderProfile(), one.shaderEntry(), one.shaderArguments(), at);
    }
}

// Fails when the name is no known profile, or when its kind, vertex or pixel, differs from what
// the state takes.
void Parser::checkProfile(Token const & at, bool pixel, std::string const & what) {
    std::string const profile(at.text);
    bool isPixel = false;
    DWORD token = 0;
    if (!parseProfile(profile, isPixel, token))
        error(at, "'" + profile + "' is not a shader profile (vs_1_1, vs_2_0, vs_2_a, vs_3_0, ps_1_1 to ps_1_4, "
                                  "ps_2_0, ps_2_a, ps_2_b, ps_3_0)");
    if (isPixel != pixel)
        error(at, profile + " is a " + (isPixel ? "pixel" : "vertex") + " shader profile, and " + what + " takes a " +
                      (pixel ? "pixel" : "vertex") + " shader");
}

void Parser::countCompile(std::string const & profile, std::string const & entry,
                          std::vector<std::string> const & arguments, Token const & at) {
    // The key the effect's compiles are told apart by when they are made.
    std::string key = profile + '\n' + entry;
    for (std::string const & argument : arguments) key += '\n' + argument;
    if (compiles_.insert(std::move(key)).second && compiles_.size() > kMaxEffectShaders)
        error(at, "the effect compiles more than " + std::to_string(kMaxEffectShaders) + " shaders");
}

// Reads one operand of an index. The last field marks an integer value: true for integer literals
// and booleans, and for non-float parameters.
IndexStep Parser::indexOperand() {
    Token const t = next();
    if (t.kind == Token::Number) {
        Value const v = literal(t);
        return {IndexStep::Number, v.number, {}, v.integer};
    }
    if (t.kind != Token::Identifier) unexpected(t);
    if (t.text == "true" || t.text == "false") return {IndexStep::Number, t.text == "true" ? 1.0 : 0.0, {}, true};
    std::string const name(t.text);
    Parameter const * p = known(name);
    if (!p) error(t, "unknown name '" + name + "' in an index");
    // Only a scalar number is accepted, so a float2 or an array is rejected.
    if (!p->isLeaf() || !p->isNumeric() || p->componentCount() != 1)
        error(t, "an index takes a number, and '" + name + "' is none");
    // A parameter is read when the pass begins, a static's value is known now.
    if (knownParameter(name) == p) return {IndexStep::Parameter, 0.0, name};
    // A name found by known but not by knownParameter is a static. Its first number is folded in
    // now.
    return {IndexStep::Number, static_cast<double>(loadFloat(p->type, p->numbers()[0])), {}, p->type != D3DXPT_FLOAT};
}

// Parses 'technique [name] <annotations> { pass [name] <annotations> { states } ... }'. The 'pass'
// keyword is matched case-insensitively. The technique is added to the model only after its whole
// body parses.
void Parser::technique() {
    next();   // technique
    auto t = std::make_unique<Technique>();
    if (peek().kind == Token::Identifier) {
        keepText(peek(), peek().text.size());
        t->name = next().text;
    }
    annotations(t->annotations);
    expect("{");
    while (!accept("}")) {
        if (atEnd()) expect("}");
        if (!acceptWordNoCase("pass")) unexpected(peek());
        auto pass = std::make_unique<Pass>();
        if (peek().kind == Token::Identifier) {
            keepText(peek(), peek().text.size());
            pass->name = next().text;
        }
        annotations(pass->annotations);
        // Pass blocks use the pass state names, not the sampler ones.
        stateBlock(pass->assignments, false);
        t->passes.push_back(std::move(pass));
    }
    model_.techniques.push_back(std::move(t));
}

// Writes the shader-version token of each VertexShader or PixelShader assignment into slot 0 of
// the pass's matching token array. A later assignment for the same state overwrites an earlier
// one.
void Parser::fillShaderTokens(Pass & pass) {
    for (Assignment const & a : pass.assignments) {
        bool vertex = equalsNoCase(a.state, "VertexShader");
        if (!vertex && !equalsNoCase(a.state, "PixelShader")) continue;
        std::string profile = a.profile;
        if (!a.parameter.empty()) {
            Parameter const * p = known(a.parameter);
            // An array's element the pass chooses when it begins: the first until then.
            if (p && p->elements) {
                // A variable index has element -1 here, so element 0 is used.
                size_t const element = a.element < 0 ? 0 : static_cast<size_t>(a.element);
                p = element < p->children.size() ? p->children[element].get() : nullptr;
            }
            if (p) profile = p->shaderProfile();
        }
        bool pixel = false;
        DWORD token = 0;
        // A profile that fails to parse, including an empty one, leaves the token unchanged.
        if (!parseProfile(profile, pixel, token)) continue;
        (vertex ? pass.vertexShaderTokens : pass.pixelShaderTokens)[0] = token;
    }
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
