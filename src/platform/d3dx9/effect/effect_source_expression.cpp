// Integer constant expressions of #if.
#include "d3dx9/effect/effect_source_expression.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

using Stored = TokenList::Stored;

constexpr size_t kMaxExpressionDepth = 256;

// Integer constant expressions of #if, over tokens whose macros are expanded.
// Operators wait on a stack of their own, not in recursion: brackets nest
// as deep as the bound allows on any thread.
class ConditionParser {
public:
    explicit ConditionParser(TokenList const & list) : list_(list) {}

    long long parse(std::vector<Stored> const & tokens, Stored const & where) {
        where_ = &where;
        ops_.clear();
        values_.clear();
        bool operand = true;   // an operand is expected next
        for (Stored const & t : tokens) {
            std::string_view const word = text(t);
            if (operand) {
                if (t.kind == Token::Punct && (word == "!" || word == "~" || word == "-" || word == "+")) {
                    push(Op::Unary, t);
                } else if (t.kind == Token::Punct && word == "(") {
                    push(Op::Open, t);
                } else {
                    values_.push_back(value(t));
                    operand = false;
                }
                continue;
            }
            int const level = t.kind == Token::Punct ? precedence(word) : -1;
            if (level >= 0) {
                reduce(level);
                push(Op::Binary, t);
                operand = true;
            } else if (t.kind == Token::Punct && word == "?") {
                reduce(0);
                push(Op::Question, t);
                operand = true;
            } else if (t.kind == Token::Punct && word == ":") {
                reduceTernaries();
                if (ops_.empty() || ops_.back().kind != Op::Question) unexpected(t);
                ops_.back().kind = Op::Colon;
                operand = true;
            } else if (t.kind == Token::Punct && word == ")") {
                reduceTernaries();
                if (ops_.empty() || ops_.back().kind != Op::Open) unexpected(t);
                ops_.pop_back();
            } else {
                unexpected(t);
            }
        }
        if (operand) fail(*where_, "#if expression ends early");
        reduceTernaries();
        if (!ops_.empty()) fail(*where_, ops_.back().kind == Op::Open ? "')' expected in #if" : "':' expected in #if");
        return values_.back();
    }

private:
    struct Op {
        enum Kind { Unary, Binary, Open, Question, Colon } kind;
        Stored const * at;
    };

    std::string_view text(Stored const & t) const { return list_.textOf(t); }
    [[noreturn]] void fail(Stored const & at, std::string const & message) const {
        Token const t = list_.view(at);
        throw SourceError(std::string(t.file), t.line, message);
    }
    // A token where none may stand: the construct it is inside names what was due.
    [[noreturn]] void unexpected(Stored const & t) const {
        for (auto op = ops_.rbegin(); op != ops_.rend(); ++op) {
            if (op->kind == Op::Open) fail(t, "')' expected in #if");
            if (op->kind == Op::Question) fail(t, "':' expected in #if");
        }
        fail(t, "unexpected '" + std::string(text(t)) + "' in #if");
    }
    void push(Op::Kind kind, Stored const & at) {
        if (ops_.size() >= kMaxExpressionDepth) fail(*where_, "expression in #if nested too deeply");
        ops_.push_back(Op{kind, &at});
    }

    static int precedence(std::string_view op) {
        static const char * const levels[][4] = {{"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="},
                                                  {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"},
                                                  {"*", "/", "%"}};
        for (int level = 0; level < 10; ++level)
            for (char const * candidate : levels[level])
                if (candidate && op == candidate) return level;
        return -1;
    }

    // Applies the unary operators and the binary ones of at least `level` on top.
    void reduce(int level) {
        while (!ops_.empty()) {
            Op const op = ops_.back();
            std::string_view const name = text(*op.at);
            if (op.kind == Op::Unary) {
                long long & v = values_.back();
                v = name == "!" ? !v : name == "~" ? ~v
                    : name == "-" ? static_cast<long long>(0ull - static_cast<unsigned long long>(v)) : v;
            } else if (op.kind == Op::Binary && precedence(name) >= level) {
                long long const b = values_.back();
                values_.pop_back();
                values_.back() = apply(name, values_.back(), b, *op.at);
            } else {
                return;
            }
            ops_.pop_back();
        }
    }

    // Every operator down to the innermost '(' or unanswered '?'.
    void reduceTernaries() {
        for (;;) {
            reduce(0);
            if (ops_.empty() || ops_.back().kind != Op::Colon) return;
            long long const no = values_.back();
            values_.pop_back();
            long long const yes = values_.back();
            values_.pop_back();
            values_.back() = values_.back() ? yes : no;
            ops_.pop_back();
        }
    }

    long long apply(std::string_view op, long long a, long long b, Stored const & at) const {
        unsigned long long ua = static_cast<unsigned long long>(a), ub = static_cast<unsigned long long>(b);
        if (op == "||") return (a || b) ? 1 : 0;
        if (op == "&&") return (a && b) ? 1 : 0;
        if (op == "|") return a | b;
        if (op == "^") return a ^ b;
        if (op == "&") return a & b;
        if (op == "==") return a == b;
        if (op == "!=") return a != b;
        if (op == "<") return a < b;
        if (op == ">") return a > b;
        if (op == "<=") return a <= b;
        if (op == ">=") return a >= b;
        if (op == "<<") return static_cast<long long>(ua << (ub & 63));
        if (op == ">>") return a >> (ub & 63);
        if (op == "+") return static_cast<long long>(ua + ub);
        if (op == "-") return static_cast<long long>(ua - ub);
        if (op == "*") return static_cast<long long>(ua * ub);
        if (b == 0) fail(at, "division by zero in #if");
        if (a == std::numeric_limits<long long>::min() && b == -1) return op == "/" ? a : 0;
        return op == "/" ? a / b : a % b;
    }

    long long value(Stored const & t) const {
        std::string_view const word = text(t);
        if (t.kind == Token::Identifier) return word == "true" ? 1 : 0;
        if (t.kind != Token::Number) fail(t, "unexpected '" + std::string(word) + "' in #if");
        std::string digits(word);
        while (!digits.empty() && std::strchr("uUlL", digits.back())) digits.pop_back();
        char * end = nullptr;
        long long value = static_cast<long long>(std::strtoull(digits.c_str(), &end, 0));
        if (digits.empty() || *end != '\0') fail(t, "integer expected in #if, found '" + std::string(word) + "'");
        return value;
    }

    TokenList const & list_;
    Stored const * where_ = nullptr;
    std::vector<Op> ops_;
    std::vector<long long> values_;
};

}  // namespace

long long evaluateCondition(TokenList const & list, std::vector<Stored> const & tokens, Stored const & where) {
    return ConditionParser(list).parse(tokens, where);
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
