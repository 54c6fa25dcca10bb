// Rewrites of Direct3D 9's HLSL into the forms the front end reads the same
// way. Each works on tokens alone, in one pass (brackets are matched once,
// with a stack).
#include "d3dx9/effect/effect_shader_forms.h"

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

using Tokens = std::vector<Token>;
constexpr size_t kNoPartner = ~size_t(0);

std::string lowered(std::string_view w) {
    std::string out(w);
    for (char & c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool scalarWord(std::string_view w) {
    return w == "float" || w == "half" || w == "double" || w == "int" || w == "uint" || w == "bool" || w == "dword";
}

bool digit14(char c) { return c >= '1' && c <= '4'; }

// The spelling the front end takes of a type name Direct3D 9 takes in any
// letter case (its typedefs are not case-sensitive: FLOAT, DWORD, VECTOR,
// MATRIX, Float4, FLOAT4x4, and the keywords vector and matrix); "" for
// other words and for names already spelled so.
// Sampler types, which the effect takes in any case as it takes every
// object type; "" as for typeSpelling.
std::string samplerSpelling(std::string_view w) {
    static char const * const samplers[] = {"sampler", "sampler1D", "sampler2D", "sampler3D", "samplerCUBE"};
    std::string const lower = lowered(w);
    for (char const * sampler : samplers)
        if (lower == lowered(sampler)) return w == sampler ? "" : sampler;
    return "";
}

std::string typeSpelling(std::string_view w) {
    std::string lower = lowered(w);
    if (lower == w) return "";
    if (lower == "float" || lower == "dword" || lower == "vector" || lower == "matrix") return lower;
    if (lower.size() > 1 && digit14(lower.back()) && scalarWord(std::string_view(lower).substr(0, lower.size() - 1)))
        return lower;
    if (lower.size() > 3 && digit14(lower.back()) && lower[lower.size() - 2] == 'x' &&
        digit14(lower[lower.size() - 3]) && scalarWord(std::string_view(lower).substr(0, lower.size() - 3)))
        return lower;
    return "";
}

bool opens(Token const & t) { return t.is("(") || t.is("[") || t.is("{"); }
bool closes(Token const & t) { return t.is(")") || t.is("]") || t.is("}"); }

// The partner of every bracket, kNoPartner for unmatched ones and others.
std::vector<size_t> partners(Tokens const & t) {
    std::vector<size_t> out(t.size(), kNoPartner);
    std::vector<size_t> open;
    for (size_t i = 0; i < t.size(); ++i) {
        if (opens(t[i])) open.push_back(i);
        if (!closes(t[i])) continue;
        if (open.empty()) continue;
        size_t o = open.back();
        open.pop_back();
        out[o] = i;
        out[i] = o;
    }
    return out;
}

// Words that begin statements and never name a type.
bool statementWord(std::string_view w) {
    return w == "return" || w == "if" || w == "while" || w == "for" || w == "switch" || w == "else" || w == "do" ||
           w == "case" || w == "break" || w == "continue" || w == "discard" || w == "default" || w == "typedef";
}

bool declarationModifier(std::string_view w) {
    return w == "const" || w == "static" || w == "uniform" || w == "volatile" || w == "extern" || w == "shared" ||
           w == "row_major" || w == "column_major" || w == "precise" || w == "inline";
}

bool interpolationWord(std::string_view w) {
    return w == "centroid" || w == "linear" || w == "noperspective" || w == "nointerpolation";
}

// Type names in other letter cases, vector<T, N> and matrix<T, R, C> as
// TN and TRxC (bare: float4, float4x4), interpolation modifiers dropped and
// a semantic's _centroid suffix with them.
void spellings(ShaderTokens & p) {
    Tokens const & in = p.tokens;
    Tokens out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        Token const & t = in[i];
        bool member = i > 0 && in[i - 1].is(".");
        if (t.kind != Token::Identifier || member) {
            out.push_back(t);
            continue;
        }
        Token const * next = i + 1 < in.size() ? &in[i + 1] : nullptr;
        if (interpolationWord(t.text) && next && next->kind == Token::Identifier) continue;
        if (i > 0 && in[i - 1].is(":") && t.text.size() > 9) {
            std::string lower = lowered(t.text);
            if (lower.compare(lower.size() - 9, 9, "_centroid") == 0) {
                out.push_back(p.make(t, Token::Identifier, std::string(t.text.substr(0, t.text.size() - 9))));
                continue;
            }
        }
        // Only where a type stands: before a name, a '<' or a '(', or cast.
        bool typePlace = next && (next->kind == Token::Identifier || next->is("<") || next->is("(") ||
                                  (i > 0 && in[i - 1].is("(") && next->is(")")));
        std::string word = typePlace ? typeSpelling(t.text) : std::string();
        if (next && next->kind == Token::Identifier && word.empty()) word = samplerSpelling(t.text);
        std::string_view w = word.empty() ? t.text : std::string_view(word);
        if ((w == "vector" || w == "matrix") && typePlace) {
            bool matrix = w == "matrix";
            size_t const count = matrix ? 8 : 6;   // < T , R , C >  or  < T , N >
            bool generic = next->is("<") && i + count < in.size() + 1 && i + count - 1 < in.size();
            std::string base;
            if (generic) {
                base = lowered(in[i + 2].text);
                generic = in[i + 2].kind == Token::Identifier && scalarWord(base) && in[i + 3].is(",") &&
                          in[i + 4].kind == Token::Number && in[i + 4].text.size() == 1 && digit14(in[i + 4].text[0]);
                if (generic && matrix)
                    generic = in[i + 5].is(",") && in[i + 6].kind == Token::Number && in[i + 6].text.size() == 1 &&
                              digit14(in[i + 6].text[0]) && in[i + 7].is(">");
                else if (generic)
                    generic = in[i + 5].is(">");
            }
            if (generic) {
                std::string name = base + std::string(in[i + 4].text);
                if (matrix) name += "x" + std::string(in[i + 6].text);
                out.push_back(p.make(t, Token::Identifier, name));
                i += count - 1;
                continue;
            }
            if (!next->is("<")) {
                out.push_back(p.make(t, Token::Identifier, matrix ? "float4x4" : "float4"));
                continue;
            }
        }
        out.push_back(word.empty() ? t : p.make(t, Token::Identifier, word));
    }
    p.tokens = std::move(out);
}

// `for (int i = 0; ...)` declares i in the block around the loop, as
// Direct3D 9's compiler scopes it: the declaration goes before the loop
// (an assignment when an earlier one in that block declared the name).
void forScopes(ShaderTokens & p) {
    Tokens const & in = p.tokens;
    std::vector<size_t> const partner = partners(in);
    // Per block, the names declared in it and their types' first word.
    std::vector<std::map<std::string_view, std::string_view>> scopes(1);
    Tokens out;
    out.reserve(in.size());
    auto statementStart = [&](size_t i) {
        return i == 0 || in[i - 1].is(";") || in[i - 1].is("{") || in[i - 1].is("}");
    };
    for (size_t i = 0; i < in.size(); ++i) {
        Token const & t = in[i];
        if (t.is("{")) scopes.emplace_back();
        if (t.is("}") && scopes.size() > 1) scopes.pop_back();
        if (t.kind != Token::Identifier) {
            out.push_back(t);
            continue;
        }
        if (t.text != "for") {
            // A declaration at a statement's start: its first name is taken in this block.
            if (statementStart(i) && !statementWord(t.text)) {
                size_t k = i;
                while (k + 1 < in.size() && declarationModifier(in[k].text)) ++k;
                if (k + 1 < in.size() && in[k + 1].kind == Token::Identifier)
                    scopes.back().insert({in[k + 1].text, in[k].text});
            }
            out.push_back(t);
            continue;
        }
        // Where the statement starts: before any [attribute].
        size_t start = i;
        while (start > 0 && in[start - 1].is("]") && partner[start - 1] != kNoPartner) start = partner[start - 1];
        size_t open = i + 1;
        bool declares = statementStart(start) && open < in.size() && in[open].is("(") &&
                        partner[open] != kNoPartner && open + 2 < partner[open] &&
                        in[open + 1].kind == Token::Identifier && !statementWord(in[open + 1].text) &&
                        in[open + 2].kind == Token::Identifier;
        size_t semicolon = open + 1;
        if (declares) {
            while (semicolon < partner[open] && !in[semicolon].is(";")) {
                if (opens(in[semicolon]) && partner[semicolon] != kNoPartner) semicolon = partner[semicolon];
                ++semicolon;
            }
            declares = semicolon < partner[open];
        }
        if (!declares) {
            out.push_back(t);
            continue;
        }
        // The declarators' names: the first word of each, split at commas of its level.
        std::vector<std::string_view> names;
        bool fresh = false, retyped = false;
        std::string_view const type = in[open + 1].text;
        for (size_t k = open + 2; k < semicolon; ++k) {
            if (k == open + 2 || in[k - 1].is(",")) {
                if (in[k].kind != Token::Identifier) continue;
                names.push_back(in[k].text);
                auto known = scopes.back().find(in[k].text);
                fresh = fresh || known == scopes.back().end();
                retyped = retyped || (known != scopes.back().end() && known->second != type);
            }
            if (opens(in[k]) && partner[k] != kNoPartner) k = partner[k];
        }
        if (retyped) {
            // Declared before with another type: the loop keeps its own.
            out.push_back(t);
            continue;
        }
        Tokens hoisted(in.begin() + static_cast<long>(fresh ? open + 1 : open + 2),
                       in.begin() + static_cast<long>(semicolon + 1));
        for (std::string_view n : names) scopes.back().insert({n, type});
        out.insert(out.end() - static_cast<long>(i - start), hoisted.begin(), hoisted.end());
        out.push_back(t);
        out.push_back(in[open]);
        out.push_back(in[semicolon]);
        i = semicolon;
    }
    p.tokens = std::move(out);
}

// Intrinsics called by name that helpers stand in for.
void intrinsics(ShaderTokens & p, FormNeeds & needs) {
    Tokens & t = p.tokens;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || !t[i + 1].is("(") || (i > 0 && t[i - 1].is("."))) continue;
        std::string_view w = t[i].text;
        if (w == "lit") needs.lit = true;
        else if (w == "frexp" || w == "ldexp") needs.frexp = true;
        else continue;
        t[i] = p.make(t[i], Token::Identifier, "fxf_" + std::string(w));
    }
}

}  // namespace

std::string formHelpers(FormNeeds const & needs) {
    std::string out;
    if (needs.lit)
        out += "float4 fxf_lit(float l, float h, float m) {"
               " return float4(1, max(l, 0), (l < 0 || h < 0) ? 0 : pow(h, m), 1); }\n";
    if (needs.frexp)
        for (std::string const n : {"", "2", "3", "4"}) {
            std::string const f = "float" + n;
            out += f + " fxf_ldexp(" + f + " x, " + f + " e) { return x * exp2(e); }\n";
            out += f + " fxf_frexp(" + f + " x, out " + f + " e) {" + " e = (x == 0) ? 0 : floor(log2(abs(x))) + 1;" +
                   " return x * exp2(-e); }\n";
        }
    return out;
}

bool genericTypeWord(std::string_view w) {
    std::string lower = lowered(w);
    return lower == "vector" || lower == "matrix";
}

void rewriteForms(ShaderTokens & piece, FormNeeds & needs) {
    spellings(piece);
    forScopes(piece);
    intrinsics(piece, needs);
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
