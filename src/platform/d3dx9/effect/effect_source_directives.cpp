// Directives and conditionals: the preprocessor's walk over a file's lines.
#include "d3dx9/effect/effect_source_expression.h"
#include "d3dx9/effect/effect_source_internal.h"

#include <algorithm>
#include <limits>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

std::string directoryOf(std::string const & file) {
    size_t slash = file.find_last_of("/\\");
    // The separator is kept so that directory + name joins directly; a name with no separator
    // gives "", the current directory.
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool isAbsolute(std::string const & path) {
    // Absolute means a leading slash or backslash, or a colon second, as in "C:x".
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

bool isConditional(std::string_view name) {
    return name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" || name == "else" ||
           name == "endif";
}

}  // namespace

void Preprocessor::fail(Stored const & at, std::string const & message) const {
    Token const t = list_.view(at);
    // The stored place is turned back into file and line through the list, so the message names
    // where the token was read.
    throw SourceError(std::string(t.file), t.line, message);
}

std::uint32_t Preprocessor::addFile(std::string const & name, size_t size) {
    std::uint64_t const base = list_.files_.empty() ? 0 : list_.nextPlace_;
    // A file of n bytes has at most n + 1 lines, at places base + 1 to base + n + 1, so the next
    // base of base + n + 2 stays above all of them. Example: a first file of 10 bytes has base 0,
    // and the next file gets base 12.
    std::uint64_t const next = base + size + 2;
    if (next > std::numeric_limits<std::uint32_t>::max()) throw SourceError(name, 1, tooMuchSource());
    list_.files_.push_back(TokenList::File{static_cast<std::uint32_t>(base), name});
    list_.nextPlace_ = static_cast<std::uint32_t>(next);
    return static_cast<std::uint32_t>(base);
}

void Preprocessor::define(D3DXMACRO const * defines) {
    static std::string const name = "command line";
    // The loop stops at a null array or at the first entry with a null name.
    for (D3DXMACRO const * d = defines; d && d->Name; ++d) {
        // The definitions are in no source: they are kept with the made texts.
        size_t const begin = list_.made_.size();
        list_.made_ += d->Definition ? d->Definition : "1";
        // Each definition is lexed as a file of its own named "command line", so errors about its
        // tokens name that file.
        Lexer lexer(list_.made_, true, begin, list_.made_.size(), addFile(name, list_.made_.size() - begin), name);
        line_.clear();
        while (lexer.start() != Lexer::Start::EndOfText) lexer.rest(line_);
        Stored at{};
        at.place = lexer.place();
        // Index 0: every token lexed from the definition is body, because the line holds no '#' or
        // name.
        defineMacro(d->Name, at, line_, 0);
    }
}

void Preprocessor::run(std::string text, std::string const & file) {
    // The effect's own text counts against the same budget that includes draw on through
    // bytesRead_.
    if (text.size() > kMaxEffectSourceBytes) throw SourceError(file, 1, tooMuchSource());
    bytesRead_ = text.size();
    // Number tokens that condition() copies for defined(); they have no place of their own.
    zero_ = made(Stored{}, "0", Token::Number);
    one_ = made(Stored{}, "1", Token::Number);
    list_.source_ = std::move(text);
    list_.endFile_ = list_.files_.size();
    processFile(0, list_.source_.size(), file, 0);
    list_.endLine_ = list_.count_ == 0 ? 1 : list_.view(list_.at(list_.count_ - 1)).line;
}

void Preprocessor::processFile(size_t begin, size_t end, std::string const & file, int depth) {
    std::uint32_t const base = addFile(file, end - begin);
    std::vector<std::uint32_t> joins;
    size_t const joined = joinLines(list_.source_, begin, end, joins);
    // The file is the last text read: what joining freed goes.
    if (end == list_.source_.size()) list_.source_.resize(joined);
    Lexer lexer(list_.source_, false, begin, joined, base, file, std::move(joins));
    // Holds the names of the files open now, innermost last; include searches their directories.
    reading_.push_back(&file);
    // The #ifs this file opens are its own to close.
    size_t const opened = conditionals_.size();
    for (;;) {
        Lexer::Start const start = lexer.start();
        if (start == Lexer::Start::EndOfText) break;
        if (start == Lexer::Start::Empty) continue;
        if (start == Lexer::Start::Directive)
            directive(lexer, file, depth, opened);
        else if (active())
            textLine(lexer);
        else
            lexer.skip();
    }
    if (conditionals_.size() > opened) {
        Stored open{};
        open.place = conditionals_.back().place;
        fail(open, "#if without #endif");
    }
    reading_.pop_back();
}

void Preprocessor::directive(Lexer & lexer, std::string const & file, int depth, size_t opened) {
    Stored hash{};
    lexer.token(hash);
    Stored nameToken{};
    if (!lexer.name(nameToken)) {
        // A '#' alone is a directive that does nothing.
        line_.clear();
        if (active()) lexer.rest(line_);
        // A lone '#' is allowed, but anything after it on a line that is read becomes an unknown
        // directive. On a skipped line, the rest is passed over instead.
        if (!line_.empty()) fail(line_[0], "unknown preprocessor directive '#" + printable(text(line_[0])) + "'");
        if (!active()) lexer.skip();
        return;
    }
    std::string_view const name = text(nameToken);
    // Conditionals are read even in a skipped branch, so that nested #if and #endif still pair up.
    if (isConditional(name)) return conditional(lexer, nameToken, name, opened);
    // Out of an #if's taken branch only the directives that nest are read.
    if (!active()) return lexer.skip();

    // line_ holds '#', the name, then the rest, so the first operand is at index 2, as requireName
    // and include expect.
    line_.clear();
    line_.push_back(hash);
    line_.push_back(nameToken);
    lexer.rest(line_);
    std::vector<Stored> const & line = line_;
    auto requireName = [&](char const * what) -> std::string {
        if (line.size() < 3 || line[2].kind != Token::Identifier)
            fail(nameToken, std::string(what) + " expects a name");
        return std::string(text(line[2]));
    };
    if (name == "define") {
        std::string const macroName = requireName("#define");
        defineMacro(macroName, nameToken, line, 3);
    } else if (name == "undef") {
        std::string const macroName = requireName("#undef");
        if (macroName == "defined") fail(nameToken, "'defined' cannot be undefined");
        names_.erase(macroName);
    } else if (name == "include") {
        include(nameToken, file, depth);
    } else if (name == "error") {
        std::string message;
        // Tokens are joined with single spaces, whatever spacing the line had.
        for (size_t i = 2; i < line.size(); ++i) message += (message.empty() ? "" : " ") + std::string(text(line[i]));
        fail(nameToken, "#error " + printable(message));
    } else if (name == "pragma" || name == "line") {
        // Nothing to do for a parser that does not compile.
    } else {
        fail(nameToken, "unknown preprocessor directive '#" + std::string(name) + "'");
    }
}

// #if, #ifdef, #ifndef, #elif, #else and #endif; `opened` is how many #ifs
// were open when the file being read began.
void Preprocessor::conditional(Lexer & lexer, Stored const & at, std::string_view name, size_t opened) {
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        Conditional c{at.place, active(), false, false, false};
        if (!c.parentActive) {
            // An #if inside a skipped branch is pushed without being evaluated, so that its #elif,
            // #else and #endif still match it.
            lexer.skip();
        } else {
            line_.clear();
            // The directive token is pushed twice to fill the '#' and name slots, so the condition
            // starts at index 2; condition() uses line_[1] for its messages.
            line_.push_back(at);
            line_.push_back(at);
            lexer.rest(line_);
            if (name == "if") {
                c.active = condition(line_) != 0;
            } else {
                if (line_.size() < 3 || line_[2].kind != Token::Identifier)
                    fail(at, "#" + std::string(name) + " expects a name");
                key_.assign(text(line_[2]));
                // True for #ifdef of a defined name, or #ifndef of an undefined one.
                c.active = (names_.count(key_) != 0) == (name == "ifdef");
            }
        }
        c.taken = c.active;
        conditionals_.push_back(c);
        return;
    }
    if (conditionals_.size() <= opened) fail(at, "#" + std::string(name) + " without #if");
    Conditional & c = conditionals_.back();
    if (name == "endif") {
        conditionals_.pop_back();
        return lexer.skip();
    }
    if (c.sawElse) fail(at, "#" + std::string(name) + " after #else");
    if (name == "else") {
        c.sawElse = true;
        // The #else branch is read only if the parent is read and no earlier branch was taken.
        // Example: with #if 0, #elif 1, #else, taken is already true, so #else is skipped.
        c.active = c.parentActive && !c.taken;
        lexer.skip();
    } else if (c.parentActive && !c.taken) {
        line_.clear();
        line_.push_back(at);
        line_.push_back(at);
        lexer.rest(line_);
        c.active = condition(line_) != 0;
    } else {
        c.active = false;
        lexer.skip();
    }
    // Once any branch was active, taken stays true, so every later #elif and #else is skipped.
    c.taken = c.taken || c.active;
}

// The including file is the last of reading_.
void Preprocessor::include(Stored const & at, std::string const &, int depth) {
    std::vector<Stored> const & line = line_;
    std::string path;
    if (line.size() >= 3 && line[2].kind == Token::String) {
        // A file's name is taken as written: a backslash is a separator, not an escape.
        std::string_view const written = text(line[2]);
        // The first and last characters, the quotes, are dropped, and the rest is kept byte for
        // byte.
        path.assign(written.substr(1, written.size() - 2));
    } else if (line.size() >= 3 && is(line[2], "<")) {
        size_t i = 3;
        for (; i < line.size() && !is(line[i], ">"); ++i) path += text(line[i]);
        if (i >= line.size()) fail(at, "#include <file> without '>'");
    } else {
        fail(at, "#include expects \"file\"");
    }
    // A name is a C string: what a NUL would cut off is not ignored.
    if (path.find('\0') != std::string::npos) fail(at, "#include file name with a NUL byte");
    if (depth + 1 > kMaxIncludeDepth) fail(at, "#include nested too deeply");
    if (++included_ > kMaxIncludes) fail(at, "too many #include files: more than " + std::to_string(kMaxIncludes));
    // A relative name is looked for beside the including file, then beside
    // each file that includes it, out to the effect's own. A name there that
    // is no regular file ends the search with its error.
    std::string resolved;
    std::string text;
    // What remains of the 16 MiB budget after the effect and the includes already read.
    size_t const allowed = kMaxEffectSourceBytes - bytesRead_;
    bool found = false;
    std::vector<std::string> tried;
    // Directories are tried from the innermost reader outward. A directory already tried is
    // skipped, so siblings in one folder cost one attempt. An absolute path gives "" each time and
    // so is tried once.
    for (size_t k = reading_.size(); k-- > 0 && !found;) {
        std::string directory = isAbsolute(path) ? std::string() : directoryOf(*reading_[k]);
        if (std::find(tried.begin(), tried.end(), directory) != tried.end()) continue;
        resolved = directory + path;
        tried.push_back(std::move(directory));
        found = readSourceFile(resolved, text, allowed);
        if (!found && !sourceFileFailure().empty()) break;
    }
    if (!found) fail(at, "cannot open include file '" + printable(path) + "'" + sourceFileFailure());
    // readSourceFile reads allowed + 1 bytes of a larger file, so a size past allowed means the
    // budget is exceeded.
    if (text.size() > allowed) fail(at, tooMuchSource());
    bytesRead_ += text.size();
    size_t const begin = list_.source_.size();
    list_.source_ += text;
    // The local copy's memory is released before recursing; the include is lexed in place at the
    // tail of source_.
    text = std::string();
    processFile(begin, list_.source_.size(), resolved, depth + 1);
}

void Preprocessor::defineMacro(std::string const & name, Stored const & at, std::vector<Stored> const & line,
                               size_t i) {
    if (name == "defined") fail(at, "'defined' cannot be a macro's name");
    Macro macro;
    std::vector<std::string_view> params;
    std::unordered_map<std::string_view, int> paramIndex;   // a define may have many, and a long body
    // Function-like only when '(' touches the name; `#define F (x)` is an object-like macro whose
    // body begins with '('.
    if (i < line.size() && is(line[i], "(") && !line[i].spaceBefore) {
        macro.functionLike = true;
        auto bad = [&] { fail(at, "bad parameter list of macro '" + name + "'"); };
        ++i;
        if (i < line.size() && is(line[i], ")")) {
            ++i;
        } else {
            for (;;) {
                if (i >= line.size() || line[i].kind != Token::Identifier) bad();
                std::string_view const param = text(line[i++]);
                if (!paramIndex.emplace(param, static_cast<int>(params.size())).second)
                    fail(at, "macro '" + name + "' names its parameter '" + std::string(param) + "' twice");
                params.push_back(param);
                if (i >= line.size()) bad();
                if (is(line[i++], ")")) break;
                if (!is(line[i - 1], ",")) bad();
            }
        }
    }
    macro.params = params.size();
    macro.body.assign(line.begin() + static_cast<std::ptrdiff_t>(i), line.end());
    size_t const n = macro.body.size();
    // param[k] is the parameter index of body token k, or -1 when it is not a parameter.
    macro.param.assign(n, -1);
    macro.pastes.assign(n, false);
    macro.expandsArg.assign(params.size(), false);
    for (size_t k = 0; k < n; ++k) {
        Stored const & b = macro.body[k];
        if (b.kind == Token::Identifier && !paramIndex.empty()) {
            auto found = paramIndex.find(text(b));
            if (found != paramIndex.end()) macro.param[k] = found->second;
        }
        macro.pastes[k] = is(b, "##");
    }
    // A '##' at either end would have no operand on one side.
    if (n > 0 && (macro.pastes[0] || macro.pastes[n - 1]))
        fail(at, "'##' cannot begin or end the body of macro '" + name + "'");
    macro.pasteFree = std::find(macro.pastes.begin(), macro.pastes.end(), true) == macro.pastes.end();
    // Arguments are expanded before they replace a parameter, except where
    // # makes a string of one or ## pastes it.
    for (size_t k = 0; k < n; ++k) {
        if (macro.functionLike && is(macro.body[k], "#")) {
            if (k + 1 >= n || macro.param[k + 1] < 0)
                fail(at, "'#' in macro '" + name + "' is not followed by a parameter");
            // The parameter after '#' is skipped, so a stringized argument alone does not mark it
            // for expansion.
            ++k;
            continue;
        }
        // A parameter next to '##' gets its argument unexpanded. Example: in `#define F(a,b) a##b
        // c(a)`, a also appears unpasted, so only a's argument is expanded; b's is not.
        bool const pasted = (k > 0 && macro.pastes[k - 1]) || (k + 1 < n && macro.pastes[k + 1]);
        if (macro.param[k] >= 0 && !pasted) macro.expandsArg[static_cast<size_t>(macro.param[k])] = true;
    }
    auto known = names_.find(name);
    if (known != names_.end()) {
        // A redefinition replaces the macro at its old index, and names_ is left as it is.
        macros_[static_cast<size_t>(known->second)] = std::move(macro);
    } else {
        names_.emplace(name, static_cast<int>(macros_.size()));
        macros_.push_back(std::move(macro));
        maybeMacro_[filterSlot(name)] = true;
    }
}

// The value of an #if or #elif line: `defined` answered first, then macros
// expanded, then the expression.
long long Preprocessor::condition(std::vector<Stored> const & line) {
    resolved_.clear();
    bool macros = false;
    for (size_t i = 2; i < line.size(); ++i) {
        Stored const & t = line[i];
        // `defined X` and `defined(X)` become 1 or 0 before expansion, so a macro named X is not
        // expanded there.
        if (t.kind != Token::Identifier || text(t) != "defined") {
            macros = macros || findMacro(t) >= 0;
            resolved_.push_back(t);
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
        key_.assign(name);
        Stored value = names_.count(key_) ? one_ : zero_;
        // The copied 0 or 1 takes the place and spacing of `defined`, so messages about it point
        // at that line.
        value.place = t.place;
        value.spaceBefore = t.spaceBefore;
        resolved_.push_back(value);
    }
    // With no tokens after the directive name, the message names the directive: "#if" or "#elif".
    if (resolved_.empty()) fail(line[1], "#" + std::string(text(line[1])) + " without a condition");
    // A condition with no macro names goes straight to evaluation, skipping the expansion scan.
    if (!macros) return evaluateCondition(list_, resolved_, line[1]);
    collected_.clear();
    TokenInput input(resolved_);
    scan(input, &Preprocessor::collect);
    return evaluateCondition(list_, collected_, line[1]);
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
