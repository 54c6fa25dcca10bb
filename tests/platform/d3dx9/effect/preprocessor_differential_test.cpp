// The effect preprocessor against the system's C preprocessor: small random
// programs of macros, calls, pastes, strings made of arguments, conditionals,
// comments and line continuations in odd places, and the tokens each makes.
//
// EFFECT_PREPROCESSOR_PROGRAMS=N runs N programs (300 by default) and
// EFFECT_PREPROCESSOR_SEED=S starts from another seed; program i of a seed is
// the same whatever N is.
#include <platform/testing/d3dx9.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

extern "C" char ** environ;

#ifndef EFFECT_TEST_CPP
#define EFFECT_TEST_CPP ""
#endif

namespace fx = platform::testing::d3dx9;

namespace {

// ---------------------------------------------------------------------------
// Programs

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
    bool percent(int p) { return below(100) < p; }
    template <class T>
    T const & pick(std::vector<T> const & from) {
        return from[static_cast<size_t>(below(static_cast<int>(from.size())))];
    }

private:
    std::mt19937_64 engine_;
};

// What may stand between a token and the one before it.
enum class Gap {
    Any,     // nothing, blanks, comments, continuations, in text a line end
    Space,   // white space of some kind: a comment or a blank
    Tight,   // nothing but a continuation
};

struct Tok {
    std::string text;   // "\n": the line ends here (text only)
    Gap gap = Gap::Any;
};

struct Line {
    bool directive = false;
    std::vector<Tok> tokens;
};

// The constructs a program holds, counted over a run to show the generator
// makes them often.
enum Feature {
    kCallOverLines,
    kNameMadeThenCalled,
    kEmptyArgumentPasted,
    kStringOfSpacedArgument,
    kSelfReferenceInArgument,
    kConditional,
    kContinuationInToken,
    kCommentOrContinuationInDirective,
    kCommentHidesLine,
    kCrLineEnds,
    kArgumentsPastDisabledMacro,
    kCommaNotEvaluated,
    kFeatureCount
};
char const * const kFeatureNames[kFeatureCount] = {
    "calls over lines", "names made then called", "empty arguments beside ##", "# of spaced arguments",
    "self-reference in arguments", "conditionals", "continuations in tokens", "comments or continuations in directives",
    "comments hiding a line", "CR or CR LF line ends", "arguments read on past a disabled macro",
    "commas in #if left unevaluated",
};

struct Program {
    std::string text;
    bool features[kFeatureCount] = {};
};

// Every name a program may define: a batch of programs undefines them all
// between two programs.
std::vector<std::string> const kMacroNames = {"CAT", "XCAT", "STR", "XSTR", "ID", "EMPTY", "HASH", "LP",
                                              "SELF", "M1",   "M2",   "M3",  "M4", "M5",    "F1",   "F2",
                                              "F3",  "F4",   "F5",   "N1",  "N2", "B1",    "B2",
                                              "RE",  "OPENS"};

std::vector<std::string> const kPlain = {"u", "v", "w", "float4", "t0", "M", "F", "x", "y"};
std::vector<std::string> const kNumbers = {"0", "1", "2", "7", "12", "1.5", "0x1F", "2e+3", ".5"};
std::vector<std::string> const kDigits = {"1", "2", "3", "4", "5"};
std::vector<std::string> const kStrings = {"\"s\"", "\"a b\"", "\"x  y\"", "\"q\\\"t\"", "\"a\\\\b\"",
                                           "\"n\\n\"", "\"\"", "\"/*no*/\"", "\"// no\""};
// No # (a line that starts with one is a directive), no round brackets or
// commas (calls own those) and no %; two punctuators are never written side
// by side, so none makes a digraph or a trigraph. No `::` either, which is
// one token in effects and two in C.
std::vector<std::string> const kPunct = {"+",  "-",  "*",   "/",   "<",   ">",  "<=", ">=", "==", "!=", "&&", "||",
                                         "<<", ">>", "<<=", ">>=", "+=",  "->", ".",  "...", ";", "[",  "]",  "{",
                                         "}",  "!",  "~",   "^",   "&",   "|",  "?",  ":",  "=",  "++", "--"};

struct Macro {
    std::string name;
    bool function = false;
    std::vector<std::string> params;
    std::vector<bool> pasted;   // for each parameter: it stands beside ##, so its arguments should paste
    std::string target;         // the function-like macro its body ends naming, if any
    bool opensCall = false;     // ... with a bracket after it
};

class Generator {
public:
    Generator(Random & random, Program & program) : r_(random), p_(program) {}

    std::vector<Line> generate() {
        library_ = r_.percent(75);
        if (library_) {
            define("CAT", {"a", "b"}, {{"a"}, {"##"}, {"b"}}, {true, true});
            define("XCAT", {"a", "b"}, {{"CAT"}, {"("}, {"a"}, {","}, {"b"}, {")"}}, {true, true});
            define("STR", {"s"}, {{"#"}, {"s"}});
            define("XSTR", {"s"}, {{"STR"}, {"("}, {"s"}, {")"}});
            define("ID", {"x"}, {{"x"}});
            defineObject("EMPTY", {});
            if (r_.percent(30)) defineObject("HASH", {{"#"}});
            if (r_.percent(15)) defineObject("LP", {{"("}});
            if (r_.percent(50)) defineObject("SELF", {{"SELF"}, {r_.pick(kPlain)}});
            // Calls their expansions leave open, which name the macro itself:
            // the call's arguments go on past the expansion's end, where the
            // name stays unexpanded.
            if (r_.percent(40)) {
                define("RE", {"a"}, {{"a"}, {"("}, {"RE"}});
                defined_.back().opensCall = true;
            }
            if (r_.percent(40)) {
                defineObject("OPENS", {{"ID"}, {"("}, {"OPENS"}});
                defined_.back().opensCall = true;
            }
        }
        // The macros are named first, so bodies may use those defined later.
        int const objects = 2 + r_.below(3);
        int const functions = 2 + r_.below(3);
        for (int i = 1; i <= functions; ++i) {
            Macro m;
            m.name = "F" + std::to_string(i);
            m.function = true;
            int const params = r_.below(4);
            for (int k = 0; k < params; ++k) m.params.push_back(std::string(1, static_cast<char>('x' + k)));
            m.pasted.assign(m.params.size(), false);
            planned_.push_back(m);
        }
        for (Macro & m : planned_) {
            if (r_.percent(30)) m.target = plannedFunction().name;
        }
        for (int i = 1; i <= objects; ++i) {
            Macro m;
            m.name = "M" + std::to_string(i);
            planned_.push_back(m);
        }
        std::vector<size_t> order;
        for (size_t i = 0; i < planned_.size(); ++i) order.push_back(i);
        for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[size_t(r_.below(int(i)))]);
        for (size_t i : order) {
            planned_[i].function ? functionBody(planned_[i]) : objectBody(planned_[i]);
            if (r_.percent(20)) textLine();
        }
        if (r_.percent(25)) conditional();
        int const texts = 2 + r_.below(3);
        for (int i = 0; i < texts; ++i) textLine();
        if (r_.percent(10)) {
            // Undefined, and maybe defined again.
            Macro const & m = r_.pick(planned_);
            lines_.push_back(directive({{"undef"}, {m.name, Gap::Space}}));
            if (r_.percent(50)) defineObject(m.name, {{r_.pick(kPlain)}});
            textLine();
        }
        return lines_;
    }

private:
    // --- definitions ---

    static Line directive(std::vector<Tok> const & tokens) {
        Line line;
        line.directive = true;
        line.tokens.push_back({"#"});
        line.tokens.insert(line.tokens.end(), tokens.begin(), tokens.end());
        return line;
    }

    void define(std::string const & name, std::vector<std::string> const & params, std::vector<Tok> const & body,
                std::vector<bool> const & pasted = {}) {
        std::vector<Tok> tokens = {{"define"}, {name + "(", Gap::Space}};
        for (size_t i = 0; i < params.size(); ++i) {
            if (i) tokens.push_back({","});
            tokens.push_back({params[i]});
        }
        tokens.push_back({")"});
        tokens.insert(tokens.end(), body.begin(), body.end());
        lines_.push_back(directive(tokens));
        Macro m;
        m.name = name;
        m.function = true;
        m.params = params;
        m.pasted = pasted;
        m.pasted.resize(params.size());
        defined_.push_back(m);
    }

    void defineObject(std::string const & name, std::vector<Tok> body) {
        std::vector<Tok> tokens = {{"define"}, {name, Gap::Space}};
        // Without white space after the name a bracket would make it function-like.
        if (!body.empty()) body[0].gap = Gap::Space;
        tokens.insert(tokens.end(), body.begin(), body.end());
        lines_.push_back(directive(tokens));
        Macro m;
        m.name = name;
        defined_.push_back(m);
    }

    bool isDefined(std::string const & name) const {
        return std::any_of(defined_.begin(), defined_.end(), [&](Macro const & m) { return m.name == name; });
    }
    Macro const * find(std::string const & name) const {
        for (Macro const & m : planned_)
            if (m.name == name) return &m;
        for (Macro const & m : defined_)
            if (m.name == name) return &m;
        return nullptr;
    }

    Macro const & plannedFunction() {
        std::vector<Macro const *> functions;
        for (Macro const & m : planned_)
            if (m.function) functions.push_back(&m);
        return *functions[size_t(r_.below(int(functions.size())))];
    }
    // A function-like macro of the program's own, or of the library.
    Macro const & anyFunction() {
        if (library_ && r_.percent(30)) {
            std::vector<Macro const *> functions;
            for (Macro const & m : defined_)
                if (m.function && !m.opensCall) functions.push_back(&m);
            if (!functions.empty()) return *functions[size_t(r_.below(int(functions.size())))];
        }
        return plannedFunction();
    }
    // A name to expand: none that leaves a bracket open.
    std::string anyName() {
        for (;;) {
            bool const library = !defined_.empty() && r_.percent(40);
            std::string const & name = (library ? r_.pick(defined_) : r_.pick(planned_)).name;
            if (!find(name)->opensCall && name != "LP") return name;
        }
    }

    // Arguments for m, each made by `arg`.
    template <class Arg>
    void arguments(std::vector<Tok> & out, Macro const & m, bool inText, Arg arg) {
        out.push_back({"("});
        size_t count = m.params.size();
        if (r_.below(1000) < 3) count = count ? count - 1 : 1;   // the C preprocessor refuses the call
        for (size_t i = 0; i < count; ++i) {
            if (i) out.push_back({","});
            if (inText && r_.percent(12)) lineEnd(out);
            std::vector<Tok> a = i < m.pasted.size() && m.pasted[i] && r_.percent(95) ? pastable() : arg();
            out.insert(out.end(), a.begin(), a.end());
        }
        out.push_back({")"});
    }

    // An argument that pastes into a token with most neighbours.
    std::vector<Tok> pastable() {
        switch (r_.below(8)) {
        case 0:
        case 1: return {};
        case 2: return {{r_.pick(kDigits)}};
        case 3: return {{r_.percent(50) ? "F" : "M"}};
        case 4: return {{anyName()}};
        default: return {{r_.pick(kPlain)}};
        }
    }

    template <class Arg>
    void call(std::vector<Tok> & out, Macro const & m, bool inText, Arg arg) {
        out.push_back({m.name});
        if (inText && r_.percent(8)) lineEnd(out);
        arguments(out, m, inText, arg);
    }

    void functionBody(Macro & m) {
        std::vector<Tok> body;
        auto param = [&] { return m.params.empty() ? r_.pick(kPlain) : r_.pick(m.params); };
        auto piece = [&]() -> std::string {
            switch (r_.below(5)) {
            case 0: return r_.pick(kPlain);
            case 1: return r_.pick(kDigits);
            case 2: return r_.percent(50) ? "M" : "F";
            default: return param();
            }
        };
        int const items = 1 + r_.below(3);
        for (int i = 0; i < items; ++i) {
            int const kind = r_.below(100);
            if (kind < 28 && !m.params.empty()) {
                body.push_back({param()});
            } else if (kind < 38 && !m.params.empty()) {
                body.push_back({"#"});
                body.push_back({param()});
            } else if (kind < 48) {
                body.push_back({r_.percent(50) ? param() : piece()});
                body.push_back({"##"});
                body.push_back({r_.percent(50) ? param() : piece()});
                if (r_.percent(15)) {
                    body.push_back({"##"});
                    body.push_back({piece()});
                }
            } else if (kind < 64) {
                Macro const & callee = r_.percent(20) ? m : anyFunction();
                call(body, callee, false, [&] {
                    std::vector<Tok> arg;
                    if (r_.percent(85)) arg.push_back({r_.percent(70) ? param() : r_.pick(kPlain)});
                    return arg;
                });
            } else if (kind < 76) {
                name(body);
            } else if (kind < 80) {
                body.push_back({r_.pick(kStrings)});
            } else {
                atom(body);
            }
        }
        if (!m.target.empty()) body.push_back({m.target});
        for (size_t k = 0; k < body.size(); ++k) {
            bool const beside =
                (k > 0 && body[k - 1].text == "##") || (k + 1 < body.size() && body[k + 1].text == "##");
            for (size_t p = 0; p < m.params.size(); ++p)
                if (beside && body[k].text == m.params[p]) m.pasted[p] = true;
        }
        define(m.name, m.params, body, m.pasted);
    }

    void objectBody(Macro & m) {
        std::vector<Tok> body;
        int const kind = r_.below(100);
        if (kind < 15) {
            m.target = plannedFunction().name;   // an alias
            body.push_back({m.target});
        } else if (kind < 23) {
            m.target = plannedFunction().name;
            m.opensCall = true;
            body.push_back({m.target});
            body.push_back({"("});
            // Its own name begins the first argument.
            if (!find(m.target)->params.empty() && r_.percent(40)) body.push_back({m.name});
        } else if (kind < 33) {
            body.push_back({r_.percent(50) ? "F" : "M"});
            body.push_back({"##"});
            body.push_back({r_.pick(kDigits)});
        } else if (kind < 43) {
            body.push_back({m.name});   // itself
            body.push_back({r_.pick(kPlain)});
            if (r_.percent(50)) std::swap(body[0], body[1]);
        } else {
            int const items = r_.below(4);
            for (int i = 0; i < items; ++i) item(body, 1, false);
        }
        defineObject(m.name, body);
    }

    // --- text ---

    void atom(std::vector<Tok> & out) {
        int const kind = r_.below(100);
        if (kind < 40)
            out.push_back({r_.pick(kPlain)});
        else if (kind < 65)
            out.push_back({r_.pick(kNumbers)});
        else if (kind < 80)
            out.push_back({r_.pick(kStrings)});
        else
            out.push_back({r_.pick(kPunct)});
    }

    // A macro's name; one of a function-like macro is followed by a plain
    // token, so that no bracket after it makes a call it did not mean.
    void name(std::vector<Tok> & out) {
        std::string const n = anyName();
        out.push_back({n});
        Macro const * m = find(n);
        if (m && m->function) out.push_back({r_.pick(kPlain)});
    }

    void lineEnd(std::vector<Tok> & out) {
        out.push_back({"\n"});
        p_.features[kCallOverLines] = true;
    }

    std::vector<Tok> argument(int depth, bool inText) {
        std::vector<Tok> out;
        if (r_.percent(20)) return out;
        int const items = 1 + r_.below(2);
        for (int i = 0; i < items; ++i) item(out, depth + 1, inText);
        return out;
    }

    void item(std::vector<Tok> & out, int depth, bool inText) {
        int const kind = r_.below(100);
        if (kind < 35) {
            atom(out);
        } else if (kind < 55) {
            name(out);
        } else if (kind < 75 && depth < 2) {
            call(out, anyFunction(), inText, [&] { return argument(depth, inText); });
        } else if (kind < 85) {
            // After a plain name: a bracket after a call or name would call the
            // function-like macro an expansion may end with.
            out.push_back({r_.pick(kPlain)});
            out.push_back({"("});
            atom(out);
            out.push_back({","});
            atom(out);
            out.push_back({")"});
        } else if (library_ && r_.percent(50)) {
            out.push_back({"SELF"});
        } else {
            atom(out);
        }
    }

    // Constructs worth meeting often, each a few tokens.
    void pattern(std::vector<Tok> & out) {
        auto some = [&] { return argument(1, true); };
        Macro const & f = plannedFunction();
        switch (r_.below(library_ ? 15 : 7)) {
        case 0:
        case 1: {   // a name an expansion makes, then brackets
            std::vector<Macro const *> makers;
            for (Macro const & m : planned_)
                if (!m.target.empty()) makers.push_back(&m);
            if (makers.empty()) break;
            Macro const & m = *makers[size_t(r_.below(int(makers.size())))];
            Macro const & target = *find(m.target);
            p_.features[kNameMadeThenCalled] = true;
            if (m.function)
                call(out, m, true, some);
            else
                out.push_back({m.name});
            if (r_.percent(20)) lineEnd(out);
            if (!m.opensCall) {
                arguments(out, target, true, some);
                return;
            }
            // The bracket is the expansion's: the rest of the call is the text's.
            for (size_t i = 0; i < target.params.size(); ++i) {
                if (i) out.push_back({","});
                std::vector<Tok> a = some();
                out.insert(out.end(), a.begin(), a.end());
            }
            out.push_back({")"});
            return;
        }
        case 2:   // a function-like name, then on the next line a bracket or not
            out.push_back({f.name});
            lineEnd(out);
            if (r_.percent(50))
                out.push_back({r_.pick(kPlain)});
            else
                arguments(out, f, true, some);
            return;
        case 3:
        case 4:
        case 5:
        case 6: break;
        case 7: {   // pasting with empty arguments
            p_.features[kEmptyArgumentPasted] = true;
            out.push_back({r_.percent(30) ? "XCAT" : "CAT"});
            out.push_back({"("});
            if (r_.percent(60)) out.push_back({r_.percent(70) ? r_.pick(kPlain) : anyName()});
            out.push_back({","});
            if (r_.percent(60)) out.push_back({r_.percent(50) ? r_.pick(kDigits) : anyName()});
            out.push_back({")"});
            return;
        }
        case 8: {   // a name made by pasting, called
            p_.features[kNameMadeThenCalled] = true;
            out.push_back({r_.percent(50) ? "XCAT" : "CAT"});
            out.push_back({"("});
            out.push_back({"F"});
            out.push_back({","});
            out.push_back({f.name.substr(1)});
            out.push_back({")"});
            if (r_.percent(15)) lineEnd(out);
            arguments(out, f, true, some);
            return;
        }
        case 9:
        case 10: {   // a string of an argument with spaces, strings and macros
            p_.features[kStringOfSpacedArgument] = true;
            out.push_back({r_.percent(40) ? "XSTR" : "STR"});
            out.push_back({"("});
            int const items = r_.below(4);
            for (int i = 0; i < items; ++i) {
                if (r_.percent(30))
                    out.push_back({r_.pick(kStrings)});
                else
                    item(out, 2, true);
            }
            out.push_back({")"});
            return;
        }
        case 11: {   // self-reference through arguments
            p_.features[kSelfReferenceInArgument] = true;
            int const depth = 1 + r_.below(4);
            for (int i = 0; i < depth; ++i) {
                bool const own = !f.params.empty() && r_.percent(30);
                out.push_back({own ? f.name : "ID"});
                out.push_back({"("});
                // A function of its own takes plain other arguments.
                for (size_t k = 1; own && k < f.params.size(); ++k) {
                    out.push_back({r_.pick(kPlain)});
                    out.push_back({","});
                }
            }
            out.push_back({r_.percent(60) ? "SELF" : anyName()});
            for (int i = 0; i < depth; ++i) out.push_back({")"});
            return;
        }
        case 12: {   // RE(f) and the rest of f's call: f ( RE, then the text's
            if (!isDefined("RE")) break;
            std::vector<Macro const *> callees;
            // None that pastes: the bracket that ends the first argument pastes to nothing.
            auto fits = [](Macro const & m) {
                return m.function && !m.params.empty() && !m.opensCall &&
                       std::find(m.pasted.begin(), m.pasted.end(), true) == m.pasted.end();
            };
            for (Macro const & m : defined_)
                if (fits(m)) callees.push_back(&m);
            for (Macro const & m : planned_)
                if (fits(m)) callees.push_back(&m);
            if (callees.empty()) break;
            Macro const & callee = *callees[size_t(r_.below(int(callees.size())))];
            p_.features[kArgumentsPastDisabledMacro] = true;
            out.push_back({"RE"});
            out.push_back({"("});
            out.push_back({callee.name});
            out.push_back({")"});
            if (r_.percent(70)) {
                out.push_back({"("});
                std::vector<Tok> a = some();
                out.insert(out.end(), a.begin(), a.end());
                out.push_back({")"});
            }
            for (size_t i = 1; i < callee.params.size(); ++i) {
                out.push_back({","});
                std::vector<Tok> a = some();
                out.insert(out.end(), a.begin(), a.end());
            }
            out.push_back({")"});
            return;
        }
        case 13: {   // OPENS and the rest of ID's argument
            if (!isDefined("OPENS")) break;
            p_.features[kArgumentsPastDisabledMacro] = true;
            out.push_back({"OPENS"});
            std::vector<Tok> a = some();
            out.insert(out.end(), a.begin(), a.end());
            out.push_back({")"});
            return;
        }
        default:   // a function-like name and a bracket with an empty macro or LP between
            out.push_back({f.name});
            out.push_back({isDefined("LP") && r_.percent(50) ? "LP" : "EMPTY"});
            if (out.back().text == "EMPTY") out.push_back({"("});
            item(out, 2, true);
            out.push_back({")"});
            return;
        }
        call(out, f, true, some);
    }

    void textLine() {
        Line line;
        if (isDefined("HASH") && r_.percent(15)) {
            // No directive, though the C preprocessor's output line starts with '#'.
            line.tokens = {{"HASH"}, {"define"}, {"M1"}, {"u"}};
        }
        int const pieces = 1 + r_.below(2);
        for (int i = 0; i < pieces; ++i) {
            if (r_.percent(70))
                pattern(line.tokens);
            else
                item(line.tokens, 0, true);
        }
        lines_.push_back(line);
    }

    // --- conditionals ---

    void expression(std::vector<Tok> & out, int depth) {
        if (depth < 3 && r_.percent(6)) {
            // A comma where it is not evaluated; a ?: with a true condition
            // evaluates it, which the C preprocessor refuses.
            p_.features[kCommaNotEvaluated] = true;
            out.push_back({"("});
            int const form = r_.below(3);
            if (form == 2) {
                if (r_.percent(80))
                    out.push_back({"0"});
                else
                    expression(out, depth + 1);
                out.push_back({"?"});
                expression(out, depth + 1);
                out.push_back({","});
                expression(out, depth + 1);
                out.push_back({":"});
                expression(out, depth + 1);
            } else {
                out.push_back({form == 0 ? "0" : "1"});
                out.push_back({form == 0 ? "&&" : "||"});
                out.push_back({"("});
                expression(out, depth + 1);
                out.push_back({","});
                expression(out, depth + 1);
                out.push_back({")"});
            }
            out.push_back({")"});
            return;
        }
        if (depth < 3 && isDefined("OPENS") && r_.percent(6)) {
            // OPENS and the rest of ID's argument: the name read again is 0.
            p_.features[kArgumentsPastDisabledMacro] = true;
            out.push_back({"("});
            out.push_back({"OPENS"});
            if (r_.percent(50)) {
                out.push_back({r_.percent(50) ? "+" : "||"});
                expression(out, depth + 1);
            }
            out.push_back({")"});
            out.push_back({")"});
            return;
        }
        int const kind = depth >= 3 ? r_.below(4) : r_.below(10);
        std::vector<std::string> const names = {"N1", "N2", "B1", "B2", "M1", "F1", "u"};
        switch (kind) {
        case 0: out.push_back({std::to_string(r_.below(10))}); return;
        case 1: out.push_back({r_.percent(50) ? "N1" : "N2"}); return;
        case 2:
            out.push_back({"defined"});
            out.push_back({r_.pick(names)});
            return;
        case 3:
            out.push_back({"defined"});
            out.push_back({"("});
            out.push_back({r_.pick(names)});
            out.push_back({")"});
            return;
        case 4:
            out.push_back({r_.percent(50) ? "!" : "-"});
            expression(out, depth + 1);
            return;
        case 5:
            out.push_back({"("});
            expression(out, depth + 1);
            out.push_back({")"});
            return;
        case 6:
            expression(out, depth + 1);
            out.push_back({"?"});
            expression(out, depth + 1);
            out.push_back({":"});
            expression(out, depth + 1);
            return;
        default: {
            static std::vector<std::string> const ops = {"+",  "-",  "*", "==", "!=", "<", ">",
                                                         "<=", ">=", "&&", "||", "&",  "|", "^"};
            expression(out, depth + 1);
            out.push_back({r_.pick(ops)});
            expression(out, depth + 1);
            return;
        }
        }
    }

    void branch() {
        int const lines = 1 + r_.below(2);
        std::string definedHere;
        for (int i = 0; i < lines; ++i) {
            if (r_.percent(50)) {
                std::vector<Tok> value;
                value.push_back({std::to_string(r_.below(5))});
                if (r_.percent(40)) {
                    value.push_back({"+"});
                    value.push_back({r_.percent(50) ? "N1" : "1"});
                }
                std::string const name = r_.percent(50) ? "B1" : "B2";
                if (!isDefined(name) && definedHere != name) {
                    defineObject(name, value);
                    defined_.pop_back();   // other branches may define it too
                    definedHere = name;
                    continue;
                }
            }
            textLine();
        }
    }

    void conditional() {
        p_.features[kConditional] = true;
        if (r_.percent(60)) defineObject("N1", {{std::to_string(r_.below(4))}});
        if (r_.percent(40)) defineObject("N2", {{"N1"}, {"*"}, {"2"}});
        int const form = r_.below(3);
        std::vector<Tok> open;
        if (form == 0) {
            open.push_back({"if"});
            expression(open, 0);
            open[1].gap = Gap::Space;
        } else {
            open.push_back({form == 1 ? "ifdef" : "ifndef"});
            open.push_back({r_.pick(std::vector<std::string>{"N1", "N2", "B1", "M1", "F2", "u"}), Gap::Space});
        }
        lines_.push_back(directive(open));
        branch();
        int const elifs = r_.below(3);
        for (int i = 0; i < elifs; ++i) {
            std::vector<Tok> elif = {{"elif"}};
            expression(elif, 0);
            elif[1].gap = Gap::Space;
            lines_.push_back(directive(elif));
            branch();
        }
        if (r_.percent(50)) {
            lines_.push_back(directive({{"else"}}));
            branch();
        }
        lines_.push_back(directive({{"endif"}}));
    }

    Random & r_;
    Program & p_;
    bool library_ = false;
    std::vector<Macro> planned_;
    std::vector<Macro> defined_;
    std::vector<Line> lines_;
};

// ---------------------------------------------------------------------------
// Writing a program out: white space, comments, continuations and line ends
// in every place the C preprocessor allows them.

bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether two tokens written with nothing between stay two tokens, and make
// no comment, digraph or trigraph.
bool joinable(std::string const & a, std::string const & b) {
    char const last = a.back(), first = b[0];
    bool const number = std::isdigit(static_cast<unsigned char>(a[0])) || (a[0] == '.' && a.size() > 1);
    if (identChar(last) && (identChar(first) || first == '"' || first == '.')) return false;
    if (last == '.' && std::isdigit(static_cast<unsigned char>(first))) return false;
    if (number && (first == '+' || first == '-')) return false;
    bool const punctA = !identChar(last) && last != '"';
    bool const punctB = !identChar(first) && first != '"';
    return !(punctA && punctB);
}

class Writer {
public:
    Writer(Random & random, Program & program) : r_(random), p_(program) {}

    void line(Line const & line) {
        if (r_.percent(5)) out_ += r_.percent(50) ? "  " : "/* lead */ ";
        for (size_t i = 0; i < line.tokens.size(); ++i) {
            Tok const & t = line.tokens[i];
            if (t.text == "\n") {
                if (r_.percent(10)) out_ += " // before the line end";
                out_ += "\n";
                continue;
            }
            if (i > 0 && line.tokens[i - 1].text != "\n") gap(line, i);
            token(t.text, line.directive);
        }
        if (r_.percent(6)) out_ += r_.percent(50) ? " // note" : " /\\\n/ note";
        if (r_.percent(3)) {
            // The line comment goes on into the next line, which it hides.
            p_.features[kCommentHidesLine] = true;
            out_ += " // hides \\\n";
            out_ += r_.percent(50) ? "#define M1 hidden" : "u hidden";
        }
        out_ += "\n";
    }

    std::string finish() {
        if (r_.percent(10)) out_ += "w";   // a last line without a line end
        int const style = r_.below(100);
        if (style < 55) return out_;
        p_.features[kCrLineEnds] = true;
        std::string out;
        for (char c : out_) {
            if (c != '\n') {
                out += c;
                continue;
            }
            int const end = style < 70 ? 0 : style < 85 ? 1 : r_.below(3);
            out += end == 0 ? "\r\n" : end == 1 ? "\r" : "\n";
        }
        return out;
    }

private:
    void gap(Line const & line, size_t i) {
        std::string const & a = line.tokens[i - 1].text;
        std::string const & b = line.tokens[i].text;
        bool const tight = joinable(a, b);
        Gap const g = line.tokens[i].gap;
        int const roll = r_.below(100);
        if (g == Gap::Tight) {
            out_ += roll < 25 ? "\\\n" : "";
            return;
        }
        if (g == Gap::Any && tight && roll < 12) {
            out_ += roll < 2 ? "\\\n" : "";
            if (roll < 2) noteDirective(line);
            return;
        }
        if (g == Gap::Any && !line.directive && b[0] != '#' && roll >= 12 && roll < 17) {
            out_ += "\n";
            return;
        }
        std::string const lead = a.back() == '/' ? " " : "";
        if (roll < 88) {
            out_ += r_.percent(90) ? " " : r_.percent(50) ? "   " : "\t";
            return;
        }
        noteDirective(line);
        if (roll < 92)
            out_ += lead + "/* c */";
        else if (roll < 95)
            out_ += lead + " /* over\nlines */ ";
        else if (roll < 98)
            out_ += " \\\n ";
        else
            out_ += lead + "/**/ ";
    }

    void noteDirective(Line const & line) {
        if (line.directive) p_.features[kCommentOrContinuationInDirective] = true;
    }

    void token(std::string const & text, bool directive) {
        if (text.size() < 2 || !r_.percent(directive ? 6 : 3)) {
            out_ += text;
            return;
        }
        p_.features[kContinuationInToken] = true;
        size_t const at = 1 + static_cast<size_t>(r_.below(static_cast<int>(text.size()) - 1));
        out_ += text.substr(0, at) + "\\\n" + text.substr(at);
    }

    Random & r_;
    Program & p_;
    std::string out_;
};

std::uint64_t programSeed(std::uint64_t seed, int index) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(index) + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Program makeProgram(std::uint64_t seed, int index) {
    Program program;
    Random random(programSeed(seed, index));
    Generator generator(random, program);
    std::vector<Line> const lines = generator.generate();
    Writer writer(random, program);
    for (Line const & line : lines) writer.line(line);
    program.text = writer.finish();
    return program;
}

// ---------------------------------------------------------------------------
// Both preprocessors

// Tokens, or the message it failed with (without its place, which differs
// between a program and the C preprocessor's output of it).
struct Outcome {
    std::vector<std::string> tokens;
    std::string error;
    bool operator==(Outcome const & o) const { return tokens == o.tokens && error == o.error; }
};

Outcome outcomeOf(fx::PreprocessedSource const & source) {
    Outcome out;
    if (source.error.empty()) {
        out.tokens = source.tokens;
        return out;
    }
    size_t const at = source.error.find("error: ");
    out.error = at == std::string::npos ? source.error : source.error.substr(at + 7);
    return out;
}

Outcome ours(std::string const & program) { return outcomeOf(fx::preprocessEffectSource(program)); }

// The C preprocessor's output read as an effect: each of its lines begins
// with a mark, so that none is taken for a directive.
constexpr char const * kMark = "LINE_MARK";

Outcome theirs(std::string const & output) {
    std::string marked;
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        marked += std::string(kMark) + " " + output.substr(start, end - start) + "\n";
        start = end + 1;
    }
    Outcome out = outcomeOf(fx::preprocessEffectSource(marked));
    std::vector<std::string> tokens;
    for (std::string const & t : out.tokens)
        if (t != kMark) tokens.push_back(t);
    out.tokens = tokens;
    return out;
}

std::string describe(Outcome const & o) {
    if (!o.error.empty()) return "error: " + o.error;
    std::string out;
    for (std::string const & t : o.tokens) out += (out.empty() ? "" : " ") + t;
    return "tokens: " + out;
}

// Where two answers part, for a reader of a long program.
std::string firstDifference(Outcome const & a, Outcome const & b) {
    if (!a.error.empty() || !b.error.empty()) return "";
    size_t i = 0;
    while (i < a.tokens.size() && i < b.tokens.size() && a.tokens[i] == b.tokens[i]) ++i;
    auto at = [&](Outcome const & o) { return i < o.tokens.size() ? "'" + o.tokens[i] + "'" : "the end"; };
    return "\n--- first difference at token " + std::to_string(i) + ": " + at(a) + " against " + at(b);
}

std::string visible(std::string const & text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "<CR>";
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            out += "\n";
            continue;
        }
        out += text[i];
    }
    return out;
}

// The C preprocessor's output with each note of -fdebug-cpp ("{P:file;...}")
// made a blank between tokens.
std::string withoutNotes(std::string const & output) {
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t const note = output.find("{P:", at);
        if (note == std::string::npos) return out + output.substr(at);
        out += output.substr(at, note - at) + " ";
        size_t const close = output.find('}', note);
        at = close == std::string::npos ? output.size() : close + 1;
    }
}

struct CppRun {
    bool refused = false;
    std::string output;
    std::string errors;
};

class CPreprocessor {
public:
    CPreprocessor(std::string path, TempDir const & dir) : path_(std::move(path)), dir_(dir) {
        for (char ** e = environ; *e; ++e) {
            if (std::strncmp(*e, "LC_ALL=", 7) != 0 && std::strncmp(*e, "GCC_COLORS=", 11) != 0)
                environment_.push_back(*e);
        }
        // Its messages in English, to be read.
        environment_.push_back("LC_ALL=C");
    }

    // -pedantic-errors: what the language leaves undefined but the
    // preprocessor would take with a note (directives within a call's
    // arguments, 'defined' made by a macro, overflow in #if) is refused.
    CppRun run(std::string const & text) {
        ++runs_;
        std::string const input = dir_.write("program.c", text);
        std::string const output = dir_ / "output.txt";
        std::string const errors = dir_ / "errors.txt";
        // -fdebug-cpp puts a note before every token it writes: without
        // them it may write a number straight after a name that ends an
        // expansion (`F(x)1.5` comes out `x1.5`), which reads back as one name.
        std::vector<std::string> args = {path_,       "-P",         "-x", "c", "-std=c99", "-undef", "-nostdinc",
                                         "-pedantic-errors", "-fdebug-cpp", input};
        std::vector<char *> argv;
        for (std::string & a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (std::string & e : environment_) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        int const spawned = posix_spawn(&pid, path_.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        CppRun run;
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
            run.refused = true;
            run.errors = "cannot run " + path_;
            return run;
        }
        run.output = withoutNotes(readAll(output));
        run.errors = readAll(errors);
        run.refused = !WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.errors.find("error:") != std::string::npos;
        return run;
    }

    int runs() const { return runs_; }

private:
    std::string path_;
    TempDir const & dir_;
    std::vector<std::string> environment_;
    int runs_ = 0;
};

int lineEnds(std::string const & text) {
    int lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) ++lines;
    }
    return lines;
}

std::string endMark(size_t index) { return "DIFFTEST_END_" + std::to_string(index) + "_"; }

// The C preprocessor's answer for a batch of programs in one run (it starts
// slowly): what it made of each, by the marks between them, or nothing
// where it refused one or a mark went missing. A program whose answer here
// differs from ours is run again alone, which alone decides.
std::vector<std::pair<bool, std::string>> batchAnswers(CPreprocessor & cpp, std::vector<Program> const & programs,
                                                       size_t begin, size_t end) {
    std::string text;
    std::vector<int> firstLine;
    std::string undefine;
    for (std::string const & name : kMacroNames) undefine += "#undef " + name + "\n";
    for (size_t i = begin; i < end; ++i) {
        firstLine.push_back(lineEnds(text) + 1);
        text += programs[i].text + "\n\n" + endMark(i) + "\n" + undefine;
    }
    CppRun const run = cpp.run(text);
    std::vector<std::pair<bool, std::string>> answers(end - begin, {false, std::string()});
    size_t from = 0;
    for (size_t i = begin; i < end; ++i) {
        size_t const at = run.output.find(endMark(i), from);
        if (at == std::string::npos) break;
        answers[i - begin] = {true, run.output.substr(from, at - from)};
        from = at + endMark(i).size();
    }
    // Messages name the line of the batch: the program there has no answer.
    size_t line = 0;
    while (line < run.errors.size()) {
        size_t next = run.errors.find('\n', line);
        if (next == std::string::npos) next = run.errors.size();
        std::string const message = run.errors.substr(line, next - line);
        line = next + 1;
        if (message.find("error:") == std::string::npos) continue;
        size_t const colon = message.find(".c:");
        int const where = colon == std::string::npos ? 0 : std::atoi(message.c_str() + colon + 3);
        size_t k = 0;
        while (k + 1 < firstLine.size() && firstLine[k + 1] <= where) ++k;
        answers[k].first = false;
    }
    if (run.refused && run.errors.find("error:") == std::string::npos)
        for (auto & a : answers) a.first = false;
    return answers;
}

std::uint64_t fromEnvironment(char const * name, std::uint64_t fallback) {
    char const * value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 0) : fallback;
}

}  // namespace

// Every program the C preprocessor takes gives the same tokens, or the same
// message, through the effect preprocessor; those it refuses still end with
// tokens or a message.
TEST(EffectPreprocessorDifferentialTest, RandomProgramsGiveTheTokensOfTheCPreprocessor) {
    std::string const path = EFFECT_TEST_CPP;
    if (path.empty() || access(path.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no C preprocessor ('cpp', from build-essential) was found when the build was configured";
    std::uint64_t const seed = fromEnvironment("EFFECT_PREPROCESSOR_SEED", 1);
    int const count = static_cast<int>(fromEnvironment("EFFECT_PREPROCESSOR_PROGRAMS", 300));

    std::vector<Program> programs;
    for (int i = 0; i < count; ++i) programs.push_back(makeProgram(seed, i));

    TempDir dir;
    CPreprocessor cpp(path, dir);
    int skipped = 0, differences = 0;
    int features[kFeatureCount] = {};
    size_t const batch = 50;
    for (size_t begin = 0; begin < programs.size(); begin += batch) {
        size_t const end = std::min(programs.size(), begin + batch);
        auto const answers = batchAnswers(cpp, programs, begin, end);
        for (size_t i = begin; i < end; ++i) {
            Program const & program = programs[i];
            for (int f = 0; f < kFeatureCount; ++f) features[f] += program.features[f];
            Outcome const mine = ours(program.text);
            if (answers[i - begin].first && theirs(answers[i - begin].second) == mine) continue;
            CppRun const alone = cpp.run(program.text);
            if (alone.refused) {
                ++skipped;
                continue;
            }
            Outcome const c = theirs(alone.output);
            if (c == mine) continue;
            if (++differences > 5) continue;
            ADD_FAILURE() << "seed " << seed << ", program " << i << " (EFFECT_PREPROCESSOR_SEED=" << seed
                          << " EFFECT_PREPROCESSOR_PROGRAMS=" << i + 1 << " makes it last):\n"
                          << visible(program.text) << "\n--- effect preprocessor:\n"
                          << describe(mine) << "\n--- C preprocessor:\n"
                          << alone.output << "--- as tokens:\n"
                          << describe(c) << firstDifference(mine, c);
        }
    }
    std::printf("[ differential ] seed %llu: %d programs, %d skipped (the C preprocessor refused them), "
                "%d differences, %d runs of %s\n",
                static_cast<unsigned long long>(seed), count, skipped, differences, cpp.runs(), path.c_str());
    std::string made;
    for (int f = 0; f < kFeatureCount; ++f)
        made += std::string(f ? ", " : "") + kFeatureNames[f] + " " + std::to_string(features[f]);
    std::printf("[ differential ] programs with %s\n", made.c_str());
    EXPECT_EQ(differences, 0);
    // A C preprocessor that refuses most programs is not working, and would
    // leave nothing compared.
    EXPECT_LT(skipped, count / 4) << "the C preprocessor refused most programs";
}
