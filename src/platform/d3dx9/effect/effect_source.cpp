// Tokens and the preprocessor of effect files.
#include "d3dx9/effect/effect_source.h"
#include "d3dx9/effect/effect_source_expression.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_map>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

using Stored = TokenList::Stored;

constexpr int kMaxIncludeDepth = 32;
// Files included in all, repeats counted: real effects include a few dozen,
// while a file that includes the next one twice doubles the count at every level.
constexpr int kMaxIncludes = 1024;
std::string tooMuchSource() {
    return "too much source text: more than " + std::to_string(kMaxEffectSourceBytes >> 20) +
           " MiB read in all, includes counted each time";
}
// Tokens and text that macros make: more is taken for a mistake (or an
// attack). Text without macros is bounded by the source alone.
constexpr size_t kMaxMacroTokens = 1u << 18;
constexpr size_t kMaxMacroText = kMaxEffectSourceBytes;
// Expansions under way at once: a macro whose body or arguments call further
// macros nests one deeper. Real effects nest a few levels; the bound keeps
// the memory a hostile chain takes small (expansion keeps a stack of its
// own on the heap, never the thread's).
constexpr size_t kMaxMacroNesting = 1u << 14;

// Classes of characters, looked up rather than computed: the lexer asks for
// every character of up to 16 MiB.
enum CharClass : unsigned char { kLetter = 1, kDigit = 2, kBlank = 4, kPunct = 8, kPairStart = 16, kPairEnd = 32 };
struct CharClasses {
    unsigned char of[256] = {};
    CharClasses() {
        for (int c = 'a'; c <= 'z'; ++c) of[c] = of[c - 'a' + 'A'] = kLetter;
        of[static_cast<unsigned char>('_')] = kLetter;
        for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
        for (char c : {' ', '\t', '\r', '\f', '\v'}) of[static_cast<unsigned char>(c)] = kBlank;
        for (char const * c = "{}[]();,.<>=+-*/%!~&|^?:#"; *c; ++c) of[static_cast<unsigned char>(*c)] = kPunct;
        // The first characters of two-character operators.
        for (char const * c = "<>=!&|+-*/%^:#"; *c; ++c) of[static_cast<unsigned char>(*c)] |= kPairStart;
        for (char const * c = "<>=&|+-:#"; *c; ++c) of[static_cast<unsigned char>(*c)] |= kPairEnd;
    }
};
CharClasses const kChars;
unsigned char classOf(char c) { return kChars.of[static_cast<unsigned char>(c)]; }

bool isDigit(char c) { return classOf(c) & kDigit; }
bool isIdentStart(char c) { return classOf(c) & kLetter; }
bool isIdentChar(char c) { return classOf(c) & (kLetter | kDigit); }

std::string directoryOf(std::string const & file) {
    size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool isAbsolute(std::string const & path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

}  // namespace

// Turns files into tokens as the preprocessor needs them: a logical line at a
// time, and lines an #if leaves out passed over without making tokens.
class Lexer {
public:
    enum class Start { EndOfText, Empty, Directive, Text };

    Lexer(std::string const & all, size_t begin, size_t end, std::string & made, std::uint32_t base,
          std::string const & file)
        : all_(all), i_(begin), end_(end), made_(made), arena_(&all == &made ? TokenList::kMade : 0), base_(base),
          file_(file) {}

    // Passes blanks and comments at the start of a line and tells what follows;
    // an empty line is passed whole.
    Start start() {
        space_ = true;
        blanks();
        if (i_ >= end_) return Start::EndOfText;
        char const c = all_[i_];
        if (c == '\n') {
            ++i_;
            ++line_;
            return Start::Empty;
        }
        bool const directive = c == '#' && !(i_ + 1 < end_ && all_[i_ + 1] == '#');
        return directive ? Start::Directive : Start::Text;
    }

    // The next token of the line; false at its end, which is passed.
    bool token(Stored & t) {
        blanks();
        if (i_ >= end_) return false;
        if (all_[i_] == '\n') {
            ++i_;
            ++line_;
            return false;
        }
        lex(t);
        space_ = false;
        return true;
    }

    void rest(std::vector<Stored> & line) {
        Stored t{};
        while (token(t)) line.push_back(t);
    }

    // Passes the rest of a line an #if leaves out. Only comments, strings and
    // line continuations are followed, which decide where the line ends.
    void skip() {
        char const * const s = all_.data();
        while (i_ < end_) {
            char const c = s[i_];
            if (c == '\n') {
                ++i_;
                ++line_;
                return;
            }
            if (c == '\\' && continuation()) continue;
            if (c == '/' && i_ + 1 < end_ && (s[i_ + 1] == '/' || s[i_ + 1] == '*')) {
                comment();
                continue;
            }
            ++i_;
            if (c != '"') continue;
            while (i_ < end_ && s[i_] != '"' && s[i_] != '\n') {
                if (s[i_] == '\\' && i_ + 1 < end_) {
                    if (s[i_ + 1] == '\n') ++line_;
                    ++i_;
                }
                ++i_;
            }
            if (i_ < end_ && s[i_] == '"') ++i_;
        }
    }

    std::uint32_t place() const { return base_ + static_cast<std::uint32_t>(line_); }

private:
    [[noreturn]] void error(std::string const & message, int line = 0) const {
        throw SourceError(file_, line ? line : line_, message);
    }

    bool continuation() {
        char const * const s = all_.data();
        if (i_ + 1 < end_ && s[i_ + 1] == '\n') {
            i_ += 2;
        } else if (i_ + 2 < end_ && s[i_ + 1] == '\r' && s[i_ + 2] == '\n') {
            i_ += 3;
        } else {
            return false;
        }
        ++line_;
        space_ = true;
        return true;
    }

    // At "//" or "/*".
    void comment() {
        char const * const s = all_.data();
        space_ = true;
        if (s[i_ + 1] == '/') {
            char const * newline = static_cast<char const *>(std::memchr(s + i_, '\n', end_ - i_));
            i_ = newline ? static_cast<size_t>(newline - s) : end_;
            return;
        }
        int const startLine = line_;
        i_ += 2;
        while (i_ < end_ && !(s[i_] == '*' && i_ + 1 < end_ && s[i_ + 1] == '/')) {
            if (s[i_] == '\n') ++line_;
            ++i_;
        }
        if (i_ >= end_) error("unterminated comment", startLine);
        i_ += 2;
    }

    // Blanks, comments and line continuations, not the end of the line.
    void blanks() {
        char const * const s = all_.data();
        while (i_ < end_) {
            char const c = s[i_];
            if (kChars.of[static_cast<unsigned char>(c)] & kBlank) {
                ++i_;
                space_ = true;
            } else if (c == '\\' && continuation()) {
            } else if (c == '/' && i_ + 1 < end_ && (s[i_ + 1] == '/' || s[i_ + 1] == '*')) {
                comment();
            } else {
                return;
            }
        }
    }

    void store(Stored & t, Token::Kind kind, size_t offset, size_t size, bool made) {
        if (offset >= TokenList::kMade || size >= (size_t(1) << 26)) error(tooMuchSource());
        t.text = static_cast<std::uint32_t>(offset) | (made ? TokenList::kMade : arena_);
        t.size = static_cast<std::uint32_t>(size);
        t.kind = kind;
        t.place = place();
        t.spaceBefore = space_;
    }

    void lex(Stored & t) {
        char const * const s = all_.data();
        size_t const n = end_;
        size_t const start = i_;
        char const c = s[i_];
        unsigned char const * const classes = kChars.of;
        if (classes[static_cast<unsigned char>(c)] & kLetter) {
            while (i_ < n && (classes[static_cast<unsigned char>(s[i_])] & (kLetter | kDigit))) ++i_;
            return store(t, Token::Identifier, start, i_ - start, false);
        }
        if (isDigit(c) || (c == '.' && i_ + 1 < n && isDigit(s[i_ + 1]))) {
            if (c == '0' && i_ + 1 < n && (s[i_ + 1] == 'x' || s[i_ + 1] == 'X')) {
                i_ += 2;
                while (i_ < n && std::isxdigit(static_cast<unsigned char>(s[i_]))) ++i_;
            } else {
                while (i_ < n && isDigit(s[i_])) ++i_;
                if (i_ < n && s[i_] == '.') {
                    ++i_;
                    while (i_ < n && isDigit(s[i_])) ++i_;
                }
                if (i_ < n && (s[i_] == 'e' || s[i_] == 'E')) {
                    size_t mark = i_++;
                    if (i_ < n && (s[i_] == '+' || s[i_] == '-')) ++i_;
                    if (i_ < n && isDigit(s[i_])) {
                        while (i_ < n && isDigit(s[i_])) ++i_;
                    } else {
                        i_ = mark;
                    }
                }
            }
            while (i_ < n && s[i_] != '\0' && std::strchr("fFhHlLuU", s[i_])) ++i_;
            if (i_ < n && isIdentChar(s[i_])) error("bad number '" + all_.substr(start, i_ + 1 - start) + "'");
            return store(t, Token::Number, start, i_ - start, false);
        }
        if (c == '"') return string(t);
        static char const * const twoChar[] = {"<=", ">=", "==", "!=", "&&", "||", "<<", ">>", "++", "--", "+=",
                                               "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::", "->", "##"};
        if (i_ + 1 < n && (classes[static_cast<unsigned char>(c)] & kPairStart) &&
            (classes[static_cast<unsigned char>(s[i_ + 1])] & kPairEnd)) {
            for (char const * op : twoChar) {
                if (s[i_] == op[0] && s[i_ + 1] == op[1]) {
                    i_ += 2;
                    return store(t, Token::Punct, start, 2, false);
                }
            }
        }
        if (classes[static_cast<unsigned char>(c)] & kPunct) {
            ++i_;
            return store(t, Token::Punct, start, 1, false);
        }
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
            error(std::string("unexpected character '") + c + "'");
        error("unexpected byte " + std::to_string(static_cast<unsigned char>(c)));
    }

    // A string's text is its contents: where it has no escapes, the source's.
    void string(Stored & t) {
        char const * const s = all_.data();
        size_t const first = ++i_;
        std::string value;
        bool escaped = false;
        for (;;) {
            if (i_ >= end_ || s[i_] == '\n') error("newline in string");
            char const c = s[i_++];
            if (c == '"') break;
            if (c == '\\' && i_ < end_) {
                if (!escaped) value.assign(s + first, i_ - 1 - first);
                escaped = true;
                char const e = s[i_++];
                switch (e) {
                case 'n': value += '\n'; break;
                case 't': value += '\t'; break;
                case 'r': value += '\r'; break;
                case '0': value += '\0'; break;
                case '\n': ++line_; break;
                default: value += e; break;
                }
                continue;
            }
            if (escaped) value += c;
        }
        if (escaped) {
            store(t, Token::String, made_.size(), value.size(), true);
            made_ += value;
        } else {
            store(t, Token::String, first, i_ - 1 - first, false);
        }
    }

    std::string const & all_;   // read through data() at each call: an #include between lines may move it
    size_t i_;
    size_t const end_;
    std::string & made_;
    std::uint32_t const arena_;   // kMade when the text read is a made one
    std::uint32_t const base_;
    std::string const & file_;
    int line_ = 1;
    bool space_ = true;
};

namespace {

// For each '(' of a token sequence the index of the ')' that closes it, -1
// where none does; other tokens -1. Calls are split into arguments by it
// without scanning their nested calls again.
void matchBrackets(TokenList const & list, Stored const * tokens, size_t n, std::vector<std::int32_t> & match,
                   std::vector<std::int32_t> & open) {
    match.assign(n, -1);
    open.clear();
    for (size_t i = 0; i < n; ++i) {
        if (tokens[i].kind != Token::Punct || tokens[i].size != 1) continue;
        char const c = list.textOf(tokens[i])[0];
        if (c == '(') {
            open.push_back(static_cast<std::int32_t>(i));
        } else if (c == ')' && !open.empty()) {
            match[static_cast<size_t>(open.back())] = static_cast<std::int32_t>(i);
            open.pop_back();
        }
    }
}

}  // namespace

SourceError::SourceError(std::string const & file, int line, std::string const & message)
    : std::runtime_error((file.empty() ? std::string("memory") : file) + "(" + std::to_string(line) +
                         "): error: " + message) {}

Token TokenList::view(Stored const & t) const {
    Token out;
    out.kind = static_cast<Token::Kind>(t.kind);
    out.text = textOf(t);
    // The file is the last whose lines begin before the place.
    size_t const files = files_.size();
    size_t found = lastFile_;
    bool const cached = found < files && files_[found].base < t.place &&
                        (found + 1 == files || t.place <= files_[found + 1].base);
    if (!cached) {
        size_t low = 0, high = files;   // files_[low - 1] is below the place, files_[high] is not
        while (low < high) {
            size_t const middle = low + (high - low) / 2;
            if (files_[middle].base < t.place)
                low = middle + 1;
            else
                high = middle;
        }
        if (low == 0) return out;
        found = lastFile_ = low - 1;
    }
    out.file = files_[found].name;
    out.line = static_cast<int>(t.place - files_[found].base);
    return out;
}

Token TokenList::operator[](size_t i) const {
    if (i < count_) return view(at(i));
    Token end;
    end.kind = Token::End;
    end.text = "end of file";
    end.file = files_.empty() ? std::string_view() : std::string_view(files_[endFile_].name);
    end.line = endLine_;
    return end;
}

std::string TokenList::spelling(size_t i) const {
    Token const t = (*this)[i];
    if (t.kind != Token::String) return std::string(t.text);
    std::string out = "\"";
    for (char c : t.text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

void TokenList::push(Stored const & t) {
    size_t const slot = count_ & ((size_t(1) << kBlockBits) - 1);
    if (slot == 0) {
        blocks_.emplace_back(new Stored[size_t(1) << kBlockBits]);
        block_ = blocks_.back().get();
    }
    block_[slot] = t;
    ++count_;
}

class Preprocessor {
public:
    explicit Preprocessor(TokenList & list) : list_(list) {}

    void define(D3DXMACRO const * defines);
    void run(std::string text, std::string const & file);

private:
    struct Macro {
        bool functionLike = false;
        size_t params = 0;
        std::vector<Stored> body;
        std::vector<int> param;         // for each body token the parameter it names, or -1
        std::vector<bool> expandsArg;   // for each parameter: used other than by # or ##
        int active = 0;                 // expansions of it under way: none expands it again
    };

    struct Conditional {
        std::uint32_t place;
        bool parentActive;
        bool active;
        bool taken;
        bool sawElse;
    };

    // An expansion under way: the tokens it scans and where it puts them. A
    // call of a function-like macro waits in one while its arguments are
    // expanded, then scans what the macro makes with the macro hidden.
    struct Frame {
        Stored const * tokens = nullptr;
        std::int32_t const * match = nullptr;
        size_t pos = 0;
        size_t end = 0;
        std::vector<Stored> * out = nullptr;
        int macro = -1;   // the macro called or being rescanned
        bool calling = false;
        Stored at{};                                   // where it was called
        std::vector<std::pair<size_t, size_t>> args; // ranges of `tokens`
        std::vector<std::vector<Stored>> expanded;   // the arguments, expanded
        size_t nextArg = 0;
        std::vector<Stored> own;   // what the macro made
        std::vector<std::int32_t> ownMatch;
    };

    [[noreturn]] void fail(Stored const & at, std::string const & message) const {
        Token const t = list_.view(at);
        throw SourceError(std::string(t.file), t.line, message);
    }
    std::string_view text(Stored const & t) const { return list_.textOf(t); }
    bool is(Stored const & t, char const * punct) const { return t.kind == Token::Punct && text(t) == punct; }

    std::uint32_t addFile(std::string const & name, size_t size);
    void processFile(size_t begin, size_t end, std::string const & file, int depth);
    void directive(std::string const & file, int depth);
    void defineMacro(std::string const & name, Stored const & at, std::vector<Stored> const & line, size_t i);
    long long condition(size_t start);
    int findMacro(Stored const & t);
    void textLine(Lexer & lexer);
    void expand(Stored const * tokens, std::int32_t const * match, size_t n, std::vector<Stored> & out);
    void call(Frame & f, Stored const & at, int macro);
    void makeResult(Frame & f);
    Stored made(Stored const & like, std::string const & value, Token::Kind kind);
    void count(Stored const & at, size_t tokens);
    bool active() const { return conditionals_.empty() || conditionals_.back().active; }

    TokenList & list_;
    std::vector<Macro> macros_;
    std::unordered_map<std::string, int> names_;
    std::string key_;
    // Names' lengths and first letters: most identifiers are no macro and
    // are told so without a lookup.
    std::vector<bool> maybeMacro_ = std::vector<bool>(1024);
    std::vector<Conditional> conditionals_;
    std::vector<Stored> line_;
    std::vector<Stored> resolved_;
    std::vector<Stored> expanded_;
    std::vector<std::int32_t> match_;
    std::vector<std::int32_t> open_;
    std::deque<Frame> frames_;
    Stored zero_{};
    Stored one_{};
    size_t madeTokens_ = 0;
    size_t madeText_ = 0;
    int included_ = 0;
    size_t bytesRead_ = 0;
};

namespace {

size_t filterSlot(std::string_view name) {
    return (name.size() & 31) * 32 + (static_cast<unsigned char>(name[0]) & 31);
}

}  // namespace

std::uint32_t Preprocessor::addFile(std::string const & name, size_t size) {
    std::uint64_t const base = list_.files_.empty() ? 0 : list_.nextPlace_;
    std::uint64_t const next = base + size + 2;
    if (next > std::numeric_limits<std::uint32_t>::max()) throw SourceError(name, 1, tooMuchSource());
    list_.files_.push_back(TokenList::File{static_cast<std::uint32_t>(base), name});
    list_.nextPlace_ = static_cast<std::uint32_t>(next);
    return static_cast<std::uint32_t>(base);
}

void Preprocessor::define(D3DXMACRO const * defines) {
    for (D3DXMACRO const * d = defines; d && d->Name; ++d) {
        std::string const name = "command line";
        // The definitions are in no source: they are kept with the made texts.
        size_t const begin = list_.made_.size();
        list_.made_ += d->Definition ? d->Definition : "1";
        Lexer lexer(list_.made_, begin, list_.made_.size(), list_.made_, addFile(name, list_.made_.size() - begin), name);
        line_.clear();
        while (lexer.start() != Lexer::Start::EndOfText) lexer.rest(line_);
        Stored at{};
        at.place = lexer.place();
        defineMacro(d->Name, at, line_, 0);
    }
}

void Preprocessor::run(std::string text, std::string const & file) {
    if (text.size() > kMaxEffectSourceBytes) throw SourceError(file, 1, tooMuchSource());
    zero_ = made(Stored{}, "0", Token::Number);
    one_ = made(Stored{}, "1", Token::Number);
    bytesRead_ = text.size();
    list_.source_ = std::move(text);
    list_.endFile_ = list_.files_.size();
    processFile(0, list_.source_.size(), file, 0);
    list_.endLine_ = list_.count_ == 0 ? 1 : list_.view(list_.at(list_.count_ - 1)).line;
}

void Preprocessor::processFile(size_t begin, size_t end, std::string const & file, int depth) {
    Lexer lexer(list_.source_, begin, end, list_.made_, addFile(file, end - begin), file);
    size_t const openAtStart = conditionals_.size();
    for (;;) {
        Lexer::Start const start = lexer.start();
        if (start == Lexer::Start::EndOfText) break;
        if (start == Lexer::Start::Empty) continue;
        line_.clear();
        if (start == Lexer::Start::Directive) {
            // Out of an #if's taken branch only the directives that nest are read.
            Stored t{};
            while (line_.size() < 2 && lexer.token(t)) line_.push_back(t);
            if (line_.size() < 2) continue;
            std::string_view const name = text(line_[1]);
            if (!active() && name != "if" && name != "ifdef" && name != "ifndef" && name != "elif" && name != "else" &&
                name != "endif") {
                lexer.skip();
                continue;
            }
            lexer.rest(line_);
            directive(file, depth);
        } else if (active()) {
            textLine(lexer);
        } else {
            lexer.skip();
        }
    }
    if (conditionals_.size() > openAtStart) {
        Stored open{};
        open.place = conditionals_.back().place;
        fail(open, "#if without #endif");
    }
}

void Preprocessor::directive(std::string const & file, int depth) {
    std::vector<Stored> const & line = line_;
    Stored const & nameToken = line[1];
    std::string const name(text(nameToken));
    auto requireName = [&](char const * what) -> std::string {
        if (line.size() < 3 || line[2].kind != Token::Identifier) fail(nameToken, std::string(what) + " expects a name");
        return std::string(text(line[2]));
    };
    auto defined = [&](std::string const & macro) { return names_.count(macro) != 0; };

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        Conditional c{nameToken.place, active(), false, false, false};
        if (c.parentActive) {
            if (name == "if")
                c.active = condition(2) != 0;
            else
                c.active = defined(requireName("#ifdef")) == (name == "ifdef");
        }
        c.taken = c.active;
        conditionals_.push_back(c);
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conditionals_.empty()) fail(nameToken, "#" + name + " without #if");
        if (name == "endif") {
            conditionals_.pop_back();
            return;
        }
        if (conditionals_.back().sawElse) fail(nameToken, "#" + name + " after #else");
        if (name == "else") {
            Conditional & c = conditionals_.back();
            c.sawElse = true;
            c.active = c.parentActive && !c.taken;
        } else {
            Conditional const c = conditionals_.back();
            bool const now = c.parentActive && !c.taken && condition(2) != 0;
            conditionals_.back().active = now;
        }
        conditionals_.back().taken = conditionals_.back().taken || conditionals_.back().active;
        return;
    }
    if (!active()) return;

    if (name == "define") {
        std::string const macroName = requireName("#define");
        defineMacro(macroName, nameToken, line, 3);
    } else if (name == "undef") {
        names_.erase(requireName("#undef"));
    } else if (name == "include") {
        std::string path;
        if (line.size() >= 3 && line[2].kind == Token::String) {
            path = std::string(text(line[2]));
        } else if (line.size() >= 3 && is(line[2], "<")) {
            size_t i = 3;
            for (; i < line.size() && !is(line[i], ">"); ++i) path += text(line[i]);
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
        size_t const begin = list_.source_.size();
        list_.source_ += text;
        text = std::string();
        processFile(begin, list_.source_.size(), resolved, depth + 1);
    } else if (name == "error") {
        std::string message;
        for (size_t i = 2; i < line.size(); ++i) message += (message.empty() ? "" : " ") + std::string(text(line[i]));
        fail(nameToken, "#error " + message);
    } else if (name == "pragma" || name == "line") {
        // Nothing to do for a parser that does not compile.
    } else {
        fail(nameToken, "unknown preprocessor directive '#" + name + "'");
    }
}

void Preprocessor::defineMacro(std::string const & name, Stored const & at, std::vector<Stored> const & line,
                               size_t i) {
    Macro macro;
    std::vector<std::string_view> params;
    if (i < line.size() && is(line[i], "(") && !line[i].spaceBefore) {
        macro.functionLike = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            Stored const & t = line[i++];
            if (is(t, ")")) {
                closed = true;
                break;
            }
            if (is(t, ",")) continue;
            if (t.kind != Token::Identifier) fail(t, "bad parameter list of macro '" + name + "'");
            params.push_back(text(t));
        }
        if (!closed) fail(at, "bad parameter list of macro '" + name + "'");
    }
    macro.params = params.size();
    macro.body.assign(line.begin() + static_cast<std::ptrdiff_t>(i), line.end());
    macro.param.assign(macro.body.size(), -1);
    macro.expandsArg.assign(params.size(), false);
    for (size_t k = 0; k < macro.body.size(); ++k) {
        if (macro.body[k].kind != Token::Identifier) continue;
        auto found = std::find(params.begin(), params.end(), text(macro.body[k]));
        if (found != params.end()) macro.param[k] = static_cast<int>(found - params.begin());
    }
    // Arguments are expanded before they replace a parameter, except where
    // # makes a string of one or ## pastes it.
    for (size_t k = 0; k < macro.body.size(); ++k) {
        if (is(macro.body[k], "#") && k + 1 < macro.body.size() && macro.param[k + 1] >= 0) {
            ++k;
            continue;
        }
        bool const pasted = (k > 0 && is(macro.body[k - 1], "##")) ||
                            (k + 1 < macro.body.size() && is(macro.body[k + 1], "##"));
        if (macro.param[k] >= 0 && !pasted) macro.expandsArg[static_cast<size_t>(macro.param[k])] = true;
    }
    auto known = names_.find(name);
    if (known != names_.end()) {
        macros_[static_cast<size_t>(known->second)] = std::move(macro);
    } else {
        names_.emplace(name, static_cast<int>(macros_.size()));
        macros_.push_back(std::move(macro));
        maybeMacro_[filterSlot(name)] = true;
    }
}

long long Preprocessor::condition(size_t start) {
    std::vector<Stored> const & line = line_;
    std::vector<Stored> & resolved = resolved_;
    resolved.clear();
    bool macros = false;
    for (size_t i = start; i < line.size(); ++i) {
        Stored const & t = line[i];
        if (t.kind != Token::Identifier || text(t) != "defined") {
            macros = macros || findMacro(t) >= 0;
            resolved.push_back(t);
            continue;
        }
        std::string_view name;
        if (i + 1 < line.size() && line[i + 1].kind == Token::Identifier) {
            name = text(line[++i]);
        } else if (i + 3 < line.size() && is(line[i + 1], "(") && line[i + 2].kind == Token::Identifier &&
                   is(line[i + 3], ")")) {
            name = text(line[i + 2]);
            i += 3;
        } else {
            fail(t, "'defined' expects a name");
        }
        Stored value = names_.count(std::string(name)) ? one_ : zero_;
        value.place = t.place;
        value.spaceBefore = t.spaceBefore;
        resolved.push_back(value);
    }
    if (resolved.empty()) fail(line[1], "#" + std::string(text(line[1])) + " without a condition");
    if (!macros) return evaluateCondition(list_, resolved, line[1]);
    matchBrackets(list_, resolved.data(), resolved.size(), match_, open_);
    expanded_.clear();
    expand(resolved.data(), match_.data(), resolved.size(), expanded_);
    return evaluateCondition(list_, expanded_, line[1]);
}

int Preprocessor::findMacro(Stored const & t) {
    if (t.kind != Token::Identifier || names_.empty()) return -1;
    std::string_view const name = text(t);
    if (!maybeMacro_[filterSlot(name)]) return -1;
    key_.assign(name.data(), name.size());
    auto found = names_.find(key_);
    return found == names_.end() ? -1 : found->second;
}

// A line of text: its tokens go out as they are read, but for each call of
// a macro, which goes out expanded. Only a call is held at once.
void Preprocessor::textLine(Lexer & lexer) {
    Stored t{};
    bool more = lexer.token(t);
    while (more) {
        int const m = t.kind == Token::Identifier && !names_.empty() ? findMacro(t) : -1;
        if (m < 0) {
            list_.push(t);
            more = lexer.token(t);
            continue;
        }
        line_.clear();
        line_.push_back(t);
        more = lexer.token(t);
        if (macros_[static_cast<size_t>(m)].functionLike) {
            if (!more || !is(t, "(")) {
                list_.push(line_[0]);
                continue;
            }
            // The call up to its ')', or to the end of the line, which fails below.
            size_t open = 0;
            do {
                if (is(t, "(")) ++open;
                if (is(t, ")")) --open;
                line_.push_back(t);
                if (line_.size() > kMaxMacroTokens)
                    fail(line_[0], "macro expansion too large: a call of '" + std::string(text(line_[0])) +
                                       "' spans more than " + std::to_string(kMaxMacroTokens) + " tokens");
                more = lexer.token(t);
            } while (open > 0 && more);
        }
        matchBrackets(list_, line_.data(), line_.size(), match_, open_);
        expanded_.clear();
        expand(line_.data(), match_.data(), line_.size(), expanded_);
        for (Stored const & e : expanded_) list_.push(e);
    }
}

// Macros are expanded with a stack of frames of their own rather than by
// recursion: a chain of macros costs heap, never the thread's stack.
void Preprocessor::expand(Stored const * tokens, std::int32_t const * match, size_t n, std::vector<Stored> & out) {
    frames_.clear();
    frames_.emplace_back();
    frames_.back().tokens = tokens;
    frames_.back().match = match;
    frames_.back().end = n;
    frames_.back().out = &out;
    while (!frames_.empty()) {
        Frame & f = frames_.back();
        if (f.calling) {
            Macro const & macro = macros_[static_cast<size_t>(f.macro)];
            while (f.nextArg < f.args.size() && !macro.expandsArg[f.nextArg]) ++f.nextArg;
            if (f.nextArg < f.args.size()) {
                auto const range = f.args[f.nextArg];
                Frame arg;
                arg.tokens = f.tokens;
                arg.match = f.match;
                arg.pos = range.first;
                arg.end = range.second;
                arg.out = &f.expanded[f.nextArg++];
                frames_.push_back(std::move(arg));
                continue;
            }
            makeResult(f);
            continue;
        }
        if (f.pos == f.end) {
            if (f.macro >= 0) --macros_[static_cast<size_t>(f.macro)].active;
            frames_.pop_back();
            continue;
        }
        size_t const i = f.pos++;
        Stored const & t = f.tokens[i];
        int const m = findMacro(t);
        if (m < 0 || macros_[static_cast<size_t>(m)].active) {
            f.out->push_back(t);
            continue;
        }
        call(f, t, m);
    }
}

// A macro's name met in frame f: a call to wait in, or the name itself when a
// function-like macro has no arguments after it.
void Preprocessor::call(Frame & f, Stored const & at, int m) {
    Macro const & macro = macros_[static_cast<size_t>(m)];
    std::vector<std::pair<size_t, size_t>> args;
    size_t const i = f.pos - 1;
    if (macro.functionLike) {
        if (i + 1 >= f.end || !is(f.tokens[i + 1], "(")) {
            f.out->push_back(at);
            return;
        }
        std::int32_t const close = f.match[i + 1];
        if (close < 0 || static_cast<size_t>(close) >= f.end)
            fail(at, "unterminated call of macro '" + std::string(text(at)) + "'");
        size_t begin = i + 2;
        for (size_t k = begin; k < static_cast<size_t>(close); ++k) {
            if (f.match[k] >= 0) {
                k = static_cast<size_t>(f.match[k]);
            } else if (is(f.tokens[k], ",")) {
                args.emplace_back(begin, k);
                begin = k + 1;
            }
        }
        args.emplace_back(begin, static_cast<size_t>(close));
        if (macro.params == 0 && args.size() == 1 && args[0].first == args[0].second) args.clear();
        if (args.size() != macro.params)
            fail(at, "macro '" + std::string(text(at)) + "' expects " + std::to_string(macro.params) + " arguments");
        f.pos = static_cast<size_t>(close) + 1;
    }
    if (frames_.size() >= kMaxMacroNesting) fail(at, "macro expansion nested too deeply");
    Frame c;
    c.tokens = f.tokens;
    c.match = f.match;
    c.out = f.out;
    c.macro = m;
    c.calling = true;
    c.at = at;
    c.expanded.resize(args.size());
    c.args = std::move(args);
    frames_.push_back(std::move(c));
}

// A call whose arguments are expanded: what the macro makes replaces it, to
// be scanned again with the macro hidden.
void Preprocessor::makeResult(Frame & f) {
    Macro & macro = macros_[static_cast<size_t>(f.macro)];
    std::vector<Stored> result;
    auto arg = [&](size_t p) { return std::make_pair(f.tokens + f.args[p].first, f.tokens + f.args[p].second); };
    for (size_t k = 0; k < macro.body.size(); ++k) {
        Stored const & b = macro.body[k];
        if (is(b, "#") && k + 1 < macro.body.size() && macro.param[k + 1] >= 0) {
            std::string value;
            auto const range = arg(static_cast<size_t>(macro.param[++k]));
            for (Stored const * a = range.first; a != range.second; ++a) {
                if (!value.empty()) value += ' ';
                value += text(*a);
                if (value.size() > kMaxMacroText) break;
            }
            count(f.at, result.size() + 1);
            result.push_back(made(f.at, value, Token::String));
            continue;
        }
        int const p = macro.param[k];
        if (p < 0) {
            count(f.at, result.size() + 1);
            result.push_back(b);
            continue;
        }
        bool const pasted = (k > 0 && is(macro.body[k - 1], "##")) ||
                            (k + 1 < macro.body.size() && is(macro.body[k + 1], "##"));
        if (pasted) {
            auto const range = arg(static_cast<size_t>(p));
            count(f.at, result.size() + static_cast<size_t>(range.second - range.first));
            result.insert(result.end(), range.first, range.second);
        } else {
            std::vector<Stored> const & expanded = f.expanded[static_cast<size_t>(p)];
            count(f.at, result.size() + expanded.size());
            result.insert(result.end(), expanded.begin(), expanded.end());
        }
    }
    // Token pasting.
    std::vector<Stored> pasted;
    for (size_t k = 0; k < result.size(); ++k) {
        if (is(result[k], "##") && !pasted.empty() && k + 1 < result.size()) {
            Stored & left = pasted.back();
            std::string value(text(left));
            value += text(result[++k]);
            Token::Kind kind = !value.empty() && isIdentStart(value[0]) ? Token::Identifier
                               : !value.empty() && isDigit(value[0])    ? Token::Number
                                                                        : static_cast<Token::Kind>(left.kind);
            left = made(left, value, kind);
            continue;
        }
        pasted.push_back(result[k]);
    }
    madeTokens_ += pasted.size();
    for (Stored & p : pasted) p.place = f.at.place;

    // The call turns into the scan of what it made.
    f.calling = false;
    f.args.clear();
    f.expanded.clear();
    f.own = std::move(pasted);
    matchBrackets(list_, f.own.data(), f.own.size(), f.ownMatch, open_);
    f.tokens = f.own.data();
    f.match = f.ownMatch.data();
    f.pos = 0;
    f.end = f.own.size();
    ++macro.active;
}

// A token of text that no source holds.
Stored Preprocessor::made(Stored const & like, std::string const & value, Token::Kind kind) {
    madeText_ += value.size();
    if (madeText_ > kMaxMacroText)
        fail(like, "macro expansion too large: more than " + std::to_string(kMaxMacroText >> 20) +
                       " MiB of text made by macros");
    Stored t = like;
    t.text = static_cast<std::uint32_t>(list_.made_.size()) | TokenList::kMade;
    t.size = static_cast<std::uint32_t>(value.size());
    t.kind = kind;
    list_.made_ += value;
    return t;
}

// Tokens a call has made so far, beside those made before.
void Preprocessor::count(Stored const & at, size_t tokens) {
    if (madeTokens_ + tokens > kMaxMacroTokens)
        fail(at, "macro expansion too large: more than " + std::to_string(kMaxMacroTokens) + " tokens made by macros");
}

TokenList preprocess(std::string text, std::string const & file, D3DXMACRO const * defines) {
    TokenList list;
    Preprocessor preprocessor(list);
    preprocessor.define(defines);
    preprocessor.run(std::move(text), file);
    return list;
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
