// Rewrites of shader text before the front end reads it. Each works on the
// tokens alone, without types: what it changes is recognisable by its form.
#include "d3dx9/effect/effect_shader_rewrite.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace platform {
namespace d3dx9 {
namespace effect {

Token ShaderTokens::make(Token const & at, Token::Kind kind, std::string text) {
    made->push_back(std::move(text));
    Token t = at;
    t.kind = kind;
    t.text = made->back();
    return t;
}

namespace {

using Tokens = std::vector<Token>;

// Names later shader models reserve that Direct3D 9's HLSL leaves free.
bool reservedLater(std::string_view w) {
    static char const * const names[] = {
        "line", "point", "triangle", "lineadj", "triangleadj", "linear", "centroid", "nointerpolation",
        "noperspective", "precise", "groupshared", "globallycoherent", "snorm", "unorm", "Buffer", "tbuffer",
        "packoffset", "SamplerState", "SamplerComparisonState", "Texture1D", "Texture2D", "Texture3D",
        "TextureCube", "Texture1DArray", "Texture2DArray", "Texture2DMS", "TextureCubeArray", "RWTexture1D",
        "RWTexture2D", "RWTexture3D", "RWBuffer", "StructuredBuffer", "RWStructuredBuffer", "ByteAddressBuffer",
        "ConsumeStructuredBuffer", "AppendStructuredBuffer", "RWByteAddressBuffer"};
    for (char const * n : names)
        if (w == n) return true;
    return false;
}

bool isScalarType(std::string_view w) {
    return w == "float" || w == "half" || w == "double" || w == "int" || w == "uint" || w == "bool" || w == "dword" ||
           w == "min16float" || w == "min10float" || w == "min16int" || w == "min12int" || w == "min16uint";
}

// "float3x1" -> ("float", 3, 1); false for other words.
bool matrixType(std::string_view w, std::string & base, int & rows, int & columns) {
    if (w.size() < 4 || w[w.size() - 2] != 'x') return false;
    char r = w[w.size() - 3], c = w[w.size() - 1];
    if (r < '1' || r > '4' || c < '1' || c > '4') return false;
    std::string_view b = w.substr(0, w.size() - 3);
    if (!isScalarType(b)) return false;
    base = std::string(b);
    rows = r - '0';
    columns = c - '0';
    return true;
}

// "float3" -> 3; 0 for other words.
int vectorSize(std::string_view w) {
    if (w.size() < 2) return 0;
    char n = w.back();
    if (n < '1' || n > '4' || !isScalarType(w.substr(0, w.size() - 1))) return 0;
    return n - '0';
}

// "_m30_m31" or "_41_42" -> their (row, column) pairs, zero-based.
bool matrixSwizzle(std::string_view w, std::vector<std::pair<int, int>> & out) {
    out.clear();
    size_t i = 0;
    while (i < w.size()) {
        if (w[i] != '_' || out.size() == 4) return false;
        ++i;
        int base = 1;
        if (i < w.size() && w[i] == 'm') {
            base = 0;
            ++i;
        }
        if (i + 2 > w.size()) return false;
        int r = w[i] - '0' - base, c = w[i + 1] - '0' - base;
        if (r < 0 || r > 3 || c < 0 || c > 3) return false;
        out.push_back({r, c});
        i += 2;
    }
    return !out.empty();
}

bool isAssignment(Token const & t) {
    static char const * const ops[] = {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="};
    if (t.kind != Token::Punct) return false;
    for (char const * op : ops)
        if (t.text == op) return true;
    return false;
}

bool opens(Token const & t) { return t.is("(") || t.is("[") || t.is("{"); }
bool closes(Token const & t) { return t.is(")") || t.is("]") || t.is("}"); }

// The bracket matching the one at `close`, scanning back; npos when none.
size_t openingOf(Tokens const & t, size_t close) {
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (closes(t[i])) ++depth;
        if (opens(t[i]) && --depth == 0) return i;
    }
    return std::string::npos;
}

// The bracket matching the one at `open`, scanning on; npos when none.
size_t closingOf(Tokens const & t, size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (opens(t[i])) ++depth;
        if (closes(t[i]) && --depth == 0) return i;
    }
    return std::string::npos;
}

bool statementWord(std::string_view w) {
    return w == "return" || w == "if" || w == "while" || w == "for" || w == "switch" || w == "else" || w == "do" ||
           w == "case";
}

// Where the postfix expression ending before `end` starts; npos when the
// tokens there are no such expression.
size_t postfixStart(Tokens const & t, size_t end) {
    size_t j = end;
    while (j > 0) {
        Token const & last = t[j - 1];
        if (last.is("]")) {
            size_t open = openingOf(t, j - 1);
            if (open == std::string::npos) return std::string::npos;
            j = open;
            continue;
        }
        if (last.is(")")) {
            size_t open = openingOf(t, j - 1);
            if (open == std::string::npos) return std::string::npos;
            j = open;
            if (j > 0 && t[j - 1].kind == Token::Identifier && !statementWord(t[j - 1].text)) --j;
        } else if (last.kind == Token::Identifier && !statementWord(last.text)) {
            --j;
        } else {
            return std::string::npos;
        }
        if (j > 0 && t[j - 1].is(".")) {
            --j;
            continue;
        }
        return j;
    }
    return std::string::npos;
}

void renameReserved(ShaderTokens & p) {
    for (Token & t : p.tokens)
        if (t.kind == Token::Identifier && reservedLater(t.text))
            t = p.make(t, Token::Identifier, kReservedPrefix + std::string(t.text));
}

// float1xN and floatNx1 become vectors, float1x1 a scalar: the front end
// has no such matrices. Their matrix swizzles become vector swizzles.
void oneDimensionMatrices(ShaderTokens & p, RewriteNeeds & needs) {
    Tokens & t = p.tokens;
    std::map<std::string, std::pair<int, int>, std::less<>> names = needs.oneDimension;
    // matrix<float, 1, 3> as float1x3 first.
    Tokens spelled;
    for (size_t i = 0; i < t.size(); ++i) {
        bool generic = t[i].kind == Token::Identifier && t[i].text == "matrix" && i + 6 < t.size() &&
                       t[i + 1].is("<") && t[i + 2].kind == Token::Identifier && isScalarType(t[i + 2].text) &&
                       t[i + 3].is(",") && t[i + 4].kind == Token::Number && t[i + 5].is(",") &&
                       t[i + 6].kind == Token::Number && i + 7 < t.size() && t[i + 7].is(">");
        bool oneDimension = generic && (t[i + 4].text == "1" || t[i + 6].text == "1") &&
                            t[i + 4].text.size() == 1 && t[i + 6].text.size() == 1;
        if (oneDimension) {
            spelled.push_back(p.make(t[i], Token::Identifier,
                                     std::string(t[i + 2].text) + std::string(t[i + 4].text) + "x" +
                                         std::string(t[i + 6].text)));
            i += 7;
            continue;
        }
        spelled.push_back(t[i]);
    }
    t = std::move(spelled);
    for (size_t i = 0; i < t.size(); ++i) {
        std::string base;
        int rows = 0, columns = 0;
        if (t[i].kind != Token::Identifier || !matrixType(t[i].text, base, rows, columns)) continue;
        if (rows != 1 && columns != 1) continue;
        int size = rows * columns;
        t[i] = p.make(t[i], Token::Identifier, size == 1 ? base : base + std::to_string(size));
        if (i + 1 < t.size() && t[i + 1].kind == Token::Identifier)
            names[std::string(t[i + 1].text)] = {rows, columns};
        if (p.global && i + 1 < t.size() && t[i + 1].kind == Token::Identifier)
            needs.oneDimension[std::string(t[i + 1].text)] = {rows, columns};
    }
    if (names.empty()) return;
    std::vector<std::pair<int, int>> parts;
    for (size_t i = 2; i < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || !t[i - 1].is(".") || t[i - 2].kind != Token::Identifier) continue;
        auto found = names.find(t[i - 2].text);
        if (found == names.end() || !matrixSwizzle(t[i].text, parts)) continue;
        std::string swizzle;
        for (auto const & rc : parts) {
            int index = found->second.first == 1 ? rc.second : rc.first;
            if (rc.first >= found->second.first || rc.second >= found->second.second) index = -1;
            swizzle += index < 0 ? '?' : "xyzw"[index];
        }
        if (swizzle.find('?') == std::string::npos) t[i] = p.make(t[i], Token::Identifier, swizzle);
    }
}

// A swizzle of several matrix elements read as a value becomes a vector of
// the elements: the front end's code for it is wrong, or crashes.
constexpr size_t kMaxSwizzledBase = 256;
void matrixSwizzles(ShaderTokens & p) {
    Tokens out;
    Tokens const & in = p.tokens;
    std::vector<std::pair<int, int>> parts;
    for (size_t i = 0; i < in.size(); ++i) {
        bool rewrite = in[i].is(".") && i + 1 < in.size() && in[i + 1].kind == Token::Identifier &&
                       matrixSwizzle(in[i + 1].text, parts) && parts.size() > 1 &&
                       !(i + 2 < in.size() && isAssignment(in[i + 2]));
        size_t start = rewrite ? postfixStart(out, out.size()) : std::string::npos;
        if (start == std::string::npos) {
            out.push_back(in[i]);
            continue;
        }
        Token const & at = in[i];
        if (out.size() - start > kMaxSwizzledBase) {
            // Each element repeats the base: a longer one is refused by
            // name, which keeps chained swizzles from growing the text.
            out.push_back(at);
            out.push_back(p.make(in[i + 1], Token::Identifier, "matrix_swizzle_of_too_long_an_expression"));
            ++i;
            continue;
        }
        Tokens base(out.begin() + static_cast<long>(start), out.end());
        out.resize(start);
        out.push_back(p.make(at, Token::Identifier, "float" + std::to_string(parts.size())));
        out.push_back(p.make(at, Token::Punct, "("));
        for (size_t k = 0; k < parts.size(); ++k) {
            if (k) out.push_back(p.make(at, Token::Punct, ","));
            out.push_back(p.make(at, Token::Punct, "("));
            out.insert(out.end(), base.begin(), base.end());
            out.push_back(p.make(at, Token::Punct, ")"));
            for (int index : {parts[k].first, parts[k].second}) {
                out.push_back(p.make(at, Token::Punct, "["));
                out.push_back(p.make(at, Token::Number, std::to_string(index)));
                out.push_back(p.make(at, Token::Punct, "]"));
            }
        }
        out.push_back(p.make(at, Token::Punct, ")"));
        ++i;   // the swizzle
    }
    p.tokens = std::move(out);
}

// `float4(a, b) = e;` becomes `fxl_split4(e, a, b);`, a helper whose
// overloads take the parts' sizes.
void constructorAssignments(ShaderTokens & p, RewriteNeeds & needs) {
    Tokens out;
    Tokens const & in = p.tokens;
    for (size_t i = 0; i < in.size(); ++i) {
        int size = in[i].kind == Token::Identifier ? vectorSize(in[i].text) : 0;
        bool atStatement = out.empty() || out.back().is(";") || out.back().is("{") || out.back().is("}") ||
                           out.back().is(")") || (out.back().kind == Token::Identifier && out.back().text == "else");
        if (size < 2 || !atStatement || i + 1 >= in.size() || !in[i + 1].is("(")) {
            out.push_back(in[i]);
            continue;
        }
        size_t close = closingOf(in, i + 1);
        if (close == std::string::npos || close + 1 >= in.size() || !in[close + 1].is("=")) {
            out.push_back(in[i]);
            continue;
        }
        // The parts, split at the commas of the parentheses' own level.
        std::vector<std::pair<size_t, size_t>> args;
        size_t from = i + 2;
        int depth = 0;
        for (size_t k = i + 2; k <= close; ++k) {
            if (k < close && opens(in[k])) ++depth;
            if (k < close && closes(in[k])) --depth;
            if ((depth == 0 && in[k].is(",")) || k == close) {
                args.push_back({from, k});
                from = k + 1;
            }
        }
        size_t end = close + 2;
        depth = 0;
        for (; end < in.size(); ++end) {
            if (opens(in[end])) ++depth;
            if (closes(in[end])) --depth;
            if (depth < 0 || (depth == 0 && in[end].is(";"))) break;
        }
        if (args.size() < 2 || static_cast<int>(args.size()) > size || end >= in.size() || !in[end].is(";")) {
            out.push_back(in[i]);
            continue;
        }
        Token const & at = in[i];
        needs.splits.insert({size, static_cast<int>(args.size())});
        out.push_back(p.make(at, Token::Identifier, "fxl_split" + std::to_string(size)));
        out.push_back(p.make(at, Token::Punct, "("));
        out.insert(out.end(), in.begin() + static_cast<long>(close + 2), in.begin() + static_cast<long>(end));
        for (auto const & a : args) {
            out.push_back(p.make(at, Token::Punct, ","));
            out.insert(out.end(), in.begin() + static_cast<long>(a.first), in.begin() + static_cast<long>(a.second));
        }
        out.push_back(p.make(at, Token::Punct, ")"));
        i = end - 1;   // the ';' follows
    }
    p.tokens = std::move(out);
}

bool plainNumber(Tokens const & t, size_t from, size_t to) {
    if (from < to && (t[from].is("-") || t[from].is("+"))) ++from;
    return to == from + 1 && t[from].kind == Token::Number;
}

// `float4 t[2] = {1, 2, ..., 8}` becomes `{float4(1, 2, 3, 4), ...}`: a flat
// list of scalars fills the elements in order.
void flatLists(ShaderTokens & p) {
    Tokens out;
    Tokens const & in = p.tokens;
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (!in[i].is("=") || i + 1 >= in.size() || !in[i + 1].is("{") || i < 4) continue;
        // The size's ']', before any annotation.
        size_t bracket = i - 1;
        if (in[bracket].is(">")) {
            while (bracket > 0 && !in[bracket].is("<")) --bracket;
            if (bracket > 0) --bracket;
        }
        if (bracket == 0 || !in[bracket].is("]")) continue;
        size_t open = openingOf(in, bracket);
        if (open == std::string::npos || open < 2 || in[open - 1].kind != Token::Identifier) continue;
        Token const & type = in[open - 2];
        std::string base;
        int rows = 0, columns = 0, components = vectorSize(type.text);
        if (!components && matrixType(type.text, base, rows, columns)) components = rows * columns;
        if (components < 2 || type.kind != Token::Identifier) continue;
        size_t close = closingOf(in, i + 1);
        if (close == std::string::npos) continue;
        std::vector<std::pair<size_t, size_t>> items;
        size_t from = i + 2;
        int depth = 0;
        bool nested = false;
        for (size_t k = i + 2; k <= close; ++k) {
            if (k < close && opens(in[k])) {
                nested = nested || in[k].is("{");
                ++depth;
            }
            if (k < close && closes(in[k])) --depth;
            if ((depth == 0 && in[k].is(",")) || k == close) {
                if (k > from) items.push_back({from, k});
                from = k + 1;
            }
        }
        if (nested || items.size() <= static_cast<size_t>(components) || items.size() % components) continue;
        // With a size written as a number the count must fill it; without,
        // every item must be a plain number.
        bool fits = true;
        if (open + 2 == bracket && in[open + 1].kind == Token::Number)
            fits = items.size() == static_cast<size_t>(std::atoi(std::string(in[open + 1].text).c_str())) *
                                       static_cast<size_t>(components);
        else
            for (auto const & it : items) fits = fits && plainNumber(in, it.first, it.second);
        if (!fits) continue;
        out.push_back(in[i + 1]);
        for (size_t k = 0; k < items.size(); ++k) {
            Token const & at = in[items[k].first];
            if (k % components == 0) {
                if (k) out.push_back(p.make(at, Token::Punct, ","));
                out.push_back(type);
                out.push_back(p.make(at, Token::Punct, "("));
            } else {
                out.push_back(p.make(at, Token::Punct, ","));
            }
            out.insert(out.end(), in.begin() + static_cast<long>(items[k].first),
                       in.begin() + static_cast<long>(items[k].second));
            if (k % components == static_cast<size_t>(components) - 1) out.push_back(p.make(at, Token::Punct, ")"));
        }
        out.push_back(in[close]);
        i = close;
    }
    p.tokens = std::move(out);
}

// `= (float[4])v;` becomes `= { (float)(v)[0], ... };`: a vector cast to an
// array initialises it element by element.
void arrayCasts(ShaderTokens & p) {
    Tokens out;
    Tokens const & in = p.tokens;
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        bool cast = in[i].is("=") && i + 6 < in.size() && in[i + 1].is("(") &&
                    in[i + 2].kind == Token::Identifier && isScalarType(in[i + 2].text) && in[i + 3].is("[") &&
                    in[i + 4].kind == Token::Number && in[i + 5].is("]") && in[i + 6].is(")");
        if (!cast) continue;
        int count = std::atoi(std::string(in[i + 4].text).c_str());
        size_t end = i + 7;
        int depth = 0;
        for (; end < in.size(); ++end) {
            if (opens(in[end])) ++depth;
            if (closes(in[end])) --depth;
            if (depth < 0 || (depth == 0 && (in[end].is(";") || in[end].is(",")))) break;
        }
        if (count < 1 || count > 4 || end >= in.size() || depth < 0 || end == i + 7) continue;
        Token const & at = in[i + 1];
        out.push_back(p.make(at, Token::Punct, "{"));
        for (int k = 0; k < count; ++k) {
            if (k) out.push_back(p.make(at, Token::Punct, ","));
            out.push_back(p.make(at, Token::Punct, "("));
            out.push_back(in[i + 2]);
            out.push_back(p.make(at, Token::Punct, ")"));
            out.push_back(p.make(at, Token::Punct, "("));
            out.insert(out.end(), in.begin() + static_cast<long>(i + 7), in.begin() + static_cast<long>(end));
            out.push_back(p.make(at, Token::Punct, ")"));
            out.push_back(p.make(at, Token::Punct, "["));
            out.push_back(p.make(at, Token::Number, std::to_string(k)));
            out.push_back(p.make(at, Token::Punct, "]"));
        }
        out.push_back(p.make(at, Token::Punct, "}"));
        i = end - 1;
    }
    p.tokens = std::move(out);
}

}  // namespace

void rewriteShaderTokens(ShaderTokens & piece, RewriteNeeds & needs) {
    renameReserved(piece);
    oneDimensionMatrices(piece, needs);
    matrixSwizzles(piece);
    constructorAssignments(piece, needs);
    flatLists(piece);
    arrayCasts(piece);
}

std::string rewriteHelpers(RewriteNeeds const & needs) {
    std::string out;
    static char const lanes[] = "xyzw";
    for (auto const & split : needs.splits) {
        int size = split.first, parts = split.second;
        // Every way of cutting `size` lanes into `parts` non-empty runs.
        std::vector<int> cut(static_cast<size_t>(parts), 1);
        cut.back() = size - (parts - 1);
        while (true) {
            std::string name = "fxl_split" + std::to_string(size);
            out += "void " + name + "(float" + std::to_string(size) + " v";
            for (int k = 0; k < parts; ++k) {
                int n = cut[static_cast<size_t>(k)];
                out += ", out float" + (n > 1 ? std::to_string(n) : std::string()) + " p" + std::to_string(k);
            }
            out += ") {";
            int lane = 0;
            for (int k = 0; k < parts; ++k) {
                out += " p" + std::to_string(k) + " = v.";
                for (int n = 0; n < cut[static_cast<size_t>(k)]; ++n) out += lanes[lane++];
                out += ";";
            }
            out += " }\n";
            // Next composition: move one lane leftwards, odometer style.
            int k = parts - 1;
            while (k > 0 && cut[static_cast<size_t>(k)] == 1) --k;
            if (k == 0) break;
            --cut[static_cast<size_t>(k)];
            ++cut[static_cast<size_t>(k - 1)];
            int rest = 0;
            for (int r = k; r < parts; ++r) rest += cut[static_cast<size_t>(r)];
            for (int r = k; r < parts; ++r) cut[static_cast<size_t>(r)] = 1;
            cut.back() = rest - (parts - 1 - k);
        }
    }
    return out;
}

std::string rewrittenName(std::string const & name) {
    return reservedLater(name) ? kReservedPrefix + name : name;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
