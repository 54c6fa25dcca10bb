// The depth scan of shader text: a light tokenizer that counts, for every
// bracket level open, the links chained there since the last statement.
#include "shader/depth.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace platform {
namespace shader {

namespace {

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Links a statement keyword takes: each nests the statement after it inside
// its own.
int statementLinks(std::string const & w) {
    if (w == "if" || w == "else" || w == "switch") return 1;
    if (w == "for" || w == "while" || w == "do") return kLoopLinks;
    return 0;
}

// Operators of more than one character, longest first.
char const * const kLongOperators[] = {"<<=", ">>=", "++", "--", "&&", "||", "==", "!=", "<=", ">=", "+=",
                                       "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "<<", ">>", "::"};

class Scan {
public:
    explicit Scan(std::string const & text) : s_(text) { levels_.push_back({}); }

    bool run(std::string & messages);

private:
    enum class Kind { Top, Block, Initializer, Call, Expression };
    struct Level {
        Kind kind = Kind::Top;
        int chain = 0;
    };
    enum class Last { None, Word, Keyword, Number, Operator, Open, Close, Separator };

    bool fail(std::string & messages, char const * what) {
        messages += (file_.empty() ? std::string("memory") : file_) + "(" + std::to_string(line_) +
                    "): error: " + what + "\n";
        return false;
    }
    // More links at the current level; false past the bound.
    bool link(int n = 1) {
        levels_.back().chain += n;
        links_ += n;
        return links_ <= kMaxChain;
    }
    void reset() {
        links_ -= levels_.back().chain;
        levels_.back().chain = 0;
    }
    void directive(size_t end);

    std::string const & s_;
    size_t i_ = 0;
    int line_ = 1;
    std::string file_;
    std::vector<Level> levels_;
    int links_ = 0;
    Last last_ = Last::None;
    // A statement ended: the chain of its level starts again unless an
    // `else` or `while` continues the statement.
    bool ended_ = false;
};

// `#line N "file"` places what follows; other directives are skipped.
void Scan::directive(size_t end) {
    std::string text = s_.substr(i_, end - i_);
    size_t at = text.find_first_not_of(" \t", 1);
    if (at != std::string::npos && text.compare(at, 4, "line") == 0) {
        char const * p = text.c_str() + at + 4;
        char * after = nullptr;
        long n = std::strtol(p, &after, 10);
        if (after != p && n > 0 && n < (1L << 30)) {
            line_ = static_cast<int>(n) - 1;   // the directive's own newline counts next
            char const * quote = std::strchr(after, '"');
            char const * close = quote ? std::strchr(quote + 1, '"') : nullptr;
            if (close) file_.assign(quote + 1, close);
        }
    }
    i_ = end;
}

bool Scan::run(std::string & messages) {
    bool lineStart = true;
    while (i_ < s_.size()) {
        char c = s_[i_];
        if (c == '\n') {
            ++line_;
            ++i_;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i_;
            continue;
        }
        if (c == '#' && lineStart) {
            size_t end = s_.find('\n', i_);
            directive(end == std::string::npos ? s_.size() : end);
            continue;
        }
        lineStart = false;
        if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
            size_t end = s_.find('\n', i_);
            i_ = end == std::string::npos ? s_.size() : end;
            continue;
        }
        if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
            size_t end = s_.find("*/", i_ + 2);
            end = end == std::string::npos ? s_.size() : end + 2;
            for (size_t k = i_; k < end; ++k) line_ += s_[k] == '\n';
            i_ = end;
            continue;
        }

        // What comes after a finished statement decides whether its chain goes on.
        std::string word;
        if (identStart(c)) {
            size_t end = i_;
            while (end < s_.size() && identPart(s_[end])) ++end;
            word = s_.substr(i_, end - i_);
        }
        if (ended_) {
            ended_ = false;
            if (word != "else" && word != "while") reset();
        }

        if (!word.empty()) {
            i_ += word.size();
            if (int n = statementLinks(word)) {
                if (!link(n)) return fail(messages, "expression nested too deeply");
                last_ = Last::Keyword;
            } else {
                last_ = word == "return" || word == "case" ? Last::Keyword : Last::Word;
            }
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            // 1.5e-3f: an exponent's sign belongs to the number; 0x1E is hexadecimal.
            bool hex = c == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X');
            ++i_;
            while (i_ < s_.size()) {
                char d = s_[i_];
                bool sign = !hex && (d == '+' || d == '-') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E');
                if (!identPart(d) && d != '.' && !sign) break;
                ++i_;
            }
            last_ = Last::Number;
            continue;
        }
        if (c == '"' || c == '\'') {
            ++i_;
            while (i_ < s_.size() && s_[i_] != c && s_[i_] != '\n')
                i_ += s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] != '\n' ? 2 : 1;
            // An unclosed string ends at its line, whose break is counted above.
            if (i_ < s_.size() && s_[i_] == c) ++i_;
            last_ = Last::Word;
            continue;
        }
        ++i_;
        switch (c) {
        case '(':
        case '[':
        case '{': {
            Level inner;
            Kind outer = levels_.back().kind;
            if (c == '(') inner.kind = last_ == Last::Word ? Kind::Call : Kind::Expression;
            else if (c == '[') inner.kind = Kind::Expression;
            else if (last_ == Last::Operator ||
                     (outer == Kind::Initializer && (last_ == Last::Open || last_ == Last::Separator)))
                inner.kind = Kind::Initializer;
            else inner.kind = Kind::Block;
            levels_.push_back(inner);
            if (static_cast<int>(levels_.size()) - 1 > kMaxBrackets)
                return fail(messages, "brackets nested too deeply");
            last_ = Last::Open;
            break;
        }
        case ')':
        case ']':
        case '}':
            if (levels_.size() > 1) {
                links_ -= levels_.back().chain;
                levels_.pop_back();
            }
            // A group is a link of the chain around it (a call, a cast, an
            // index); a block ends a statement.
            if (c == '}') ended_ = true;
            else if (!link()) return fail(messages, "expression nested too deeply");
            last_ = Last::Close;
            break;
        case ';':
            ended_ = true;
            last_ = Last::Separator;
            break;
        case ',':
            // Elements of a list are side by side; a comma operator chains.
            if (levels_.back().kind == Kind::Top || levels_.back().kind == Kind::Call ||
                levels_.back().kind == Kind::Initializer) {
                reset();
            } else if (!link()) {
                return fail(messages, "expression nested too deeply");
            }
            last_ = Last::Separator;
            break;
        default: {
            for (char const * op : kLongOperators) {
                size_t n = std::strlen(op);
                if (s_.compare(i_ - 1, n, op) == 0) {
                    i_ += n - 1;
                    break;
                }
            }
            if (!link()) return fail(messages, "expression nested too deeply");
            last_ = Last::Operator;
            break;
        }
        }
    }
    return true;
}

}  // namespace

bool shallowEnough(std::string const & source, std::string & messages) { return Scan(source).run(messages); }

}  // namespace shader
}  // namespace platform
