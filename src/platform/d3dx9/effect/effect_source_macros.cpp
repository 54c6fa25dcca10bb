// Macro expansion, as the C preprocessor does it: a call's arguments are
// expanded first, then what the macro makes of them is read again with the
// rest of the text, the macro disabled while it is read. A macro's name met
// while it is disabled is marked and never expanded. Expansion keeps a stack
// of its own on the heap (contexts being read, calls whose arguments are
// being expanded), never the thread's.
#include "d3dx9/effect/effect_source_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

// Whether a number token of the output is a number: digits with a fraction
// and an exponent, or hex digits, and a suffix.
bool isNumber(std::string_view s) {
    size_t i = 0;
    size_t const n = s.size();
    auto digits = [&](bool hex) {
        size_t const start = i;
        while (i < n && (isDigit(s[i]) || (hex && std::isxdigit(static_cast<unsigned char>(s[i]))))) ++i;
        return i > start;
    };
    if (n > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        i = 2;
        if (!digits(true)) return false;
    } else {
        bool const whole = digits(false);
        bool fraction = false;
        if (i < n && s[i] == '.') {
            ++i;
            fraction = digits(false);
        }
        if (!whole && !fraction) return false;
        if (i < n && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
            if (!digits(false)) return false;
        }
    }
    while (i < n && std::strchr("fFhHlLuU", s[i])) ++i;
    return i == n;
}

}  // namespace

// A text line, and the lines after it where a call reads on.
class Preprocessor::LineInput : public Preprocessor::Input {
public:
    // `first`, just read from the lexer, comes first.
    LineInput(Lexer & lexer, Stored const & first) : lexer_(lexer), heldToken_(first), held_(true) {}

    bool next(Stored & t, bool acrossLines) override {
        if (held_) {
            held_ = false;
            t = heldToken_;
            return true;
        }
        return read(t, acrossLines);
    }
    Stored const * peek() override {
        if (!held_) held_ = read(heldToken_, true);
        return held_ ? &heldToken_ : nullptr;
    }
    bool atDirective() const override { return directive_; }

private:
    bool read(Stored & t, bool acrossLines) {
        directive_ = false;
        for (;;) {
            if (!ended_) {
                if (lexer_.token(t)) return true;
                ended_ = true;
            }
            if (!acrossLines) return false;
            Lexer::Start const start = lexer_.start();
            if (start == Lexer::Start::Text) {
                ended_ = false;
            } else if (start != Lexer::Start::Empty) {
                // The directive is left for the walk over the file's lines.
                directive_ = start == Lexer::Start::Directive;
                return false;
            }
        }
    }

    Lexer & lexer_;
    Stored heldToken_;
    bool held_;
    bool ended_ = false;
    bool directive_ = false;
};

int Preprocessor::findMacro(Stored const & t) {
    if (t.kind != Token::Identifier || t.noExpand || names_.empty()) return -1;
    std::string_view const name = text(t);
    if (!maybeMacro_[filterSlot(name)]) return -1;
    key_.assign(name.data(), name.size());
    auto found = names_.find(key_);
    return found == names_.end() ? -1 : found->second;
}

// Most text lines use no macro: their tokens go out as they are read, and
// a scan begins at the first macro's name.
void Preprocessor::textLine(Lexer & lexer) {
    Stored t{};
    while (lexer.token(t)) {
        if (findMacro(t) < 0) {
            emit(t);
            continue;
        }
        LineInput input(lexer, t);
        scan(input, &Preprocessor::emit);
        return;
    }
}

// Reads the input to its end, expanding macros, and gives what comes out to
// the sink. Contexts and calls are left as they were found: none.
void Preprocessor::scan(Input & input, Sink sink) {
    sink_ = sink;
    pendingSpace_ = false;
    for (;;) {
        Stored t;
        Read const r = read(input, t, false);
        if (r == Read::InputEnd) return;
        if (r == Read::ArgumentEnd) {
            Call & c = calls_.back();
            c.spaceAfter[c.next] = pendingSpace_;
            pendingSpace_ = false;
            contexts_.pop_back();
            ++c.next;
            nextArgument();
            continue;
        }
        int const m = findMacro(t);
        if (m < 0) {
            output(t);
            continue;
        }
        Macro & macro = macros_[static_cast<size_t>(m)];
        if (macro.active) {
            t.noExpand = 1;
            output(t);
            continue;
        }
        // A macro met in the text itself begins a use of its own.
        if (contexts_.empty()) expansionTokens_ = 0;
        if (!macro.functionLike) {
            std::vector<Stored> tokens;
            if (macro.pasteFree) {
                tokens = macro.body;
            } else {
                Call c;
                c.macro = m;
                c.at = t;
                substitute(c, tokens);
            }
            enter(m, t, std::move(tokens));
            continue;
        }
        Stored const * const open = peek(input);
        if (!open || !is(*open, "(")) {
            output(t);
            continue;
        }
        call(input, t, m);
    }
}

Preprocessor::Read Preprocessor::read(Input & input, Stored & t, bool acrossLines) {
    while (!contexts_.empty()) {
        Context & c = contexts_.back();
        if (c.pos < c.end) {
            t = c.tokens[c.pos++];
            return Read::Token;
        }
        if (c.macro < 0) return Read::ArgumentEnd;
        pop();
    }
    return input.next(t, acrossLines) ? Read::Token : Read::InputEnd;
}

// What read() would give next, without taking it; null at the end of an
// argument or of the input. Contexts read to their end are left.
Stored const * Preprocessor::peek(Input & input) {
    while (!contexts_.empty()) {
        Context & c = contexts_.back();
        if (c.pos < c.end) return &c.tokens[c.pos];
        if (c.macro < 0) return nullptr;
        pop();
    }
    return input.peek();
}

// A macro's context read to its end: the macro may expand again.
void Preprocessor::pop() {
    Context const & c = contexts_.back();
    if (c.macro >= 0) --macros_[static_cast<size_t>(c.macro)].active;
    contexts_.pop_back();
}

void Preprocessor::output(Stored t) {
    if (pendingSpace_) {
        t.spaceBefore = 1;
        pendingSpace_ = false;
    }
    if (calls_.empty()) {
        (this->*sink_)(t);
    } else {
        Call & c = calls_.back();
        c.expanded[c.next].push_back(t);
    }
}

// A function-like macro's name, with '(' next: its arguments are read as
// written, then expanded one by one.
void Preprocessor::call(Input & input, Stored const & name, int m) {
    Macro const & macro = macros_[static_cast<size_t>(m)];
    Call c;
    c.macro = m;
    c.at = name;
    auto unterminated = [&](bool directive) {
        fail(name, directive ? "directive inside the arguments of macro '" + std::string(text(name)) + "'"
                             : "unterminated call of macro '" + std::string(text(name)) + "'");
    };
    // A call inside what one macro made, or inside an argument, is read in
    // place: nested calls cost no copies of their arguments, and their
    // brackets are matched once.
    bool inPlace = false;
    if (!contexts_.empty()) {
        Context & top = contexts_.back();
        if (!top.match) {
            matchBrackets(top.tokens, top.end, top.ownMatch);
            top.match = top.ownMatch.data();
        }
        size_t const open = top.pos;
        if (top.match[open] > 0) {
            size_t const close = open + static_cast<size_t>(top.match[open]);
            size_t begin = open + 1;
            for (size_t k = begin; k <= close; ++k) {
                if (top.match[k] > 0) {
                    k += static_cast<size_t>(top.match[k]);
                } else if (k == close || is(top.tokens[k], ",")) {
                    c.args.push_back(Argument{top.tokens + begin, top.match + begin, k - begin});
                    begin = k + 1;
                }
            }
            top.pos = close + 1;
            inPlace = true;
        }
    }
    if (!inPlace) {
        Stored t;
        read(input, t, true);   // the '('
        std::vector<size_t> starts{0};
        size_t depth = 1;
        for (;;) {
            if (read(input, t, true) != Read::Token) unterminated(input.atDirective());
            if (is(t, "(")) {
                ++depth;
            } else if (is(t, ")") && --depth == 0) {
                break;
            } else if (is(t, ",") && depth == 1) {
                starts.push_back(c.collected.size());
                continue;
            }
            // A name the tokens of a macro being read bring is disabled as
            // in scan(), though its expansion may have ended before the call does.
            int const inner = findMacro(t);
            if (inner >= 0 && macros_[static_cast<size_t>(inner)].active) t.noExpand = 1;
            c.collected.push_back(t);
            countMade(name, 1);
        }
        starts.push_back(c.collected.size());
        // An argument's brackets are balanced: matching them over all
        // arguments at once pairs none across two.
        matchBrackets(c.collected.data(), c.collected.size(), c.collectedMatch);
        for (size_t a = 0; a + 1 < starts.size(); ++a)
            c.args.push_back(Argument{c.collected.data() + starts[a], c.collectedMatch.data() + starts[a],
                                      starts[a + 1] - starts[a]});
    }
    if (macro.params == 0 && c.args.size() == 1 && c.args[0].size == 0) c.args.clear();
    if (c.args.size() != macro.params)
        fail(name, "macro '" + std::string(text(name)) + "' expects " + std::to_string(macro.params) + " arguments");
    c.expanded.resize(c.args.size());
    c.spaceAfter.assign(c.args.size(), false);
    c.asWritten.assign(c.args.size(), false);
    c.outerSpace = pendingSpace_;
    pendingSpace_ = false;
    calls_.push_back(std::move(c));
    nextArgument();
}

// Starts expanding the call's next argument that has a macro to expand, or,
// when none is left, ends the call in what its macro makes.
void Preprocessor::nextArgument() {
    Call & c = calls_.back();
    Macro const & macro = macros_[static_cast<size_t>(c.macro)];
    for (; c.next < c.args.size(); ++c.next) {
        if (!macro.expandsArg[c.next]) continue;
        Argument const arg = c.args[c.next];
        bool const expands = std::any_of(arg.tokens, arg.tokens + arg.size, [&](Stored const & t) {
            return findMacro(t) >= 0;
        });
        if (!expands) {
            c.asWritten[c.next] = true;
            continue;
        }
        if (contexts_.size() >= kMaxMacroNesting) fail(c.at, "macro expansion nested too deeply");
        Context argument;
        argument.tokens = arg.tokens;
        argument.match = arg.match;
        argument.end = arg.size;
        contexts_.push_back(std::move(argument));
        return;
    }
    std::vector<Stored> tokens;
    substitute(c, tokens);
    int const m = c.macro;
    Stored const at = c.at;
    pendingSpace_ = c.outerSpace;
    calls_.pop_back();
    enter(m, at, std::move(tokens));
}

// What a macro makes of a call: its body with the parameters replaced, #
// made strings of and ## pasted. An empty argument beside ## is a
// placemarker, which pastes to the other side alone.
void Preprocessor::substitute(Call & c, std::vector<Stored> & result) {
    Macro const & macro = macros_[static_cast<size_t>(c.macro)];
    std::vector<Stored> const & body = macro.body;
    Stored placemarker{};
    placemarker.kind = Token::End;
    bool pasting = false;   // a ## before this piece
    bool space = false;     // a blank owed to the next token
    for (size_t k = 0; k < body.size(); ++k) {
        if (macro.pastes[k]) {
            pasting = true;
            continue;
        }
        Stored single = body[k];
        Stored const * piece = &single;
        size_t n = 1;
        bool spaceAfter = false;
        int const p = macro.param[k];
        if (macro.functionLike && is(body[k], "#")) {
            Argument const arg = c.args[static_cast<size_t>(macro.param[++k])];
            single = stringize(arg.tokens, arg.size, c.at);
            single.spaceBefore = body[k - 1].spaceBefore;
        } else if (p >= 0) {
            bool const pastesNext = k + 1 < body.size() && macro.pastes[k + 1];
            size_t const a = static_cast<size_t>(p);
            if (pasting || pastesNext || !macro.expandsArg[a] || c.asWritten[a]) {
                piece = c.args[a].tokens;
                n = c.args[a].size;
            } else {
                piece = c.expanded[a].data();
                n = c.expanded[a].size();
                spaceAfter = c.spaceAfter[a];
            }
            if (n == 0) space = space || body[k].spaceBefore;
        }
        bool const pastesNext = k + 1 < body.size() && macro.pastes[k + 1];
        size_t i = 0;
        if (pasting) {
            pasting = false;
            if (n > 0 && !result.empty() && result.back().kind == Token::End) {
                result.back() = piece[0];
                result.back().spaceBefore = body[k].spaceBefore;
                i = 1;
            } else if (n > 0 && !result.empty()) {
                paste(result, piece[0], c.at);
                i = 1;
            }
        } else if (n == 0 && pastesNext) {
            result.push_back(placemarker);
        }
        for (; i < n; ++i) {
            Stored t = piece[i];
            if (i == 0 && p >= 0) t.spaceBefore = body[k].spaceBefore;
            if (space) {
                t.spaceBefore = 1;
                space = false;
            }
            result.push_back(t);
        }
        space = space || spaceAfter;
    }
    result.erase(std::remove_if(result.begin(), result.end(), [](Stored const & t) { return t.kind == Token::End; }),
                 result.end());
    // The walk costs what the body holds even where empty arguments make
    // little of it: what it makes is counted as it is read, the rest here.
    if (body.size() > result.size()) countMade(c.at, body.size() - result.size());
    if (space) pendingSpace_ = true;
}

// Pastes a token to the last of result: their texts together must be one token.
void Preprocessor::paste(std::vector<Stored> & result, Stored const & right, Stored const & at) {
    static std::string const nowhere;
    Stored & left = result.back();
    std::string value(text(left));
    value += text(right);
    Stored const joined = made(left, value, Token::End);
    size_t const begin = joined.text & ~TokenList::kMade;
    Lexer lexer(list_.made_, true, begin, begin + value.size(), 0, nowhere);
    Stored t{};
    if (!lexer.whole(t))
        fail(at, "pasting '" + std::string(text(left)) + "' and '" + std::string(text(right)) +
                     "' does not make one token");
    t.place = left.place;
    t.spaceBefore = left.spaceBefore;
    left = t;
}

// For each '(' of tokens[0, n), how far on the ')' that closes it is; 0 for
// other tokens and a '(' that none closes.
void Preprocessor::matchBrackets(Stored const * tokens, size_t n, std::vector<std::int32_t> & match) const {
    match.assign(n, 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < n; ++i) {
        if (tokens[i].kind != Token::Punct || tokens[i].size != 1) continue;
        char const c = text(tokens[i])[0];
        if (c == '(') {
            open.push_back(i);
        } else if (c == ')' && !open.empty()) {
            match[open.back()] = static_cast<std::int32_t>(i - open.back());
            open.pop_back();
        }
    }
}

// Tokens a macro made, to be read with the macro disabled.
void Preprocessor::enter(int m, Stored const & at, std::vector<Stored> && tokens) {
    countMade(at, tokens.size());
    if (tokens.empty()) {
        pendingSpace_ = pendingSpace_ || at.spaceBefore;
        return;
    }
    if (contexts_.size() >= kMaxMacroNesting) fail(at, "macro expansion nested too deeply");
    for (Stored & t : tokens) t.place = at.place;
    tokens[0].spaceBefore = at.spaceBefore;
    Context c;
    c.own = std::move(tokens);
    c.tokens = c.own.data();
    c.end = c.own.size();
    c.macro = m;
    contexts_.push_back(std::move(c));
    ++macros_[static_cast<size_t>(m)].active;
}

// An argument as a string: its tokens as written, a blank where they had
// any, quotes and backslashes of strings escaped.
Stored Preprocessor::stringize(Stored const * tokens, size_t n, Stored const & at) {
    std::string value = "\"";
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && tokens[i].spaceBefore) value += ' ';
        std::string_view const written = text(tokens[i]);
        if (tokens[i].kind != Token::String) {
            value += written;
        } else {
            for (char ch : written) {
                if (ch == '"' || ch == '\\') value += '\\';
                value += ch;
            }
        }
        if (value.size() > kMaxMacroText) break;
    }
    value += '"';
    return made(at, value, Token::String);
}

// A token of text that no source holds.
Stored Preprocessor::made(Stored const & like, std::string_view value, Token::Kind kind) {
    madeText_ += value.size();
    if (madeText_ > kMaxMacroText)
        fail(like, "macro expansion too large: more than " + std::to_string(kMaxMacroText >> 20) +
                       " MiB of text made by macros");
    Stored t = like;
    t.text = keep(like, value);
    t.size = static_cast<std::uint32_t>(value.size());
    t.kind = kind;
    t.noExpand = 0;
    return t;
}

// Text put with the made texts; where it would lie past what an offset can
// reach, it is refused rather than read as another token's.
std::uint32_t Preprocessor::keep(Stored const & at, std::string_view value) {
    if (value.size() >= TokenList::kMade - list_.made_.size())
        fail(at, "macro expansion too large: more than " + std::to_string(TokenList::kMade >> 20) +
                     " MiB of text made in all");
    std::uint32_t const offset = static_cast<std::uint32_t>(list_.made_.size()) | TokenList::kMade;
    list_.made_ += value;
    return offset;
}

void Preprocessor::countMade(Stored const & at, size_t tokens) {
    expansionTokens_ += tokens;
    madeTokens_ += tokens;
    if (expansionTokens_ > kMaxExpansionTokens)
        fail(at, "macro expansion too large: more than " + std::to_string(kMaxExpansionTokens) +
                     " tokens made by one use of a macro");
    if (madeTokens_ > kMaxMacroTokens)
        fail(at, "macro expansion too large: more than " + std::to_string(kMaxMacroTokens) +
                     " tokens made by macros in all");
}

// A token of a text line, as the parser reads it: a string's text is its
// contents, unescaped, and a number must be one.
void Preprocessor::emit(Stored const & t) {
    Stored out = t;
    out.noExpand = 0;
    std::string_view const written = text(t);
    if (t.kind == Token::Number && !isNumber(written)) fail(t, "bad number '" + std::string(written) + "'");
    if (t.kind == Token::Punct && !(classOf(written[0]) & kPunct)) {
        unsigned char const c = static_cast<unsigned char>(written[0]);
        if (c >= 0x20 && c < 0x7F) fail(t, std::string("unexpected character '") + written[0] + "'");
        fail(t, "unexpected byte " + std::to_string(c));
    }
    if (t.kind == Token::String) {
        std::string_view const inside = written.substr(1, written.size() - 2);
        if (inside.find('\\') == std::string_view::npos) {
            out.text = t.text + 1;
            out.size = static_cast<std::uint32_t>(inside.size());
        } else if (auto const known = unescaped_.find(t.text); known != unescaped_.end()) {
            // A string a macro's body holds comes here at every use: it is
            // unescaped once, so what all uses take is bounded by the source.
            out.text = known->second.first;
            out.size = known->second.second;
        } else {
            std::string value;
            for (size_t i = 0; i < inside.size(); ++i) {
                char c = inside[i];
                if (c == '\\' && i + 1 < inside.size()) {
                    switch (c = inside[++i]) {
                    case 'n': c = '\n'; break;
                    case 't': c = '\t'; break;
                    case 'r': c = '\r'; break;
                    case '0': c = '\0'; break;
                    default: break;
                    }
                }
                value += c;
            }
            out.text = keep(t, value);
            out.size = static_cast<std::uint32_t>(value.size());
            unescaped_.emplace(t.text, std::make_pair(out.text, static_cast<std::uint32_t>(out.size)));
        }
    }
    list_.push(out);
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
