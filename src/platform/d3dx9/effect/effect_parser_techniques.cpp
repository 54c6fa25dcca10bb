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

void Parser::stateValue(Assignment & a) {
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
    std::vector<Token> values;
    for (size_t i = start; i < pos_; ++i) values.push_back(tokens_[i]);
    std::vector<Token const *> v;
    for (Token const & t : values) {
        v.push_back(&t);
        if (!a.text.empty()) a.text += ' ';
        a.text += t.kind == Token::String ? "\"" + std::string(t.text) + "\"" : std::string(t.text);
    }
    if (v.empty()) error(peek(), "syntax error: a value expected for '" + a.state + "'");
    auto isName = [&](Token const * t) { return t->kind == Token::Identifier; };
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
    if (last > first && isName(v[first]) && known(v[first]->text)) {
        if (last - first == 1) {
            a.parameter = v[first]->text;
            return;
        }
        // p[index]: the '[' is a group of its own, which must end the value.
        size_t const open = start + first + 1;
        if (v[first + 1]->is("[") && v[last - 1]->is("]")) {
            size_t const save = pos_;
            pos_ = open;
            skipGroup();
            size_t const close = pos_ - 1;
            pos_ = save;
            if (close == start + last - 1) {
                a.parameter = v[first]->text;
                elementIndex(a, open + 1, close);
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
    for (size_t i = 0; i < v.size(); ++i) names = names && (i % 2 == 0 ? isName(v[i]) : v[i]->is("|"));
    if (names && v.size() % 2 == 1)
        for (size_t i = 0; i < v.size(); i += 2) a.names.emplace_back(v[i]->text);
}

void Parser::elementIndex(Assignment & a, size_t begin, size_t end) {
    size_t const save = pos_;
    pos_ = begin;
    // Operators by precedence onto postfix steps, without recursion: '(' and
    // 'n' (negation) are kept on the stack with the binary ones.
    std::vector<IndexStep> steps;
    std::vector<char> pending;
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
        while (!pending.empty() && binding(pending.back()) >= binding(op)) {
            emit(pending.back());
            pending.pop_back();
        }
        pending.push_back(op);
        next();
        operand = true;
    }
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
    double const value = evaluateIndex(steps, [](std::string const &) { return 0.0; });
    if (!(value >= 0 && value < kMaxElements) || value != std::floor(value))
        error(tokens_[begin], "index out of range in the value of '" + a.state + "'");
    a.element = static_cast<int>(value);
}

IndexStep Parser::indexOperand() {
    Token const t = next();
    if (t.kind == Token::Number) return {IndexStep::Number, numberValue(t), {}};
    if (t.kind != Token::Identifier) unexpected(t);
    if (t.text == "true" || t.text == "false") return {IndexStep::Number, t.text == "true" ? 1.0 : 0.0, {}};
    std::string const name(t.text);
    Parameter const * p = known(name);
    if (!p) error(t, "unknown name '" + name + "' in an index");
    if (!p->isLeaf() || !p->isNumeric() || p->componentCount() != 1)
        error(t, "an index takes a number, and '" + name + "' is none");
    // A parameter is read when the pass begins, a static's value is known now.
    if (knownParameter(name) == p) return {IndexStep::Parameter, 0.0, name};
    return {IndexStep::Number, static_cast<double>(loadFloat(p->type, p->numbers()[0])), {}};
}

void Parser::technique() {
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
        stateBlock(pass->assignments, false);
        t->passes.push_back(std::move(pass));
    }
    model_.techniques.push_back(std::move(t));
}

void Parser::fillShaderTokens(Pass & pass) {
    for (Assignment const & a : pass.assignments) {
        bool vertex = equalsNoCase(a.state, "VertexShader");
        if (!vertex && !equalsNoCase(a.state, "PixelShader")) continue;
        std::string profile = a.profile;
        if (!a.parameter.empty()) {
            Parameter const * p = known(a.parameter);
            // An array's element the pass chooses when it begins: the first until then.
            if (p && p->elements) {
                size_t const element = a.element < 0 ? 0 : static_cast<size_t>(a.element);
                p = element < p->children.size() ? p->children[element].get() : nullptr;
            }
            if (p) profile = p->shaderProfile();
        }
        bool pixel = false;
        DWORD token = 0;
        if (!parseProfile(profile, pixel, token)) continue;
        (vertex ? pass.vertexShaderTokens : pass.pixelShaderTokens)[0] = token;
    }
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
