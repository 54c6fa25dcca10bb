// Tokens and the preprocessor of effect files.
#include "d3dx9/effect/effect_source.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

constexpr int kMaxIncludeDepth = 32;
// Files included in all, repeats counted: real effects include a few dozen,
// while a file that includes the next one twice doubles the count at every level.
constexpr int kMaxIncludes = 1024;
std::string tooMuchSource() {
    return "too much source text: more than " + std::to_string(kMaxEffectSourceBytes >> 20) +
           " MiB read in all, includes counted each time";
}
constexpr int kMaxExpressionDepth = 256;
// Macros that expand to more than this are taken for a mistake (or an attack).
constexpr size_t kMaxProducedTokens = 1u << 18;

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void fail(Token const & at, std::string const & message) {
    throw SourceError(at.file ? *at.file : std::string(), at.line, message);
}

std::string directoryOf(std::string const & file) {
    size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool isAbsolute(std::string const & path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// Integer constant expressions of #if, over tokens whose macros are expanded.
class ConditionParser {
public:
    explicit ConditionParser(std::vector<Token> const & tokens, Token const & where)
        : tokens_(tokens), where_(where) {}

    long long parse() {
        long long value = ternary(0);
        if (pos_ < tokens_.size()) fail(tokens_[pos_], "unexpected '" + tokens_[pos_].text + "' in #if");
        return value;
    }

private:
    Token const * peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
    bool accept(char const * punct) {
        if (pos_ < tokens_.size() && tokens_[pos_].is(punct)) {
            ++pos_;
            return true;
        }
        return false;
    }
    void enter(int depth) const {
        if (depth > kMaxExpressionDepth) fail(where_, "expression in #if nested too deeply");
    }

    long long ternary(int depth) {
        enter(depth);
        long long condition = binary(0, depth);
        if (!accept("?")) return condition;
        long long a = ternary(depth + 1);
        if (!accept(":")) fail(peek() ? *peek() : where_, "':' expected in #if");
        long long b = ternary(depth + 1);
        return condition ? a : b;
    }

    static int precedence(std::string const & op) {
        static const char * const levels[][4] = {{"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="},
                                                  {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"},
                                                  {"*", "/", "%"}};
        for (int level = 0; level < 10; ++level)
            for (char const * candidate : levels[level])
                if (candidate && op == candidate) return level;
        return -1;
    }

    long long binary(int minLevel, int depth) {
        long long left = unary(depth + 1);
        for (;;) {
            Token const * t = peek();
            if (!t || t->kind != Token::Punct) return left;
            int level = precedence(t->text);
            if (level < minLevel) return left;
            std::string op = t->text;
            ++pos_;
            long long right = binary(level + 1, depth + 1);
            left = apply(op, left, right, *t);
        }
    }

    long long apply(std::string const & op, long long a, long long b, Token const & at) const {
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

    long long unary(int depth) {
        enter(depth);
        if (accept("!")) return !unary(depth + 1);
        if (accept("~")) return ~unary(depth + 1);
        if (accept("-")) return static_cast<long long>(0ull - static_cast<unsigned long long>(unary(depth + 1)));
        if (accept("+")) return unary(depth + 1);
        return primary(depth);
    }

    long long primary(int depth) {
        Token const * t = peek();
        if (!t) fail(where_, "#if expression ends early");
        if (accept("(")) {
            long long value = ternary(depth + 1);
            if (!accept(")")) fail(peek() ? *peek() : where_, "')' expected in #if");
            return value;
        }
        ++pos_;
        if (t->kind == Token::Identifier) return (t->text == "true") ? 1 : 0;
        if (t->kind == Token::Number) {
            std::string digits = t->text;
            while (!digits.empty() && std::strchr("uUlL", digits.back())) digits.pop_back();
            char * end = nullptr;
            long long value = static_cast<long long>(std::strtoull(digits.c_str(), &end, 0));
            if (digits.empty() || *end != '\0') fail(*t, "integer expected in #if, found '" + t->text + "'");
            return value;
        }
        fail(*t, "unexpected '" + t->text + "' in #if");
    }

    std::vector<Token> const & tokens_;
    Token const & where_;
    size_t pos_ = 0;
};

}  // namespace

SourceError::SourceError(std::string const & file, int line, std::string const & message)
    : std::runtime_error((file.empty() ? std::string("memory") : file) + "(" + std::to_string(line) +
                         "): error: " + message) {}

std::vector<Token> tokenize(std::string const & text, std::shared_ptr<std::string const> const & file) {
    std::vector<Token> tokens;
    size_t const n = text.size();
    size_t i = 0;
    int line = 1;
    bool space = true;
    auto push = [&](Token::Kind kind, std::string value) {
        Token t;
        t.kind = kind;
        t.text = std::move(value);
        t.file = file;
        t.line = line;
        t.spaceBefore = space;
        tokens.push_back(std::move(t));
        space = false;
    };
    auto error = [&](std::string const & message) { throw SourceError(file ? *file : std::string(), line, message); };

    while (i < n) {
        char c = text[i];
        if (c == '\\' && i + 1 < n && (text[i + 1] == '\n' || (text[i + 1] == '\r' && i + 2 < n && text[i + 2] == '\n'))) {
            i += text[i + 1] == '\n' ? 2 : 3;
            ++line;
            space = true;
            continue;
        }
        if (c == '\n') {
            push(Token::Newline, "\n");
            ++line;
            ++i;
            space = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            int startLine = line;
            i += 2;
            while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            if (i >= n) throw SourceError(file ? *file : std::string(), startLine, "unterminated comment");
            i += 2;
            space = true;
            continue;
        }
        if (isIdentStart(c)) {
            size_t start = i;
            while (i < n && isIdentChar(text[i])) ++i;
            push(Token::Identifier, text.substr(start, i - start));
            continue;
        }
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
            size_t start = i;
            if (c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                i += 2;
                while (i < n && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
            } else {
                while (i < n && isDigit(text[i])) ++i;
                if (i < n && text[i] == '.') {
                    ++i;
                    while (i < n && isDigit(text[i])) ++i;
                }
                if (i < n && (text[i] == 'e' || text[i] == 'E')) {
                    size_t mark = i++;
                    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
                    if (i < n && isDigit(text[i])) {
                        while (i < n && isDigit(text[i])) ++i;
                    } else {
                        i = mark;
                    }
                }
            }
            while (i < n && std::strchr("fFhHlLuU", text[i]) && text[i] != '\0') ++i;
            if (i < n && isIdentChar(text[i])) error("bad number '" + text.substr(start, i + 1 - start) + "'");
            push(Token::Number, text.substr(start, i - start));
            continue;
        }
        if (c == '"') {
            std::string value;
            ++i;
            for (;;) {
                if (i >= n || text[i] == '\n') error("newline in string");
                char s = text[i++];
                if (s == '"') break;
                if (s == '\\' && i < n) {
                    char e = text[i++];
                    switch (e) {
                    case 'n': value += '\n'; break;
                    case 't': value += '\t'; break;
                    case 'r': value += '\r'; break;
                    case '0': value += '\0'; break;
                    case '\n': ++line; break;
                    default: value += e; break;
                    }
                    continue;
                }
                value += s;
            }
            push(Token::String, value);
            continue;
        }
        static char const * const twoChar[] = {"<=", ">=", "==", "!=", "&&", "||", "<<", ">>", "++", "--", "+=",
                                               "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::", "->", "##"};
        bool matched = false;
        if (i + 1 < n) {
            for (char const * op : twoChar) {
                if (text[i] == op[0] && text[i + 1] == op[1]) {
                    push(Token::Punct, op);
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        if (std::strchr("{}[]();,.<>=+-*/%!~&|^?:#", c) && c != '\0') {
            push(Token::Punct, std::string(1, c));
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
            error(std::string("unexpected character '") + c + "'");
        error("unexpected byte " + std::to_string(static_cast<unsigned char>(c)));
    }
    push(Token::Newline, "\n");
    return tokens;
}

Preprocessor::Preprocessor(D3DXMACRO const * defines) {
    auto file = std::make_shared<std::string const>("command line");
    for (D3DXMACRO const * d = defines; d && d->Name; ++d) {
        Macro macro;
        std::string definition = d->Definition ? d->Definition : "1";
        for (Token & t : tokenize(definition, file))
            if (t.kind != Token::Newline) macro.body.push_back(t);
        macros_[d->Name] = std::move(macro);
    }
}

bool Preprocessor::active() const { return conditionals_.empty() || conditionals_.back().active; }

std::vector<Token> Preprocessor::run(std::string const & text, std::string const & file) {
    output_.clear();
    conditionals_.clear();
    produced_ = 0;
    included_ = 0;
    bytesRead_ = text.size();
    if (bytesRead_ > kMaxEffectSourceBytes) throw SourceError(file, 1, tooMuchSource());
    processFile(text, file, 0);
    Token end;
    end.kind = Token::End;
    end.text = "end of file";
    end.file = std::make_shared<std::string const>(file);
    end.line = output_.empty() ? 1 : output_.back().line;
    output_.push_back(end);
    return std::move(output_);
}

void Preprocessor::processFile(std::string const & text, std::string const & file, int depth) {
    auto name = std::make_shared<std::string const>(file);
    std::vector<Token> tokens = tokenize(text, name);
    size_t const openAtStart = conditionals_.size();
    std::vector<Token> line;
    for (Token & t : tokens) {
        if (t.kind != Token::Newline) {
            line.push_back(std::move(t));
            continue;
        }
        if (!line.empty() && line[0].is("#")) {
            directive(line, file, depth);
        } else if (!line.empty() && active()) {
            std::vector<std::string> hidden;
            expand(line, output_, hidden);
        }
        line.clear();
    }
    if (conditionals_.size() > openAtStart) {
        Conditional const & open = conditionals_.back();
        throw SourceError(*open.file, open.line, "#if without #endif");
    }
}

void Preprocessor::directive(std::vector<Token> const & line, std::string const & file, int depth) {
    if (line.size() == 1) return;
    Token const & nameToken = line[1];
    std::string const & name = nameToken.text;
    auto requireName = [&](char const * what) -> std::string const & {
        if (line.size() < 3 || line[2].kind != Token::Identifier) fail(nameToken, std::string(what) + " expects a name");
        return line[2].text;
    };

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        Conditional c{active(), false, false, false, nameToken.file, nameToken.line};
        if (c.parentActive) {
            if (name == "if")
                c.active = evaluateCondition(line, 2) != 0;
            else
                c.active = (macros_.count(requireName("#ifdef")) != 0) == (name == "ifdef");
        }
        c.taken = c.active;
        conditionals_.push_back(c);
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conditionals_.empty()) fail(nameToken, "#" + name + " without #if");
        Conditional & c = conditionals_.back();
        if (name == "endif") {
            conditionals_.pop_back();
            return;
        }
        if (c.sawElse) fail(nameToken, "#" + name + " after #else");
        if (name == "else") {
            c.sawElse = true;
            c.active = c.parentActive && !c.taken;
        } else {
            c.active = c.parentActive && !c.taken && evaluateCondition(line, 2) != 0;
        }
        c.taken = c.taken || c.active;
        return;
    }
    if (!active()) return;

    if (name == "define") {
        std::string const & macroName = requireName("#define");
        Macro macro;
        size_t i = 3;
        if (i < line.size() && line[i].is("(") && !line[i].spaceBefore) {
            macro.functionLike = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                Token const & t = line[i++];
                if (t.is(")")) {
                    closed = true;
                    break;
                }
                if (t.is(",")) continue;
                if (t.kind != Token::Identifier) fail(t, "bad parameter list of macro '" + macroName + "'");
                macro.params.push_back(t.text);
            }
            if (!closed) fail(nameToken, "bad parameter list of macro '" + macroName + "'");
        }
        macro.body.assign(line.begin() + static_cast<std::ptrdiff_t>(i), line.end());
        macros_[macroName] = std::move(macro);
    } else if (name == "undef") {
        macros_.erase(requireName("#undef"));
    } else if (name == "include") {
        std::string path;
        if (line.size() >= 3 && line[2].kind == Token::String) {
            path = line[2].text;
        } else if (line.size() >= 3 && line[2].is("<")) {
            size_t i = 3;
            for (; i < line.size() && !line[i].is(">"); ++i) path += line[i].text;
            if (i >= line.size()) fail(nameToken, "#include <file> without '>'");
        } else {
            fail(nameToken, "#include expects \"file\"");
        }
        if (depth + 1 > kMaxIncludeDepth) fail(nameToken, "#include nested too deeply");
        if (++included_ > kMaxIncludes)
            fail(nameToken, "too many #include files: more than " + std::to_string(kMaxIncludes));
        std::string resolved = isAbsolute(path) ? path : directoryOf(file) + path;
        std::string text;
        size_t const allowed = kMaxEffectSourceBytes - bytesRead_;
        if (!readSourceFile(resolved, text, allowed))
            fail(nameToken, "cannot open include file '" + path + "'" + sourceFileFailure());
        if (text.size() > allowed) fail(nameToken, tooMuchSource());
        bytesRead_ += text.size();
        processFile(text, resolved, depth + 1);
    } else if (name == "error") {
        std::string message;
        for (size_t i = 2; i < line.size(); ++i) message += (message.empty() ? "" : " ") + line[i].text;
        fail(nameToken, "#error " + message);
    } else if (name == "pragma" || name == "line") {
        // Nothing to do for a parser that does not compile.
    } else {
        fail(nameToken, "unknown preprocessor directive '#" + name + "'");
    }
}

long long Preprocessor::evaluateCondition(std::vector<Token> const & line, size_t start) {
    std::vector<Token> resolved;
    for (size_t i = start; i < line.size(); ++i) {
        Token const & t = line[i];
        if (t.kind != Token::Identifier || t.text != "defined") {
            resolved.push_back(t);
            continue;
        }
        std::string name;
        if (i + 1 < line.size() && line[i + 1].kind == Token::Identifier) {
            name = line[++i].text;
        } else if (i + 3 < line.size() && line[i + 1].is("(") && line[i + 2].kind == Token::Identifier &&
                   line[i + 3].is(")")) {
            name = line[i + 2].text;
            i += 3;
        } else {
            fail(t, "'defined' expects a name");
        }
        Token value = t;
        value.kind = Token::Number;
        value.text = macros_.count(name) ? "1" : "0";
        resolved.push_back(value);
    }
    if (resolved.empty()) fail(line[1], "#" + line[1].text + " without a condition");
    std::vector<Token> expanded;
    std::vector<std::string> hidden;
    expand(resolved, expanded, hidden);
    return ConditionParser(expanded, line[1]).parse();
}

void Preprocessor::expand(std::vector<Token> const & in, std::vector<Token> & out, std::vector<std::string> & hidden) {
    for (size_t i = 0; i < in.size(); ++i) {
        Token const & t = in[i];
        auto found = t.kind == Token::Identifier ? macros_.find(t.text) : macros_.end();
        if (found == macros_.end() || std::find(hidden.begin(), hidden.end(), t.text) != hidden.end()) {
            if (++produced_ > kMaxProducedTokens) fail(t, "macro expansion too large");
            out.push_back(t);
            continue;
        }
        Macro const & macro = found->second;
        std::vector<Token> result;
        if (!macro.functionLike) {
            result = macro.body;
        } else {
            if (i + 1 >= in.size() || !in[i + 1].is("(")) {
                if (++produced_ > kMaxProducedTokens) fail(t, "macro expansion too large");
                out.push_back(t);
                continue;
            }
            std::vector<std::vector<Token>> args(1);
            size_t j = i + 2;
            int nesting = 0;
            for (; j < in.size(); ++j) {
                Token const & a = in[j];
                if (a.is("(")) ++nesting;
                if (a.is(")")) {
                    if (nesting == 0) break;
                    --nesting;
                }
                if (a.is(",") && nesting == 0) {
                    args.emplace_back();
                    continue;
                }
                args.back().push_back(a);
            }
            if (j >= in.size()) fail(t, "unterminated call of macro '" + t.text + "'");
            if (macro.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
            if (args.size() != macro.params.size())
                fail(t, "macro '" + t.text + "' expects " + std::to_string(macro.params.size()) + " arguments");
            auto paramIndex = [&](Token const & b) -> int {
                if (b.kind != Token::Identifier) return -1;
                for (size_t p = 0; p < macro.params.size(); ++p)
                    if (macro.params[p] == b.text) return static_cast<int>(p);
                return -1;
            };
            for (size_t k = 0; k < macro.body.size(); ++k) {
                Token const & b = macro.body[k];
                if (b.is("#") && k + 1 < macro.body.size() && paramIndex(macro.body[k + 1]) >= 0) {
                    Token s = b;
                    s.kind = Token::String;
                    s.text.clear();
                    for (Token const & a : args[static_cast<size_t>(paramIndex(macro.body[++k]))])
                        s.text += (s.text.empty() ? "" : " ") + a.text;
                    result.push_back(s);
                    continue;
                }
                int p = paramIndex(b);
                if (p < 0) {
                    result.push_back(b);
                    continue;
                }
                bool pasted = (k > 0 && macro.body[k - 1].is("##")) ||
                              (k + 1 < macro.body.size() && macro.body[k + 1].is("##"));
                std::vector<Token> const & arg = args[static_cast<size_t>(p)];
                if (pasted) {
                    result.insert(result.end(), arg.begin(), arg.end());
                } else {
                    std::vector<Token> expandedArg;
                    expand(arg, expandedArg, hidden);
                    result.insert(result.end(), expandedArg.begin(), expandedArg.end());
                }
            }
            i = j;
        }
        // Token pasting.
        std::vector<Token> pasted;
        for (size_t k = 0; k < result.size(); ++k) {
            if (result[k].is("##") && !pasted.empty() && k + 1 < result.size()) {
                Token & left = pasted.back();
                left.text += result[++k].text;
                left.kind = isIdentStart(left.text[0]) ? Token::Identifier
                            : isDigit(left.text[0])    ? Token::Number
                                                       : left.kind;
                continue;
            }
            pasted.push_back(result[k]);
        }
        for (Token & p : pasted) {
            p.file = t.file;
            p.line = t.line;
        }
        hidden.push_back(t.text);
        expand(pasted, out, hidden);
        hidden.pop_back();
    }
}

bool readSourceFile(std::string const & path, std::string & text, size_t limit) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    bool ok = low != INVALID_FILE_SIZE;
    if (ok) {
        // Of a larger file, one byte past the limit tells the caller.
        UINT64 const size = (UINT64(high) << 32) | low;
        DWORD const wanted = static_cast<DWORD>(std::min<UINT64>(size, std::min<UINT64>(limit, 0xFFFFFFFEu) + 1));
        text.assign(wanted, '\0');
        DWORD read = 0;
        ok = wanted == 0 || (ReadFile(file, &text[0], wanted, &read, nullptr) && read == wanted);
    }
    CloseHandle(file);
    return ok;
}

std::string sourceFileFailure() {
    return GetLastError() == ERROR_CANT_ACCESS_FILE ? ": not a regular file" : "";
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
