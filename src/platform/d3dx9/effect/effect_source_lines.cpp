// Lines and tokens: the first phases of preprocessing an effect file.
#include "d3dx9/effect/effect_source_internal.h"

#include <cstring>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

// A table of class bits for every byte value. A byte may carry several bits, and kOperatorEnd is
// only ever added on top of kPunct. Bytes given no class, including all bytes from 0x80 up, stay
// 0, so lex() reads each of them as a lone token.
struct CharClasses {
    unsigned char of[256] = {};
    CharClasses() {
        for (int c = 'a'; c <= 'z'; ++c) of[c] = of[c - 'a' + 'A'] = kLetter;
        of[static_cast<unsigned char>('_')] = kLetter;
        for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
        for (char c : {' ', '\t', '\f', '\v'}) of[static_cast<unsigned char>(c)] = kBlank;
        for (char const * c = "{}[]();,.<>=+-*/%!~&|^?:#"; *c; ++c) of[static_cast<unsigned char>(*c)] = kPunct;
        // The |= keeps the kPunct bit set just above. These are the characters that can be the
        // second character of a two- or three-character operator, so lex() consults its operator
        // lists only when one of them follows.
        for (char const * c = "<>=&|+-:#."; *c; ++c) of[static_cast<unsigned char>(*c)] |= kOperatorEnd;
    }
};
// The table is built once; kCharClasses below points at its array.
CharClasses const kClasses;

// Returns the index of the first c in [from, end), or end when there is none. An empty or inverted
// range returns end without calling memchr.
size_t find(char const * s, char c, size_t from, size_t end) {
    void const * at = from < end ? std::memchr(s + from, c, end - from) : nullptr;
    return at ? static_cast<size_t>(static_cast<char const *>(at) - s) : end;
}

}  // namespace

unsigned char const * const kCharClasses = kClasses.of;

std::string tooMuchSource() {
    // Shifting by 20 gives whole MiB; for example, 64 MiB worth of bytes prints as 64.
    return "too much source text: more than " + std::to_string(kMaxEffectSourceBytes >> 20) +
           " MiB read in all, includes counted each time";
}

// Rewrites text[begin, end) in place and returns its new end: CR and CRLF become LF, and each
// backslash-newline is removed. The write index w never passes the read index i, so output never
// overwrites unread input. For example, "a\\\r\nb" becomes "ab": the join pushes 1, then the
// trailing "b" is moved down, and 2 is returned.
size_t joinLines(std::string & text, size_t begin, size_t end, std::vector<std::uint32_t> & joins) {
    char * const s = &text[0];
    size_t cr = find(s, '\r', begin, end);
    size_t backslash = find(s, '\\', begin, end);
    // Text before the first CR or backslash needs no change, so writing starts there.
    size_t i = std::min(cr, backslash);
    size_t w = i;
    while (i < end) {
        char const c = s[i];
        if (c == '\r') {
            s[w++] = '\n';
            i += (i + 1 < end && s[i + 1] == '\n') ? 2 : 1;
        } else if (c == '\\' && i + 1 < end && (s[i + 1] == '\n' || s[i + 1] == '\r')) {
            i += (s[i + 1] == '\r' && i + 2 < end && s[i + 2] == '\n') ? 3 : 2;
            // Records the output offset where the joined line's text continues; offsets are pushed
            // in increasing order.
            joins.push_back(static_cast<std::uint32_t>(w));
        } else if (c == '\\' && i + 1 == end) {
            ++i;   // a backslash ending the file joins nothing
        } else {
            s[w++] = c;
            ++i;
        }
        // Searches are refreshed only once i has passed them, so each search moves forward and the
        // whole pass stays linear.
        if (cr < i) cr = find(s, '\r', i, end);
        if (backslash < i) backslash = find(s, '\\', i, end);
        size_t const next = std::min(cr, backslash);
        if (next > i) {
            // Copies the plain run up to the next CR or backslash in one move. memmove is needed
            // because w <= i lets the ranges overlap.
            std::memmove(s + w, s + i, next - i);
            w += next - i;
            i = next;
        }
    }
    return w;
}

// When made is set, every token's text offset is tagged with TokenList::kMade, which tells the
// text this lexer reads apart from source.
Lexer::Lexer(std::string const & all, bool made, size_t begin, size_t end, std::uint32_t base,
             std::string const & file, std::vector<std::uint32_t> joins)
    : all_(all), i_(begin), end_(end), arena_(made ? TokenList::kMade : 0), base_(base), file_(file),
      joins_(std::move(joins)) {}

void Lexer::error(std::string const & message, std::uint32_t place) {
    // The reported place is counted from base_.
    throw SourceError(file_, static_cast<int>(place - base_), message);
}

Lexer::Start Lexer::start() {
    // Blanks at the start of a line count as space before its first token.
    space_ = true;
    blanks();
    if (i_ >= end_) return Start::EndOfText;
    char const * const s = all_.data();
    char const c = s[i_];
    if (c == '\n') {
        // A run of empty lines is passed at once.
        do {
            ++i_;
            ++line_;
        } while (i_ < end_ && s[i_] == '\n');
        return Start::Empty;
    }
    // A line starting with "##" is text, not a directive.
    bool const directive = c == '#' && !(i_ + 1 < end_ && s[i_ + 1] == '#');
    return directive ? Start::Directive : Start::Text;
}

bool Lexer::token(Stored & t) {
    blanks();
    if (i_ >= end_) return false;
    // The newline is consumed and counted, but false tells the caller the line has ended.
    if (all_[i_] == '\n') {
        ++i_;
        ++line_;
        return false;
    }
    lex(t);
    // Cleared after each token, so a token's spaceBefore reflects only the blanks and comments
    // since the previous one.
    space_ = false;
    return true;
}

bool Lexer::name(Stored & t) {
    blanks();
    // When the next token is not a name, the position stays just after the blanks.
    if (i_ >= end_ || !(classOf(all_[i_]) & kLetter)) return false;
    lex(t);
    space_ = false;
    return true;
}

void Lexer::skip() {
    char const * const s = all_.data();
    while (i_ < end_) {
        char const c = s[i_];
        if (c == '\n') {
            ++i_;
            ++line_;
            return;
        }
        // Comments are stepped over as a whole, so a block comment spanning lines ends the skip
        // only at the first newline after it.
        if (c == '/' && i_ + 1 < end_ && (s[i_ + 1] == '/' || s[i_ + 1] == '*')) {
            comment();
            continue;
        }
        ++i_;
        if (c != '"') continue;
        // As lex() reads a string: a backslash never escapes the line's end,
        // and a string the line ends is left there.
        while (i_ < end_ && s[i_] != '"' && s[i_] != '\n')
            i_ += (s[i_] == '\\' && i_ + 1 < end_ && s[i_ + 1] != '\n') ? 2 : 1;
        if (i_ < end_ && s[i_] == '"') ++i_;
    }
}

bool Lexer::whole(Stored & t) {
    // Succeeds only when the range holds exactly one token with nothing before or after it. Lexing
    // errors become false instead of propagating.
    if (i_ >= end_ || (classOf(all_[i_]) & kBlank) || all_[i_] == '\n') return false;
    if (all_[i_] == '/' && i_ + 1 < end_ && (all_[i_ + 1] == '/' || all_[i_ + 1] == '*')) return false;
    try {
        lex(t);
    } catch (SourceError const &) {
        return false;
    }
    return i_ == end_;
}

// At "//" or "/*".
void Lexer::comment() {
    char const * const s = all_.data();
    space_ = true;
    if (s[i_ + 1] == '/') {
        // The newline is left for token() or start() to consume and count.
        i_ = find(s, '\n', i_, end_);
        return;
    }
    std::uint32_t const at = place();
    i_ += 2;
    while (i_ < end_ && !(s[i_] == '*' && i_ + 1 < end_ && s[i_ + 1] == '/')) {
        if (s[i_] == '\n') ++line_;
        ++i_;
    }
    if (i_ >= end_) error("unterminated comment", at);
    i_ += 2;
}

// Blanks and comments, not the end of the line.
void Lexer::blanks() {
    char const * const s = all_.data();
    while (i_ < end_) {
        char const c = s[i_];
        if (kCharClasses[static_cast<unsigned char>(c)] & kBlank) {
            ++i_;
            space_ = true;
        } else if (c == '/' && i_ + 1 < end_ && (s[i_ + 1] == '/' || s[i_ + 1] == '*')) {
            comment();
        } else {
            return;
        }
    }
}

void Lexer::store(Stored & t, Token::Kind kind, size_t offset, size_t size, std::uint32_t place) {
    // Offsets must stay below kMade because that bit is the arena tag ORed in below. Sizes must
    // fit in 26 bits.
    if (offset >= TokenList::kMade || size >= (size_t(1) << 26)) error(tooMuchSource(), place);
    // Reset first, so flags such as noExpand start at zero.
    t = Stored{};
    t.text = static_cast<std::uint32_t>(offset) | arena_;
    t.size = static_cast<std::uint32_t>(size);
    t.kind = kind;
    t.place = place;
    t.spaceBefore = space_;
}

void Lexer::lex(Stored & t) {
    char const * const s = all_.data();
    size_t const n = end_;
    size_t const start = i_;
    std::uint32_t const at = place();
    char const c = s[i_];
    unsigned char const * const classes = kCharClasses;
    if (classes[static_cast<unsigned char>(c)] & kLetter) {
        while (i_ < n && (classes[static_cast<unsigned char>(s[i_])] & (kLetter | kDigit))) ++i_;
        return store(t, Token::Identifier, start, i_ - start, at);
    }
    // A number as the C preprocessor reads one: digits, letters, dots and
    // the signs of exponents. Whether it is a number the output decides.
    if (isDigit(c) || (c == '.' && i_ + 1 < n && isDigit(s[i_ + 1]))) {
        ++i_;
        while (i_ < n) {
            char const d = s[i_];
            if (isIdentChar(d) || d == '.') {
                ++i_;
            } else if ((d == '+' || d == '-') && std::strchr("eEpP", s[i_ - 1])) {
                ++i_;
            } else {
                break;
            }
        }
        return store(t, Token::Number, start, i_ - start, at);
    }
    if (c == '"') {
        ++i_;
        while (i_ < n && s[i_] != '"' && s[i_] != '\n') i_ += (s[i_] == '\\' && i_ + 1 < n && s[i_ + 1] != '\n') ? 2 : 1;
        if (i_ >= n) error("end of file in string", at);
        // An escaped newline does not continue a string, so the loop stops there.
        if (s[i_] == '\n') error("newline in string", at);
        ++i_;
        return store(t, Token::String, start, i_ - start, at);
    }
    // Any other character is a token of its own, as in C: a macro may make a
    // string of it. The output refuses it.
    if (!(classes[static_cast<unsigned char>(c)] & kPunct)) {
        // Bytes with no class, such as '@' or any byte from 0x80 up, become one-byte tokens.
        ++i_;
        return store(t, Token::Punct, start, 1, at);
    }
    static char const * const threeChar[] = {"<<=", ">>=", "..."};
    static char const * const twoChar[] = {"<=", ">=", "==", "!=", "&&", "||", "<<", ">>", "++", "--", "+=",
                                           "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::", "->", "##"};
    // Most punctuation stands alone: only a second character that can end an
    // operator is looked up.
    if (i_ + 1 < n && (classes[static_cast<unsigned char>(s[i_ + 1])] & kOperatorEnd)) {
        for (char const * op : threeChar)
            if (i_ + 2 < n && s[i_] == op[0] && s[i_ + 1] == op[1] && s[i_ + 2] == op[2]) {
                i_ += 3;
                return store(t, Token::Punct, start, 3, at);
            }
        for (char const * op : twoChar)
            if (s[i_] == op[0] && s[i_ + 1] == op[1]) {
                i_ += 2;
                return store(t, Token::Punct, start, 2, at);
            }
    }
    // Punctuation followed by no operator continuation, or matching no listed operator, is a
    // single character.
    ++i_;
    store(t, Token::Punct, start, 1, at);
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
