#pragma once
// The preprocessor's parts, shared by its phases (see effect_source.h for
// their order).
#include "d3dx9/effect/effect_source.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

using Stored = TokenList::Stored;

constexpr int kMaxIncludeDepth = 32;
// Files included in all, repeats counted: real effects include a few dozen,
// while a file that includes the next one twice doubles the count at every level.
constexpr int kMaxIncludes = 1024;
// Tokens one use of a macro may make, the tokens of its arguments counted:
// more is taken for a mistake (or an attack). Text without macros is bounded
// by the source alone.
constexpr size_t kMaxExpansionTokens = size_t(1) << 18;
// Tokens all uses of macros may make together, and the text they may make by
// # and ##: plain use of macros stays far below these.
constexpr size_t kMaxMacroTokens = size_t(1) << 22;
constexpr size_t kMaxMacroText = kMaxEffectSourceBytes;
// Expansions under way at once: a macro whose body or arguments call further
// macros nests one deeper. Real effects nest a few levels; the bound keeps
// the memory a hostile chain takes small (expansion keeps a stack of its
// own on the heap, never the thread's).
constexpr size_t kMaxMacroNesting = size_t(1) << 14;

std::string tooMuchSource();

// Character classes, looked up rather than computed: the lexer asks for
// every character of up to 16 MiB.
enum CharClass : unsigned char { kLetter = 1, kDigit = 2, kBlank = 4, kPunct = 8, kOperatorEnd = 16 };
extern unsigned char const * const kCharClasses;
inline unsigned char classOf(char c) { return kCharClasses[static_cast<unsigned char>(c)]; }
inline bool isDigit(char c) { return classOf(c) & kDigit; }
inline bool isIdentChar(char c) { return classOf(c) & (kLetter | kDigit); }

// A slot of the filter of macro names: a name's length and first letter.
inline size_t filterSlot(std::string_view name) {
    return (name.size() & 31) * 32 + (static_cast<unsigned char>(name[0]) & 31);
}

// Lines before tokens: turns CRLF and lone CRs in text[begin, end) into LF
// and takes out every backslash-newline, in place. Returns the new end;
// `joins` gets the offset of each join, where the next physical line begins.
size_t joinLines(std::string & text, size_t begin, size_t end, std::vector<std::uint32_t> & joins);

// Cuts joined lines into tokens as the preprocessor needs them: a line at a
// time, and lines an #if leaves out passed over without making tokens. A
// string's token is its text as written, quotes and all.
class Lexer {
public:
    enum class Start { EndOfText, Empty, Directive, Text };

    // `all` is the text read: the sources, or with `made` the made texts
    // (command-line definitions, pastes); `joins` the joins of all[begin, end).
    Lexer(std::string const & all, bool made, size_t begin, size_t end, std::uint32_t base, std::string const & file,
          std::vector<std::uint32_t> joins = {});

    // Passes blanks and comments at the start of a line and tells what
    // follows; an empty line is passed whole. At a directive it stays before
    // the '#', so asking again gives the same answer.
    Start start();
    // The next token of the line; false at its end, which is passed.
    bool token(Stored & t);
    void rest(std::vector<Stored> & line) {
        Stored t{};
        while (token(t)) line.push_back(t);
    }
    // A directive's name: the identifier that follows, if one does.
    bool name(Stored & t);
    // Passes the rest of a line an #if leaves out. Only comments and strings
    // are followed, which decide where the line ends.
    void skip();
    // Whether all of text[begin, end) is one token, which is put in t.
    bool whole(Stored & t);

    std::uint32_t place() {
        while (nextJoin_ < joins_.size() && joins_[nextJoin_] <= i_) {
            ++nextJoin_;
            ++line_;
        }
        return base_ + static_cast<std::uint32_t>(line_);
    }

private:
    [[noreturn]] void error(std::string const & message, std::uint32_t place);
    void comment();
    void blanks();
    void store(Stored & t, Token::Kind kind, size_t offset, size_t size, std::uint32_t place);
    void lex(Stored & t);

    std::string const & all_;   // read through data() at each call: an #include between lines may move it
    size_t i_;
    size_t const end_;
    std::uint32_t const arena_;   // kMade when the text read is a made one
    std::uint32_t const base_;
    std::string const & file_;
    std::vector<std::uint32_t> joins_;
    size_t nextJoin_ = 0;
    int line_ = 1;
    bool space_ = true;
};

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
        std::vector<bool> pastes;       // for each body token: a ## of the body's own
        std::vector<bool> expandsArg;   // for each parameter: used other than by # or ##
        bool pasteFree = true;          // an object-like body without ##: used as it is
        int active = 0;                 // expansions of it being read: none expands it again
    };

    struct Conditional {
        std::uint32_t place;
        bool parentActive;
        bool active;
        bool taken;
        bool sawElse;
    };

    // Tokens being read: what a macro made (its macro disabled meanwhile), or
    // an argument being expanded, whose end ends that expansion. Its tokens
    // are its own, or a range of tokens that outlive it. `match` gives, for
    // each '(', how far on its ')' is (0: none); it is made when a call is
    // first read in place.
    struct Context {
        std::vector<Stored> own;
        std::vector<std::int32_t> ownMatch;
        Stored const * tokens = nullptr;
        std::int32_t const * match = nullptr;
        size_t pos = 0;
        size_t end = 0;
        int macro = -1;   // -1: an argument
    };

    // An argument as written, in tokens that outlive the call.
    struct Argument {
        Stored const * tokens;
        std::int32_t const * match;
        size_t size;
    };

    // A call whose arguments are being expanded, one at a time, before what
    // the macro makes of them is read.
    struct Call {
        int macro = -1;
        Stored at{};
        std::vector<Stored> collected;                 // arguments read from several places
        std::vector<std::int32_t> collectedMatch;
        std::vector<Argument> args;
        std::vector<std::vector<Stored>> expanded;     // the arguments expanded, where used so
        std::vector<bool> spaceAfter;                  // an expanded argument ended in an empty expansion after a blank
        std::vector<bool> asWritten;                   // an argument with no macro to expand: used as written
        size_t next = 0;                               // the argument being expanded
        bool outerSpace = false;                       // the pending blank of the scan that met the call
    };

    // Where a scan reads once its contexts are read: a text line, which a call
    // may read on past, or the tokens of an #if line.
    class Input {
    public:
        virtual ~Input() = default;
        // The next token; at a line's end false, unless acrossLines and a
        // further text line follows.
        virtual bool next(Stored & t, bool acrossLines) = 0;
        // The next token, read but kept for next(); null where next() would fail.
        virtual Stored const * peek() = 0;
        // Why the last next() or peek() found nothing: a directive line.
        virtual bool atDirective() const { return false; }
    };
    class LineInput;
    class TokenInput : public Input {
    public:
        explicit TokenInput(std::vector<Stored> const & tokens) : tokens_(tokens) {}
        bool next(Stored & t, bool) override {
            if (i_ >= tokens_.size()) return false;
            t = tokens_[i_++];
            return true;
        }
        Stored const * peek() override { return i_ < tokens_.size() ? &tokens_[i_] : nullptr; }

    private:
        std::vector<Stored> const & tokens_;
        size_t i_ = 0;
    };
    using Sink = void (Preprocessor::*)(Stored const &);

    [[noreturn]] void fail(Stored const & at, std::string const & message) const;
    std::string_view text(Stored const & t) const { return list_.textOf(t); }
    bool is(Stored const & t, char const * punct) const { return t.kind == Token::Punct && text(t) == punct; }

    // Files and directives.
    std::uint32_t addFile(std::string const & name, size_t size);
    void processFile(size_t begin, size_t end, std::string const & file, int depth);
    void directive(Lexer & lexer, std::string const & file, int depth, size_t opened);
    void include(Stored const & at, std::string const & file, int depth);
    void conditional(Lexer & lexer, Stored const & at, std::string_view name, size_t opened);
    void defineMacro(std::string const & name, Stored const & at, std::vector<Stored> const & line, size_t i);
    long long condition(std::vector<Stored> const & line);
    bool active() const { return conditionals_.empty() || conditionals_.back().active; }

    // Macro expansion.
    int findMacro(Stored const & t);
    void textLine(Lexer & lexer);
    void scan(Input & input, Sink sink);
    enum class Read { Token, ArgumentEnd, InputEnd };
    Read read(Input & input, Stored & t, bool acrossLines);
    Stored const * peek(Input & input);
    void pop();
    void output(Stored t);
    void call(Input & input, Stored const & name, int m);
    void nextArgument();
    void substitute(Call & c, std::vector<Stored> & result);
    void paste(std::vector<Stored> & result, Stored const & right, Stored const & at);
    void enter(int m, Stored const & at, std::vector<Stored> && tokens);
    Stored stringize(Stored const * tokens, size_t n, Stored const & at);
    void matchBrackets(Stored const * tokens, size_t n, std::vector<std::int32_t> & match) const;
    Stored made(Stored const & like, std::string_view value, Token::Kind kind);
    std::uint32_t keep(Stored const & at, std::string_view value);
    void countMade(Stored const & at, size_t tokens);
    void emit(Stored const & t);
    void collect(Stored const & t) { collected_.push_back(t); }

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
    std::vector<Stored> collected_;   // what a scan of an #if line makes
    // Strings with escapes already unescaped: where each token's text went.
    std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> unescaped_;
    Stored zero_{};
    Stored one_{};

    std::vector<Context> contexts_;
    std::vector<Call> calls_;
    Sink sink_ = nullptr;
    bool pendingSpace_ = false;    // an empty expansion after a blank: the next token has one before it
    size_t expansionTokens_ = 0;   // made by the use of a macro under way
    size_t madeTokens_ = 0;
    size_t madeText_ = 0;
    int included_ = 0;
    size_t bytesRead_ = 0;
    std::vector<std::string const *> reading_;   // the files being read, the effect's own first
};

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
