// The depth scan of shader text: a light tokenizer that counts, for every
// bracket level open, the links chained there since the last statement, and
// notes which function calls which for the depth of the call chains.
#include "shader/depth.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <utility>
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
    // False, with the message, when a chain of calls goes through more
    // functions than the bound.
    bool callsShallowEnough(std::string & messages) const;
    // "file(line)" of the first definition of `name`; empty when none.
    std::string place(std::string const & name) const {
        for (Function const & f : functions_)
            if (f.name == name) return (f.file.empty() ? std::string("memory") : f.file) + "(" + std::to_string(f.line) + ")";
        return std::string();
    }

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
    // Where a function heading is in its making at the bracket level
    // `headingLevel_`: its name and parameters read, then an optional
    // `: SEMANTIC`. At the top level it starts a definition; within a body,
    // a call followed by a block is a definition inside another, which the
    // front end does not survive.
    enum class Heading { None, Parameters, AfterParameters, AfterColon };
    void top(Heading next) {
        if (levels_.size() == headingLevel_) heading_ = next;
    }
    struct Function {
        std::string name;
        std::string file;
        int line = 0;
        long long tokens = 0;   // of its body, braces included
    };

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
    bool afterBracket_ = false;   // a `[` was the last token

    std::string word_;   // the last word read
    Heading heading_ = Heading::None;
    size_t headingLevel_ = 1;
    Function candidate_;
    int function_ = -1;   // index in functions_ of the body being read
    std::vector<Function> functions_;
    std::vector<std::pair<int, std::string>> calls_;   // caller, callee's name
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
        bool comment = c == '/' && i_ + 1 < s_.size() && (s_[i_ + 1] == '/' || s_[i_ + 1] == '*');
        if (function_ >= 0 && !comment) ++functions_[static_cast<size_t>(function_)].tokens;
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

        // What an index or array size starts with: the front end ends the
        // process on a parameter's size that is no expression (`a[/]`).
        if (afterBracket_) {
            afterBracket_ = false;
            bool number = c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1]));
            if (std::strchr("/*%),;}=<>&|^?:.", c) && !number)
                return fail(messages, "an expression or ']' expected after '['");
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
            top(heading_ == Heading::AfterColon ? Heading::AfterParameters : Heading::None);
            word_ = word;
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
            top(Heading::None);
            continue;
        }
        if (c == '"' || c == '\'') {
            ++i_;
            while (i_ < s_.size() && s_[i_] != c && s_[i_] != '\n')
                i_ += s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] != '\n' ? 2 : 1;
            // An unclosed string ends at its line, whose break is counted above.
            if (i_ < s_.size() && s_[i_] == c) ++i_;
            top(Heading::None);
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
            if (c == '(' && last_ == Last::Word) {
                if (levels_.size() == 1) candidate_ = {word_, file_, line_};
                else if (function_ >= 0) calls_.push_back({function_, word_});
                headingLevel_ = levels_.size();
                heading_ = Heading::Parameters;
            } else if (c == '{' && levels_.size() == headingLevel_ && heading_ == Heading::AfterParameters) {
                if (levels_.size() == 1) {
                    function_ = static_cast<int>(functions_.size());
                    functions_.push_back(candidate_);
                } else if (function_ >= 0) {
                    return fail(messages, "a function defined inside another function");
                }
                heading_ = Heading::None;
            } else {
                top(Heading::None);
            }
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
            afterBracket_ = c == '[';
            break;
        }
        case ')':
        case ']':
        case '}':
            if (levels_.size() > 1) {
                links_ -= levels_.back().chain;
                levels_.pop_back();
            }
            if (levels_.size() < headingLevel_) heading_ = Heading::None;
            else if (levels_.size() == headingLevel_)
                heading_ = c == ')' && heading_ == Heading::Parameters ? Heading::AfterParameters : Heading::None;
            if (levels_.size() == 1 && c == '}') function_ = -1;
            // A group is a link of the chain around it (a call, a cast, an
            // index); a block ends a statement.
            if (c == '}') ended_ = true;
            else if (!link()) return fail(messages, "expression nested too deeply");
            last_ = Last::Close;
            break;
        case ';':
            top(Heading::None);
            ended_ = true;
            last_ = Last::Separator;
            break;
        case ',':
            top(Heading::None);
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
            top(c == ':' && heading_ == Heading::AfterParameters ? Heading::AfterColon : Heading::None);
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

bool Scan::callsShallowEnough(std::string & messages) const {
    // Overloads are one node: a chain through any of them counts.
    std::unordered_map<std::string, int> byName;
    std::vector<int> first;   // a definition of each node, for the message
    std::vector<long long> own;   // tokens of its bodies, overloads together
    for (size_t f = 0; f < functions_.size(); ++f) {
        auto node = byName.emplace(functions_[f].name, static_cast<int>(first.size()));
        if (node.second) {
            first.push_back(static_cast<int>(f));
            own.push_back(0);
        }
        own[static_cast<size_t>(node.first->second)] += functions_[f].tokens;
    }
    std::vector<std::vector<int>> callees(first.size());
    for (auto const & call : calls_) {
        auto callee = byName.find(call.second);
        if (callee == byName.end()) continue;
        int caller = byName[functions_[static_cast<size_t>(call.first)].name];
        callees[static_cast<size_t>(caller)].push_back(callee->second);
    }
    // The longest chain from each node, without recursion (the front end
    // refuses a cycle itself; here its closing call is not followed).
    enum : char { Unseen, Open, Done };
    std::vector<char> state(first.size(), Unseen);
    std::vector<int> depth(first.size(), 1);
    // The tokens of each node with its calls inlined, one callee's body per
    // call; saturated just past the bound, as a tree of calls doubles it per
    // level.
    constexpr long long kFull = kMaxInlinedTokens + 1;
    std::vector<long long> inlined(own);
    std::vector<std::pair<int, size_t>> stack;
    int deepest = -1;
    int largest = -1;
    for (size_t root = 0; root < first.size(); ++root) {
        if (state[root] != Unseen) continue;
        stack.push_back({static_cast<int>(root), 0});
        state[root] = Open;
        while (!stack.empty()) {
            auto & [node, next] = stack.back();
            auto const & out = callees[static_cast<size_t>(node)];
            if (next < out.size()) {
                int callee = out[next++];
                if (state[static_cast<size_t>(callee)] == Unseen) {
                    state[static_cast<size_t>(callee)] = Open;
                    stack.push_back({callee, 0});
                }
                continue;
            }
            long long & size = inlined[static_cast<size_t>(node)];
            size = std::min(size, kFull);
            for (int callee : out)
                if (state[static_cast<size_t>(callee)] == Done) {
                    depth[static_cast<size_t>(node)] =
                        std::max(depth[static_cast<size_t>(node)], depth[static_cast<size_t>(callee)] + 1);
                    size = std::min(size + inlined[static_cast<size_t>(callee)], kFull);
                }
            state[static_cast<size_t>(node)] = Done;
            if (depth[static_cast<size_t>(node)] > kMaxCallDepth &&
                (deepest < 0 || depth[static_cast<size_t>(node)] > depth[static_cast<size_t>(deepest)]))
                deepest = node;
            // The last to finish is a caller of the others past the bound.
            if (size > kMaxInlinedTokens) largest = node;
            stack.pop_back();
        }
    }
    auto placeOf = [&](int node) {
        Function const & at = functions_[static_cast<size_t>(first[static_cast<size_t>(node)])];
        return (at.file.empty() ? std::string("memory") : at.file) + "(" + std::to_string(at.line) + ")";
    };
    if (deepest >= 0) {
        Function const & at = functions_[static_cast<size_t>(first[static_cast<size_t>(deepest)])];
        messages += placeOf(deepest) + ": error: calls nested too deeply: '" + at.name + "' starts a chain of " +
                    std::to_string(depth[static_cast<size_t>(deepest)]) + " functions, more than " +
                    std::to_string(kMaxCallDepth) + "\n";
        return false;
    }
    if (largest >= 0) {
        Function const & at = functions_[static_cast<size_t>(first[static_cast<size_t>(largest)])];
        messages += placeOf(largest) + ": error: the shader's code grows past " + std::to_string(kMaxInlinedTokens) +
                    " tokens when its calls are inlined: '" + at.name + "' reaches that size\n";
        return false;
    }
    return true;
}

}  // namespace

bool shallowEnough(std::string const & source, std::string & messages) {
    Scan scan(source);
    return scan.run(messages) && scan.callsShallowEnough(messages);
}

std::string definitionPlace(std::string const & source, std::string const & name) {
    Scan scan(source);
    std::string ignored;
    scan.run(ignored);
    std::string at = scan.place(name);
    return at.empty() ? "memory(1)" : at;
}

}  // namespace shader
}  // namespace platform
