// Integer constant expressions of #if, as C's preprocessor reads them.
#include "d3dx9/effect/effect_source_expression.h"

#include <cstdint>
#include <limits>
#include <string>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

using Stored = TokenList::Stored;

constexpr size_t kMaxExpressionDepth = 256;
constexpr unsigned kBits = std::numeric_limits<std::uintmax_t>::digits;
constexpr std::uintmax_t kMaxSigned = static_cast<std::uintmax_t>(std::numeric_limits<std::intmax_t>::max());

// A value of #if: the widest integer, signed or unsigned. Its bits are held
// unsigned, where arithmetic wraps without overflow in our own code.
struct Value {
    std::uintmax_t bits = 0;
    bool isUnsigned = false;

    bool negative() const { return !isUnsigned && bits > kMaxSigned; }
    std::intmax_t asSigned() const {
        return bits <= kMaxSigned ? static_cast<std::intmax_t>(bits) : -static_cast<std::intmax_t>(~bits) - 1;
    }
};

// Comparisons and logic answer a signed 0 or 1.
Value truth(bool b) { return {b ? 1u : 0u, false}; }

unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 16;
}

// u or U, l, L, ll or LL, or one of each in either order.
bool integerSuffix(std::string_view s) {
    bool u = false, l = false;
    while (!s.empty()) {
        if ((s[0] == 'u' || s[0] == 'U') && !u) {
            u = true;
            s.remove_prefix(1);
        } else if ((s[0] == 'l' || s[0] == 'L') && !l) {
            l = true;
            s.remove_prefix(s.size() > 1 && s[1] == s[0] ? 2 : 1);
        } else {
            return false;
        }
    }
    return true;
}

bool less(Value a, Value b, bool isUnsigned) { return isUnsigned ? a.bits < b.bits : a.asSigned() < b.asSigned(); }

// Shifts as the system's C preprocessor does: a negative count shifts the
// other way, a count past the width shifts every bit out, and a negative
// signed value shifts ones in from the left. The count's type does not
// convert the value.
Value shift(Value v, Value count, bool left) {
    std::uintmax_t n = count.bits;
    if (count.negative()) {
        left = !left;
        n = 0 - n;
    }
    std::uintmax_t const fill = v.negative() ? ~std::uintmax_t(0) : 0;
    if (n >= kBits) return {left ? 0 : fill, v.isUnsigned};
    return {left ? v.bits << n : ((v.bits ^ fill) >> n) ^ fill, v.isUnsigned};
}

Value unary(std::string_view op, Value v) {
    if (op == "!") return truth(v.bits == 0);
    if (op == "~") return {~v.bits, v.isUnsigned};
    if (op == "-") return {0 - v.bits, v.isUnsigned};
    return v;
}

// Operators wait on a stack of their own, not in recursion: brackets nest
// as deep as the bound allows on any thread. An operator whose left side
// decides it (0 &&, 1 ||, either arm of ?:) marks what follows it as
// skipped until it is applied: a division by zero there is no error.
class ConditionParser {
public:
    explicit ConditionParser(TokenList const & list) : list_(list) {}

    Value parse(std::vector<Stored> const & tokens, Stored const & where) {
        where_ = &where;
        bool operand = true;   // an operand is expected next
        for (Stored const & t : tokens) {
            std::string_view const word = text(t);
            bool const punct = t.kind == Token::Punct;
            if (operand) {
                if (punct && (word == "!" || word == "~" || word == "-" || word == "+")) {
                    push(Op::Unary, t);
                } else if (punct && word == "(") {
                    push(Op::Open, t);
                } else {
                    values_.push_back(constant(t));
                    operand = false;
                }
                continue;
            }
            int const level = punct ? precedence(word) : -1;
            if (level >= 0) {
                reduce(level);
                bool const decided = word == "&&" ? values_.back().bits == 0
                                     : word == "||" ? values_.back().bits != 0
                                                    : false;
                push(Op::Binary, t, level, decided);
                operand = true;
            } else if (punct && word == "?") {
                reduce(0);
                push(Op::Question, t, -1, values_.back().bits == 0);
                operand = true;
            } else if (punct && word == ":") {
                reduceTernaries();
                if (ops_.empty() || ops_.back().kind != Op::Question) unexpected(t);
                // The third operand is skipped when the second was not.
                bool const took = !pop().skips;
                push(Op::Colon, t, -1, took);
                operand = true;
            } else if (punct && word == ",") {
                // A comma binds loosest, and C allows one only where it is
                // not evaluated: in a skipped operand, or in the middle of a
                // ?: that takes the other arm.
                reduceTernaries();
                if (skipped_ == 0) fail(t, "comma operator evaluated in #if");
                push(Op::Comma, t);
                operand = true;
            } else if (punct && word == ")") {
                reduceTernaries();
                if (ops_.empty() || ops_.back().kind != Op::Open) unexpected(t);
                pop();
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
        enum Kind { Unary, Binary, Open, Question, Colon, Comma } kind;
        int level;   // a binary operator's precedence
        bool skips;   // what follows it, until it is applied, is not evaluated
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
        fail(t, "unexpected '" + printable(text(t)) + "' in #if");
    }

    void push(Op::Kind kind, Stored const & at, int level = -1, bool skips = false) {
        if (ops_.size() >= kMaxExpressionDepth) fail(*where_, "expression in #if nested too deeply");
        ops_.push_back(Op{kind, level, skips, &at});
        if (skips) ++skipped_;
    }
    Op pop() {
        Op const op = ops_.back();
        ops_.pop_back();
        if (op.skips) --skipped_;
        return op;
    }
    Value take() {
        Value const v = values_.back();
        values_.pop_back();
        return v;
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
            if (ops_.back().kind == Op::Unary) {
                values_.back() = unary(text(*pop().at), values_.back());
            } else if (ops_.back().kind == Op::Binary && ops_.back().level >= level) {
                Op const op = pop();
                Value const right = take();
                values_.back() = binary(op, values_.back(), right);
            } else {
                return;
            }
        }
    }

    // Every operator down to the innermost '(' or unanswered '?'.
    void reduceTernaries() {
        for (;;) {
            reduce(0);
            if (!ops_.empty() && ops_.back().kind == Op::Comma) {
                pop();
                Value const right = take();
                values_.back() = right;
                continue;
            }
            if (ops_.empty() || ops_.back().kind != Op::Colon) return;
            pop();
            Value const no = take();
            Value const yes = take();
            // Both arms convert to one type, whichever is taken.
            values_.back() = {values_.back().bits ? yes.bits : no.bits, yes.isUnsigned || no.isUnsigned};
        }
    }

    Value binary(Op const & op, Value a, Value b) const {
        std::string_view const name = text(*op.at);
        if (name == "&&") return truth(a.bits && b.bits);
        if (name == "||") return truth(a.bits || b.bits);
        if (name == "<<" || name == ">>") return shift(a, b, name == "<<");
        // An unsigned operand makes the operation unsigned.
        bool const u = a.isUnsigned || b.isUnsigned;
        std::uintmax_t const x = a.bits, y = b.bits;
        if (name == "==") return truth(x == y);
        if (name == "!=") return truth(x != y);
        if (name == "<") return truth(less(a, b, u));
        if (name == ">") return truth(less(b, a, u));
        if (name == "<=") return truth(!less(b, a, u));
        if (name == ">=") return truth(!less(a, b, u));
        if (name == "|") return {x | y, u};
        if (name == "^") return {x ^ y, u};
        if (name == "&") return {x & y, u};
        if (name == "+") return {x + y, u};
        if (name == "-") return {x - y, u};
        if (name == "*") return {x * y, u};
        bool const quotient = name == "/";
        if (y == 0) {
            if (skipped_ == 0) fail(*op.at, "division by zero in #if");
            return {0, u};
        }
        if (u) return {quotient ? x / y : x % y, true};
        // The smallest value over -1 wraps, as its negation does.
        if (b.asSigned() == -1) return {quotient ? 0 - x : 0, false};
        std::intmax_t const r = quotient ? a.asSigned() / b.asSigned() : a.asSigned() % b.asSigned();
        return {static_cast<std::uintmax_t>(r), false};
    }

    // An integer constant: decimal, octal or hex with a C suffix. It is
    // unsigned with a u, or when it is past the signed range.
    Value constant(Stored const & t) const {
        std::string_view const word = text(t);
        if (t.kind == Token::Identifier) return truth(word == "true");
        if (t.kind != Token::Number) fail(t, "unexpected '" + printable(word) + "' in #if");
        unsigned base = 10;
        size_t i = 0;
        if (word.size() > 1 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            base = 16;
            i = 2;
        } else if (!word.empty() && word[0] == '0') {
            base = 8;
        }
        size_t const digits = i;
        std::uintmax_t value = 0;
        bool tooLarge = false;
        for (; i < word.size(); ++i) {
            unsigned const digit = digitValue(word[i]);
            if (digit >= base) break;
            tooLarge = tooLarge || value > (std::numeric_limits<std::uintmax_t>::max() - digit) / base;
            value = value * base + digit;
        }
        std::string_view const suffix = word.substr(i);
        if (i == digits || !integerSuffix(suffix))
            fail(t, "integer expected in #if, found '" + printable(word) + "'");
        if (tooLarge) fail(t, "integer constant too large in #if");
        return {value, value > kMaxSigned || suffix.find_first_of("uU") != std::string_view::npos};
    }

    TokenList const & list_;
    Stored const * where_ = nullptr;
    std::vector<Op> ops_;
    std::vector<Value> values_;
    size_t skipped_ = 0;   // operators on the stack that skip what follows them
};

// The length of the UTF-8 character at s[i], or 0 where none begins.
size_t utf8Length(std::string_view s, size_t i) {
    unsigned char const c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;   // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;   // no overlong form
        if (c == 0xED) high = 0x9F;   // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;   // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char const d = static_cast<unsigned char>(s[i + k]);
        if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

}  // namespace

std::string printable(std::string_view text) {
    static char const hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char const c = static_cast<unsigned char>(text[i]);
        size_t const n = c >= 0x80 ? utf8Length(text, i) : (c >= 0x20 && c < 0x7F) ? 1 : 0;
        if (n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
        ++i;
    }
    return out;
}

long long evaluateCondition(TokenList const & list, std::vector<Stored> const & tokens, Stored const & where) {
    return ConditionParser(list).parse(tokens, where).asSigned();
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
