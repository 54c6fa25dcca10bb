// Rewrites of shader text before the front end reads it. Each works on the
// tokens alone, without types: what it changes is recognisable by its form.
#include "d3dx9/effect/effect_shader_rewrite.h"

#include "shader/depth.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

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

constexpr size_t kNone = std::string::npos;

// A token whose text is a literal: made often, it needs no string of its own.
Token fixed(Token const & at, Token::Kind kind, std::string_view text) {
    Token t = at;
    t.kind = kind;
    t.text = text;
    return t;
}

std::string_view digit(int n) {
    static char const digits[] = "0123456789";
    return std::string_view(digits + n, 1);
}

std::string_view floatType(size_t n) {
    static char const * const names[] = {"float", "float", "float2", "float3", "float4"};
    return names[n < 5 ? n : 0];
}

// The partner of every bracket, matched by depth whatever their kinds (as
// the front end's error is what tells them apart); kNone for other tokens
// and brackets without one.
std::vector<size_t> partnersOf(Tokens const & t) {
    std::vector<size_t> partner(t.size(), kNone);
    std::vector<size_t> open;
    for (size_t i = 0; i < t.size(); ++i) {
        if (opens(t[i])) {
            open.push_back(i);
        } else if (closes(t[i]) && !open.empty()) {
            partner[i] = open.back();
            partner[open.back()] = i;
            open.pop_back();
        }
    }
    return partner;
}

// For each token, the first at its own level from it on that is a ';' (or
// a ',' with `commas`) or closes the level; t.size() when none.
std::vector<size_t> stopsOf(Tokens const & t, std::vector<size_t> const & partner, bool commas) {
    size_t const n = t.size();
    std::vector<size_t> stop(n + 1, n);
    for (size_t k = n; k-- > 0;) {
        if (t[k].is(";") || (commas && t[k].is(",")) || closes(t[k]))
            stop[k] = k;
        else if (opens(t[k]))
            stop[k] = partner[k] == kNone ? n : stop[partner[k] + 1];
        else
            stop[k] = stop[k + 1];
    }
    return stop;
}

// Tokens being written, with the opening bracket of each closing one.
struct Written {
    Tokens t;
    std::vector<size_t> opener;
    std::vector<size_t> open;

    void push(Token const & x) {
        size_t const i = t.size();
        t.push_back(x);
        opener.push_back(kNone);
        if (opens(x)) {
            open.push_back(i);
        } else if (closes(x) && !open.empty()) {
            opener[i] = open.back();
            open.pop_back();
        }
    }
    // Back to `n` tokens; what is cut holds no bracket left open.
    void cut(size_t n) {
        t.resize(n);
        opener.resize(n);
        while (!open.empty() && open.back() >= n) open.pop_back();
    }
};

bool statementWord(std::string_view w) {
    return w == "return" || w == "if" || w == "while" || w == "for" || w == "switch" || w == "else" || w == "do" ||
           w == "case";
}

// Where the postfix expression ending at the end of `w` starts: kNone when
// the tokens there are no such expression, kFar when it starts more than
// `limit` tokens back (the walk stops there).
constexpr size_t kFar = kNone - 1;
size_t postfixStart(Written const & w, size_t limit) {
    Tokens const & t = w.t;
    size_t const end = t.size();
    size_t j = end;
    while (j > 0) {
        if (end - j > limit) return kFar;
        Token const & last = t[j - 1];
        if (last.is("]")) {
            size_t open = w.opener[j - 1];
            if (open == kNone) return kNone;
            j = open;
            continue;
        }
        if (last.is(")")) {
            size_t open = w.opener[j - 1];
            if (open == kNone) return kNone;
            j = open;
            if (j > 0 && t[j - 1].kind == Token::Identifier && !statementWord(t[j - 1].text)) --j;
        } else if (last.kind == Token::Identifier && !statementWord(last.text)) {
            --j;
        } else {
            return kNone;
        }
        if (j > 0 && t[j - 1].is(".")) {
            --j;
            continue;
        }
        return end - j > limit ? kFar : j;
    }
    return kNone;
}

void renameReserved(ShaderTokens & p) {
    for (Token & t : p.tokens)
        if (t.kind == Token::Identifier && reservedLater(t.text))
            t = p.make(t, Token::Identifier, kReservedPrefix + std::string(t.text));
}

// "_m30_m31" or "_41_42" as HLSL takes them on a matrix of `rows` by
// `columns`: one to four elements, all zero-based or all one-based, each
// within the matrix.
bool validMatrixSwizzle(std::string_view w, int rows, int columns) {
    std::vector<std::pair<int, int>> parts;
    if (!matrixSwizzle(w, parts)) return false;
    bool const zeroBased = w.size() > 1 && w[1] == 'm';
    size_t const each = zeroBased ? 4 : 3;
    if (w.size() != parts.size() * each) return false;
    for (size_t k = 0; k < parts.size(); ++k) {
        if ((w[k * each + 1] == 'm') != zeroBased) return false;
        if (parts[k].first >= rows || parts[k].second >= columns) return false;
    }
    return true;
}

bool declarationEnd(Token const & t) {
    return t.is(";") || t.is(",") || t.is("=") || t.is("[") || t.is(")") || t.is(":");
}

bool notAType(std::string_view w) {
    return statementWord(w) || w == "in" || w == "out" || w == "inout" || w == "uniform" || w == "static" ||
           w == "const" || w == "extern" || w == "volatile" || w == "shared" || w == "row_major" ||
           w == "column_major" || w == "typedef" || w == "struct" || w == "inline" || w == "break" ||
           w == "continue" || w == "discard" || w == "true" || w == "false";
}

// A member chosen of a matrix by name must be a matrix swizzle HLSL takes:
// the front end takes others (`M.c`, `M.c_m30_m31_m32`) and makes wrong
// code of them, which may crash the optimiser after it. Names are known as
// matrices from their declarations (globals from `needs`), within the
// braces they are declared in.
void checkMatrixSwizzles(ShaderTokens & p, RewriteNeeds & needs) {
    Tokens & t = p.tokens;
    struct Known {
        int rows = 0, columns = 0;   // 0: declared, not a matrix
    };
    std::map<std::string_view, std::vector<std::pair<int, Known>>> local;
    std::vector<std::pair<int, std::string_view>> declared;   // (depth, name), in order
    int depth = 0;
    bool dropped = false;
    auto declare = [&](std::string_view name, int rows, int columns) {
        local[name].push_back({depth, Known{rows, columns}});
        declared.push_back({depth, name});
        if (p.global && depth == 0 && rows > 1 && columns > 1) needs.matrices[std::string(name)] = {rows, columns};
    };
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].is("{")) ++depth;
        if (t[i].is("}")) {
            depth = std::max(depth - 1, 0);
            while (!declared.empty() && declared.back().first > depth) {
                auto & list = local[declared.back().second];
                list.pop_back();
                declared.pop_back();
            }
        }
        if (t[i].kind != Token::Identifier) continue;
        // A declaration: a type, then a name that a declarator's end follows.
        std::string base;
        int rows = 0, columns = 0;
        size_t name = i + 1;
        bool matrix = matrixType(t[i].text, base, rows, columns);
        if (!matrix && t[i].text == "matrix") {
            matrix = true;
            rows = columns = 4;
            if (i + 7 < t.size() && t[i + 1].is("<") && t[i + 3].is(",") && t[i + 4].kind == Token::Number &&
                t[i + 5].is(",") && t[i + 6].kind == Token::Number && t[i + 7].is(">") &&
                t[i + 4].text.size() == 1 && t[i + 6].text.size() == 1) {
                rows = t[i + 4].text[0] - '0';
                columns = t[i + 6].text[0] - '0';
                name = i + 8;
            }
        }
        bool declaration = name + 1 < t.size() && t[name].kind == Token::Identifier && declarationEnd(t[name + 1]) &&
                           (matrix || !notAType(t[i].text)) && (i == 0 || !t[i - 1].is("."));
        if (declaration) {
            bool array = t[name + 1].is("[");
            bool square = matrix && !array && rows > 1 && rows < 5 && columns > 1 && columns < 5;
            declare(t[name].text, square ? rows : 0, square ? columns : 0);
            i = name;
            continue;
        }
        // A use: a name not itself a member, then '.', then the member.
        if (i + 2 >= t.size() || !t[i + 1].is(".") || t[i + 2].kind != Token::Identifier) continue;
        if (i > 0 && t[i - 1].is(".")) continue;
        Known known;
        auto found = local.find(t[i].text);
        if (found != local.end() && !found->second.empty()) {
            known = found->second.back().second;
        } else {
            auto global = needs.matrices.find(t[i].text);
            if (global != needs.matrices.end()) known = Known{global->second.first, global->second.second};
        }
        if (!known.rows) continue;
        std::string_view member = t[i + 2].text;
        if (validMatrixSwizzle(member, known.rows, known.columns)) continue;
        if (needs.error.empty()) {
            std::string const where = t[i + 2].file.empty() ? std::string("memory") : std::string(t[i + 2].file);
            needs.error = where + "(" + std::to_string(t[i + 2].line) + "): error: invalid subscript '" +
                          std::string(member) + "' of '" + std::string(t[i].text) + "': a float" +
                          std::to_string(known.rows) + "x" + std::to_string(known.columns) +
                          " takes one to four of _m00.._m" + std::to_string(known.rows - 1) +
                          std::to_string(known.columns - 1) + " or of _11.._" + std::to_string(known.rows) +
                          std::to_string(known.columns) + ", not both\n";
        }
        // What reaches the front end is a name it refuses, not the swizzle.
        t[i] = p.make(t[i], Token::Identifier,
                      "invalid_subscript_" + std::string(member) + "_of_" + std::string(t[i].text));
        t[i + 1].kind = t[i + 2].kind = Token::End;   // dropped below
        dropped = true;
        i += 2;
    }
    if (dropped) t.erase(std::remove_if(t.begin(), t.end(), [](Token const & x) { return x.kind == Token::End; }),
                         t.end());
}

// float1xN and floatNx1 become vectors, float1x1 a scalar: the front end
// has no such matrices. Their matrix swizzles become vector swizzles.
void oneDimensionMatrices(ShaderTokens & p, RewriteNeeds & needs) {
    Tokens & t = p.tokens;
    // This piece's own names; the globals' are looked up in `needs`.
    std::map<std::string, std::pair<int, int>, std::less<>> names;
    // matrix<float, 1, 3> as float1x3 first, in place: the spelling is shorter.
    size_t kept = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        bool generic = t[i].kind == Token::Identifier && t[i].text == "matrix" && i + 6 < t.size() &&
                       t[i + 1].is("<") && t[i + 2].kind == Token::Identifier && isScalarType(t[i + 2].text) &&
                       t[i + 3].is(",") && t[i + 4].kind == Token::Number && t[i + 5].is(",") &&
                       t[i + 6].kind == Token::Number && i + 7 < t.size() && t[i + 7].is(">");
        bool oneDimension = generic && (t[i + 4].text == "1" || t[i + 6].text == "1") &&
                            t[i + 4].text.size() == 1 && t[i + 6].text.size() == 1;
        if (oneDimension) {
            t[kept++] = p.make(t[i], Token::Identifier,
                               std::string(t[i + 2].text) + std::string(t[i + 4].text) + "x" +
                                   std::string(t[i + 6].text));
            i += 7;
            continue;
        }
        t[kept++] = t[i];
    }
    t.resize(kept);
    for (size_t i = 0; i < t.size(); ++i) {
        std::string base;
        int rows = 0, columns = 0;
        if (t[i].kind != Token::Identifier || !matrixType(t[i].text, base, rows, columns)) continue;
        if (rows != 1 && columns != 1) continue;
        int size = rows * columns;
        t[i] = size == 1 ? fixed(t[i], Token::Identifier, t[i].text.substr(0, t[i].text.size() - 3))
                         : p.make(t[i], Token::Identifier, base + std::to_string(size));
        if (i + 1 < t.size() && t[i + 1].kind == Token::Identifier)
            names[std::string(t[i + 1].text)] = {rows, columns};
        if (p.global && i + 1 < t.size() && t[i + 1].kind == Token::Identifier)
            needs.oneDimension[std::string(t[i + 1].text)] = {rows, columns};
    }
    if (names.empty() && needs.oneDimension.empty()) return;
    std::vector<std::pair<int, int>> parts;
    for (size_t i = 2; i < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || !t[i - 1].is(".") || t[i - 2].kind != Token::Identifier) continue;
        auto found = names.find(t[i - 2].text);
        if (found == names.end()) {
            found = needs.oneDimension.find(t[i - 2].text);
            if (found == needs.oneDimension.end()) continue;
        }
        if (!matrixSwizzle(t[i].text, parts)) continue;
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
    Tokens const & in = p.tokens;
    std::vector<std::pair<int, int>> parts;
    size_t first = 0;
    while (first + 1 < in.size() && !(in[first].is(".") && in[first + 1].kind == Token::Identifier &&
                                      matrixSwizzle(in[first + 1].text, parts) && parts.size() > 1))
        ++first;
    if (first + 1 >= in.size()) return;
    Written out;
    out.t.reserve(in.size() + in.size() / 4);
    out.opener.reserve(in.size() + in.size() / 4);
    Tokens base;
    for (size_t i = 0; i < in.size(); ++i) {
        bool rewrite = in[i].is(".") && i + 1 < in.size() && in[i + 1].kind == Token::Identifier &&
                       matrixSwizzle(in[i + 1].text, parts) && parts.size() > 1 &&
                       !(i + 2 < in.size() && isAssignment(in[i + 2]));
        size_t start = rewrite ? postfixStart(out, kMaxSwizzledBase) : kNone;
        if (start == kNone) {
            out.push(in[i]);
            continue;
        }
        Token const & at = in[i];
        if (start == kFar) {
            // Each element repeats the base: a longer one is refused by
            // name, which keeps chained swizzles from growing the text.
            out.push(at);
            out.push(fixed(in[i + 1], Token::Identifier, "matrix_swizzle_of_too_long_an_expression"));
            ++i;
            continue;
        }
        base.assign(out.t.begin() + static_cast<long>(start), out.t.end());
        out.cut(start);
        out.push(fixed(at, Token::Identifier, floatType(parts.size())));
        out.push(fixed(at, Token::Punct, "("));
        for (size_t k = 0; k < parts.size(); ++k) {
            if (k) out.push(fixed(at, Token::Punct, ","));
            out.push(fixed(at, Token::Punct, "("));
            for (Token const & b : base) out.push(b);
            out.push(fixed(at, Token::Punct, ")"));
            for (int index : {parts[k].first, parts[k].second}) {
                out.push(fixed(at, Token::Punct, "["));
                out.push(fixed(at, Token::Number, digit(index)));
                out.push(fixed(at, Token::Punct, "]"));
            }
        }
        out.push(fixed(at, Token::Punct, ")"));
        ++i;   // the swizzle
    }
    p.tokens = std::move(out.t);
}

// `float4(a, b) = e;` becomes `fxl_split4(e, a, b);`, a helper whose
// overloads take the parts' sizes.
void constructorAssignments(ShaderTokens & p, RewriteNeeds & needs) {
    Tokens const & in = p.tokens;
    bool any = false;
    for (size_t i = 0; i + 1 < in.size() && !any; ++i)
        any = in[i + 1].is("(") && in[i].kind == Token::Identifier && vectorSize(in[i].text) >= 2;
    if (!any) return;
    Tokens out;
    std::vector<size_t> const partner = partnersOf(in);
    std::vector<size_t> const stop = stopsOf(in, partner, false);
    out.reserve(in.size());
    std::vector<std::pair<size_t, size_t>> args;
    for (size_t i = 0; i < in.size(); ++i) {
        int size = in[i].kind == Token::Identifier ? vectorSize(in[i].text) : 0;
        bool atStatement = out.empty() || out.back().is(";") || out.back().is("{") || out.back().is("}") ||
                           out.back().is(")") || (out.back().kind == Token::Identifier && out.back().text == "else");
        if (size < 2 || !atStatement || i + 1 >= in.size() || !in[i + 1].is("(")) {
            out.push_back(in[i]);
            continue;
        }
        size_t close = partner[i + 1];
        if (close == kNone || close + 1 >= in.size() || !in[close + 1].is("=")) {
            out.push_back(in[i]);
            continue;
        }
        // The parts, split at the commas of the parentheses' own level.
        args.clear();
        size_t from = i + 2;
        for (size_t k = i + 2; k <= close && args.size() <= static_cast<size_t>(size); ++k) {
            if (k < close && opens(in[k]) && partner[k] != kNone && partner[k] < close) {
                k = partner[k];
                continue;
            }
            if (in[k].is(",") || k == close) {
                args.push_back({from, k});
                from = k + 1;
            }
        }
        size_t end = close + 2 <= in.size() ? stop[close + 2] : in.size();
        if (args.size() < 2 || static_cast<int>(args.size()) > size || end >= in.size() || !in[end].is(";")) {
            out.push_back(in[i]);
            continue;
        }
        Token const & at = in[i];
        needs.splits.insert({size, static_cast<int>(args.size())});
        out.push_back(p.make(at, Token::Identifier, "fxl_split" + std::to_string(size)));
        out.push_back(fixed(at, Token::Punct, "("));
        out.insert(out.end(), in.begin() + static_cast<long>(close + 2), in.begin() + static_cast<long>(end));
        for (auto const & a : args) {
            out.push_back(fixed(at, Token::Punct, ","));
            out.insert(out.end(), in.begin() + static_cast<long>(a.first), in.begin() + static_cast<long>(a.second));
        }
        out.push_back(fixed(at, Token::Punct, ")"));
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
    Tokens const & in = p.tokens;
    bool any = false;
    for (size_t i = 0; i + 1 < in.size() && !any; ++i) any = in[i].is("=") && in[i + 1].is("{");
    if (!any) return;
    Tokens out;
    std::vector<size_t> const partner = partnersOf(in);
    out.reserve(in.size());
    size_t lastLess = kNone;   // the last '<' after the first token
    std::vector<std::pair<size_t, size_t>> items;
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (i > 0 && in[i].is("<")) lastLess = i;
        if (!in[i].is("=") || i + 1 >= in.size() || !in[i + 1].is("{") || i < 4) continue;
        // The size's ']', before any annotation.
        size_t bracket = i - 1;
        if (in[bracket].is(">")) {
            if (lastLess == kNone || lastLess >= bracket) continue;
            bracket = lastLess - 1;
        }
        if (bracket == 0 || !in[bracket].is("]")) continue;
        size_t open = partner[bracket];
        if (open == kNone || open < 2 || in[open - 1].kind != Token::Identifier) continue;
        Token const & type = in[open - 2];
        std::string base;
        int rows = 0, columns = 0, components = vectorSize(type.text);
        if (!components && matrixType(type.text, base, rows, columns)) components = rows * columns;
        if (components < 2 || type.kind != Token::Identifier) continue;
        size_t close = partner[i + 1];
        if (close == kNone) continue;
        items.clear();
        size_t from = i + 2;
        bool nested = false;
        for (size_t k = i + 2; k <= close && !nested; ++k) {
            if (k < close && opens(in[k])) {
                nested = in[k].is("{");
                if (partner[k] != kNone && partner[k] < close) k = partner[k];
                continue;
            }
            if (in[k].is(",") || k == close) {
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
                if (k) out.push_back(fixed(at, Token::Punct, ","));
                out.push_back(type);
                out.push_back(fixed(at, Token::Punct, "("));
            } else {
                out.push_back(fixed(at, Token::Punct, ","));
            }
            out.insert(out.end(), in.begin() + static_cast<long>(items[k].first),
                       in.begin() + static_cast<long>(items[k].second));
            if (k % components == static_cast<size_t>(components) - 1) out.push_back(fixed(at, Token::Punct, ")"));
        }
        out.push_back(in[close]);
        i = close;
    }
    p.tokens = std::move(out);
}

// `= (float[4])v;` becomes `= { (float)(v)[0], ... };`: a vector cast to an
// array initialises it element by element.
bool arrayCastAt(Tokens const & in, size_t i) {
    return in[i].is("=") && i + 6 < in.size() && in[i + 1].is("(") && in[i + 2].kind == Token::Identifier &&
           isScalarType(in[i + 2].text) && in[i + 3].is("[") && in[i + 4].kind == Token::Number &&
           in[i + 5].is("]") && in[i + 6].is(")");
}

void arrayCasts(ShaderTokens & p) {
    Tokens const & in = p.tokens;
    bool any = false;
    for (size_t i = 0; i < in.size() && !any; ++i) any = arrayCastAt(in, i);
    if (!any) return;
    Tokens out;
    std::vector<size_t> const stop = stopsOf(in, partnersOf(in), true);
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (!arrayCastAt(in, i)) continue;
        int count = std::atoi(std::string(in[i + 4].text).c_str());
        size_t end = i + 7 < in.size() ? stop[i + 7] : in.size();
        if (count < 1 || count > 4 || end >= in.size() || closes(in[end]) || end == i + 7) continue;
        Token const & at = in[i + 1];
        out.push_back(fixed(at, Token::Punct, "{"));
        for (int k = 0; k < count; ++k) {
            if (k) out.push_back(fixed(at, Token::Punct, ","));
            out.push_back(fixed(at, Token::Punct, "("));
            out.push_back(in[i + 2]);
            out.push_back(fixed(at, Token::Punct, ")"));
            out.push_back(fixed(at, Token::Punct, "("));
            out.insert(out.end(), in.begin() + static_cast<long>(i + 7), in.begin() + static_cast<long>(end));
            out.push_back(fixed(at, Token::Punct, ")"));
            out.push_back(fixed(at, Token::Punct, "["));
            out.push_back(fixed(at, Token::Number, digit(k)));
            out.push_back(fixed(at, Token::Punct, "]"));
        }
        out.push_back(fixed(at, Token::Punct, "}"));
        i = end - 1;
    }
    p.tokens = std::move(out);
}

std::string placeOf(Token const & t) {
    return (t.file.empty() ? std::string("memory") : std::string(t.file)) + "(" + std::to_string(t.line) + ")";
}

bool numericTypeWord(std::string_view w) {
    std::string lower(w);
    for (char & c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string base;
    int rows = 0, columns = 0;
    if (isScalarType(lower) || matrixType(lower, base, rows, columns)) return true;
    return lower.size() > 1 && lower.back() >= '1' && lower.back() <= '4' &&
           isScalarType(std::string_view(lower).substr(0, lower.size() - 1));
}

bool binaryOperator(Token const & t) {
    static char const * const ops[] = {"+",  "-",  "*",  "/",  "%",  "<<", ">>", "<",  ">",  "<=", ">=",
                                       "==", "!=", "&",  "|",  "^",  "&&", "||", "=",  "+=", "-=", "*=",
                                       "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "?",  ":"};
    if (t.kind != Token::Punct) return false;
    for (char const * op : ops)
        if (t.text == op) return true;
    return false;
}

bool prefixOperator(Token const & t) {
    return t.kind == Token::Punct && (t.is("-") || t.is("+") || t.is("!") || t.is("~") || t.is("++") || t.is("--"));
}

// Whether the tokens of [begin, end) are an expression, as far as tokens
// tell: operands (a number, a name, a call, a cast, a group) joined by
// operators. A bracket inside is checked on its own; a group of
// parentheses is checked here. `bad` is the first token out of place.
bool expressionAt(Tokens const & t, std::vector<size_t> const & partner, size_t begin, size_t end, bool commas,
                  size_t & bad) {
    if (begin == end) {
        bad = end;
        return false;
    }
    size_t i = begin;
    int questions = 0;
    while (true) {
        while (i < end && prefixOperator(t[i])) ++i;
        // A cast: (type) or (type[N]) before an operand.
        while (i + 2 < end && t[i].is("(") && t[i + 1].kind == Token::Identifier && numericTypeWord(t[i + 1].text) &&
               partner[i] != kNone && partner[i] + 1 < end) {
            size_t const close = partner[i];
            if (!(t[i + 2].is(")") || (t[i + 2].is("[") && partner[i + 2] != kNone && partner[i + 2] + 1 == close)))
                break;
            i = close + 1;
            while (i < end && prefixOperator(t[i])) ++i;
        }
        if (i >= end) {
            bad = i;
            return false;
        }
        // The operand.
        if (t[i].kind == Token::Number) {
            ++i;
        } else if (t[i].kind == Token::Identifier) {
            ++i;
            if (i < end && t[i].is("(")) {
                size_t const close = partner[i];
                if (close == kNone || close >= end) {
                    bad = i;
                    return false;
                }
                if (close > i + 1 && !expressionAt(t, partner, i + 1, close, true, bad)) return false;
                i = close + 1;
            }
        } else if (t[i].is("(")) {
            size_t const close = partner[i];
            if (close == kNone || close >= end || !t[close].is(")")) {
                bad = i;
                return false;
            }
            if (!expressionAt(t, partner, i + 1, close, true, bad)) return false;
            i = close + 1;
        } else {
            bad = i;
            return false;
        }
        // Postfix: members, indexes (checked on their own), ++ and --.
        while (i < end) {
            if (t[i].is(".") && i + 1 < end && t[i + 1].kind == Token::Identifier) {
                i += 2;
                if (i < end && t[i].is("(")) {   // a method's call
                    size_t const close = partner[i];
                    if (close == kNone || close >= end) {
                        bad = i;
                        return false;
                    }
                    i = close + 1;
                }
            } else if (t[i].is("[") && partner[i] != kNone && partner[i] < end) {
                i = partner[i] + 1;
            } else if (t[i].is("++") || t[i].is("--")) {
                ++i;
            } else {
                break;
            }
        }
        if (i == end) return questions == 0;
        if (t[i].is("?")) ++questions;
        if (t[i].is(":") && questions-- == 0) {
            bad = i;
            return false;
        }
        if (!binaryOperator(t[i]) && !(commas && t[i].is(","))) {
            bad = i;
            return false;
        }
        ++i;
    }
}

// What stands between square brackets is an expression: an array's size, a
// constant one, or an index. The front end ends the process on some that
// are not (two words in a parameter's array size), so such are refused
// here, with their place. In a function's parameters an array size has no
// comma either.
bool checkBrackets(ShaderTokens & p, RewriteNeeds & needs) {
    Tokens const & t = p.tokens;
    std::vector<size_t> const partner = partnersOf(t);
    size_t paramsOpen = kNone, paramsClose = kNone;
    if (!p.global)
        for (size_t i = 0; i < t.size() && !t[i].is("{") && !t[i].is(";"); ++i)
            if (t[i].is("(")) {
                paramsOpen = i;
                paramsClose = partner[i];
                break;
            }
    for (size_t i = 0; i < t.size(); ++i) {
        if (!t[i].is("[") || partner[i] == kNone || !t[partner[i]].is("]")) continue;
        size_t const close = partner[i];
        // An attribute, `[unroll]` or `[loop]`, or an empty size: the front end tells those.
        if (close == i + 1) continue;
        bool const inParameters = paramsOpen != kNone && paramsClose != kNone && i > paramsOpen && i < paramsClose;
        size_t bad = kNone;
        if (expressionAt(t, partner, i + 1, close, !inParameters, bad)) continue;
        Token const & at = bad < t.size() ? t[bad] : t[close];
        if (needs.error.empty())
            needs.error = placeOf(at) + ": error: syntax error: unexpected '" + std::string(at.text) +
                          "' in the brackets that open after '" + (i > 0 ? std::string(t[i - 1].text) : "") +
                          "': they hold an expression\n";
        return false;
    }
    return true;
}

// The name an increment at `at` changes when it is a postfix one: the root
// of the expression before it (`c`, `(c)`, `c[1]`, `c.x`); kNone when none.
size_t postfixName(Tokens const & t, std::vector<size_t> const & partner, size_t at) {
    size_t i = at;
    while (i > 0) {
        Token const & b = t[i - 1];
        if (b.is("]") && partner[i - 1] != kNone && partner[i - 1] < i - 1) {
            i = partner[i - 1];
        } else if (b.kind == Token::Identifier && i >= 2 && t[i - 2].is(".")) {
            i -= 2;
        } else if (b.kind == Token::Identifier && !notAType(b.text)) {
            return i - 1;
        } else if (b.is(")") && partner[i - 1] != kNone && partner[i - 1] + 2 == i - 1 &&
                   t[i - 2].kind == Token::Identifier &&
                   (partner[i - 1] == 0 || t[partner[i - 1] - 1].kind != Token::Identifier)) {
            return i - 2;   // `(c)++`; in `if (c) ++i` and `f(c)++` no name is before
        } else {
            break;
        }
    }
    return kNone;
}

// The same for a prefix one: the root after it (`++c`, `++(c)`, `++c[1]`).
size_t prefixName(Tokens const & t, size_t at) {
    size_t j = at + 1;
    while (j < t.size() && t[j].is("(")) ++j;
    return j < t.size() && t[j].kind == Token::Identifier && !notAType(t[j].text) ? j : kNone;
}

// A name declared again in its scope as an array, where it was declared as
// another thing: HLSL refuses the redefinition, and the front end ends the
// process on it. Names are seen where a type (or a declaration's ',')
// stands before them and a declarator's end after; a function's parameters
// are in the scope of its body, and names declared in other parentheses
// (a for's first statement) in scopes of their own, not followed here.
// The same walk refuses ++ and -- on a name declared const (the front end
// ends the process on `1 - c++` with `c` a static const): a name is const
// as the innermost declaration seen of it says, a for's counter included.
bool checkRedefinitions(ShaderTokens & p, RewriteNeeds & needs) {
    Tokens const & t = p.tokens;
    std::map<std::string_view, std::vector<std::pair<int, bool>>> names;   // name: (depth, array)
    std::vector<std::pair<int, std::string_view>> declared;
    std::map<std::string_view, std::vector<std::pair<int, bool>>> constness;   // name: (depth, const)
    std::vector<std::pair<int, std::string_view>> seen;
    std::vector<size_t> partner;
    int depth = 0, parens = 0;
    bool parameters = false, seenParameters = p.global;
    bool constant = false;   // a `const` stands in the declaration being read
    int listDepth = -1;   // the depth of the declaration whose ',' declares another name; -1: none
    for (size_t i = 0; i < t.size(); ++i) {
        Token const & x = t[i];
        // A struct's name is a global's name too (a struct's piece outside
        // functions is not marked global: its members are no globals).
        if (depth == 0 && parens == 0 && x.kind == Token::Identifier && i > 0 && t[i - 1].text == "struct" &&
            i + 1 < t.size() && t[i + 1].is("{"))
            needs.globalNames.emplace(std::string(x.text), false);
        if (x.is("(")) {
            if (!seenParameters && parens == 0) {
                parameters = seenParameters = true;
                constant = false;
            }
            ++parens;
        } else if (x.is(")")) {
            parens = std::max(parens - 1, 0);
            if (parens == 0) parameters = false;
        } else if (x.is("{")) {
            ++depth;
            constant = false;
        } else if (x.is("}")) {
            depth = std::max(depth - 1, 0);
            while (!declared.empty() && declared.back().first > depth) {
                names[declared.back().second].pop_back();
                declared.pop_back();
            }
            while (!seen.empty() && seen.back().first > depth) {
                constness[seen.back().second].pop_back();
                seen.pop_back();
            }
            if (listDepth > depth) listDepth = -1;
            constant = false;
        } else if (x.is(";")) {
            listDepth = -1;
            constant = false;
        } else if (x.is(",") && parameters && parens == 1) {
            constant = false;   // the next parameter
        } else if (x.text == "const") {
            constant = true;
        } else if (x.is("++") || x.is("--")) {
            if (partner.empty()) partner = partnersOf(t);
            // Both sides: `(float)++c` reads as a postfix of `float`, and no
            // HLSL has a name on both.
            for (size_t const at : {postfixName(t, partner, i), prefixName(t, i)}) {
                if (at == kNone) continue;
                auto const found = constness.find(t[at].text);
                bool const isConst = found != constness.end() && !found->second.empty()
                                         ? found->second.back().second
                                         : needs.constGlobals.count(t[at].text) > 0;
                if (isConst) {
                    if (needs.error.empty())
                        needs.error = placeOf(x) + ": error: '" + std::string(x.text) + "' needs a variable, and '" +
                                      std::string(t[at].text) + "' is const\n";
                    return false;
                }
            }
        }
        // A name a word follows counts too: the front end takes `int k k[4];` as two declarations.
        // A global's piece may end at its name.
        bool const last = i + 1 == t.size();
        if (x.kind != Token::Identifier || i == 0 ||
            !(last || declarationEnd(t[i + 1]) || t[i + 1].kind == Token::Identifier))
            continue;
        Token const & before = t[i - 1];
        bool const typed = before.kind == Token::Identifier && !notAType(before.text) && (i < 2 || !t[i - 2].is("."));
        bool const listed = before.is(",") && listDepth == depth && parens == 0;
        if (!typed && !listed) continue;
        if (parens > 0 && !parameters) {
            // A for's counter hides a name from there to the end of the scope the for stands in.
            constness[x.text].push_back({depth, constant});
            seen.push_back({depth, x.text});
            continue;
        }
        int const scope = parameters ? depth + 1 : depth;
        if (parens == 0) listDepth = depth;
        bool const array = !last && t[i + 1].is("[");
        auto & list = names[x.text];
        if (!list.empty() && list.back().first == scope && array && !list.back().second) {
            if (needs.error.empty()) needs.error = placeOf(x) + ": error: redefinition of '" + std::string(x.text) + "'\n";
            return false;
        }
        bool global = p.global && scope == 0;
        if (global && array && needs.globalNames.count(std::string(x.text)) &&
            !needs.globalNames[std::string(x.text)]) {
            if (needs.error.empty()) needs.error = placeOf(x) + ": error: redefinition of '" + std::string(x.text) + "'\n";
            return false;
        }
        if (global) needs.globalNames.emplace(std::string(x.text), array);
        if (global && constant) needs.constGlobals.emplace(x.text);
        list.push_back({scope, array});
        declared.push_back({scope, x.text});
        constness[x.text].push_back({scope, constant});
        seen.push_back({scope, x.text});
    }
    return true;
}

// ++ and -- change a variable: after a number, `true`, another ++ or --, a
// call or a group of more than a name they are refused (the front end ends
// the process on `1 - 2++`, `1 - (a + b)++` and `{x----}`).
bool checkIncrements(ShaderTokens & p, RewriteNeeds & needs) {
    Tokens const & t = p.tokens;
    std::vector<size_t> partner;
    bool postfixRun = false;   // the run of ++ and -- being read follows an operand
    for (size_t i = 1; i < t.size(); ++i) {
        if (!t[i].is("++") && !t[i].is("--")) continue;
        Token const & before = t[i - 1];
        bool const chained = before.is("++") || before.is("--");
        if (!chained)
            postfixRun = before.kind == Token::Number || before.is(")") || before.is("]") ||
                         (before.kind == Token::Identifier && !statementWord(before.text));
        // `----a` is a prefix of a prefix; `a----` a postfix of a value.
        bool bad = before.kind == Token::Number || before.text == "true" || before.text == "false" ||
                   (chained && postfixRun);
        if (before.is(")")) {
            if (partner.empty()) partner = partnersOf(t);
            size_t close = i - 1, open = partner[close];
            while (open != kNone && open + 2 < close && t[open + 1].is("(") && partner[open + 1] == close - 1) {
                ++open;
                --close;
            }
            // `if (c) ++i;`: a prefix after a statement's condition.
            size_t const first = partner[i - 1];
            bool const condition = first != kNone && first > 0 && statementWord(t[first - 1].text);
            bad = !condition && (open == kNone || open + 2 != close || t[open + 1].kind != Token::Identifier ||
                                 (open > 0 && t[open - 1].kind == Token::Identifier));
        }
        if (!bad) continue;
        if (needs.error.empty())
            needs.error = placeOf(t[i]) + ": error: '" + std::string(t[i].text) + "' needs a variable, found '" +
                          std::string(before.text) + "' before it\n";
        return false;
    }
    return true;
}

// A name that ++ or -- follows, in parentheses: `(i)++` is the same HLSL,
// and the front end ends the process on `{4, o--}` and `f(o++)` with `o`
// undeclared, where it refuses `(o)--`.
void parenthesisedIncrements(ShaderTokens & p) {
    Tokens const & in = p.tokens;
    bool any = false;
    for (size_t i = 0; i + 1 < in.size() && !any; ++i)
        any = in[i].kind == Token::Identifier && (in[i + 1].is("++") || in[i + 1].is("--"));
    if (!any) return;
    Tokens out;
    out.reserve(in.size() + 16);
    for (size_t i = 0; i < in.size(); ++i) {
        bool const wrap = in[i].kind == Token::Identifier && i + 1 < in.size() &&
                          (in[i + 1].is("++") || in[i + 1].is("--")) && (i == 0 || !in[i - 1].is("."));
        if (wrap) out.push_back(fixed(in[i], Token::Punct, "("));
        out.push_back(in[i]);
        if (wrap) out.push_back(fixed(in[i], Token::Punct, ")"));
    }
    p.tokens = std::move(out);
}

// The most brackets open at once.
int deepestOf(Tokens const & t) {
    int depth = 0, deepest = 0;
    for (Token const & x : t) {
        if (opens(x)) deepest = std::max(deepest, ++depth);
        if (closes(x) && depth > 0) --depth;
    }
    return deepest;
}

// Counts the piece; one that takes the shader past the bound is dropped,
// and the first such gives the message.
bool tooLong(ShaderTokens & piece, RewriteNeeds & needs) {
    needs.tokens += piece.tokens.size();
    if (needs.tokens <= kMaxShaderTokens) return false;
    if (needs.error.empty() && !piece.tokens.empty()) {
        Token const & at = piece.tokens.front();
        needs.error = (at.file.empty() ? std::string("memory") : std::string(at.file)) + "(" +
                      std::to_string(at.line) + "): error: the shader's code passes " +
                      std::to_string(kMaxShaderTokens) + " tokens\n";
    }
    piece.tokens.clear();
    return true;
}

}  // namespace

void rewriteShaderTokens(ShaderTokens & piece, RewriteNeeds & needs) {
    if (needs.tokens > kMaxShaderTokens) {   // refused already
        piece.tokens.clear();
        return;
    }
    // The compile refuses a piece nested too deeply, with that message.
    if (deepestOf(piece.tokens) > shader::kMaxBrackets) return;
    size_t const before = needs.tokens;
    if (tooLong(piece, needs)) return;
    if (!checkBrackets(piece, needs) || !checkRedefinitions(piece, needs) || !checkIncrements(piece, needs)) {
        piece.tokens.clear();   // refused: the front end never sees it
        return;
    }
    renameReserved(piece);
    checkMatrixSwizzles(piece, needs);
    oneDimensionMatrices(piece, needs);
    matrixSwizzles(piece);
    constructorAssignments(piece, needs);
    flatLists(piece);
    arrayCasts(piece);
    // A matrix swizzle read as a value is no variable: `M._11_12++` is checked as rewritten.
    if (!checkIncrements(piece, needs)) {
        piece.tokens.clear();
        return;
    }
    parenthesisedIncrements(piece);
    // The rewrites may lengthen it: counted again as it is now.
    needs.tokens = before;
    tooLong(piece, needs);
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
