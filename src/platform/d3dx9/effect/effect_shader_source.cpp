// The text a pass's shader is compiled from. The front end reads HLSL, not
// effects: techniques, sampler_state blocks, textures, strings, annotations
// and initial values of parameters are left out (the effect keeps their
// meaning), parameters the shader uses get the registers the effect framework
// would give them, and a literal given to a uniform parameter is passed by a
// wrapper entry. #line directives keep the file and line of every token.
#include "d3dx9/effect/effect_shaders.h"
#include "d3dx9/effect/effect_shader_forms.h"
#include "d3dx9/effect/effect_shader_rewrite.h"

#include <algorithm>
#include <deque>

#include <cctype>
#include <map>
#include <set>
#include <string_view>

namespace platform {
namespace d3dx9 {
namespace effect {

EffectShader::~EffectShader() {
    if (object) object->Release();
}

namespace {

// One-component vectors are scalars to the shader; the front end's mul()
// crashes on them, so they are written as scalars.
std::string scalarOf(Token const & t) {
    static std::string const names[] = {"float", "half", "double", "int", "uint", "bool", "dword"};
    if (t.kind == Token::Identifier && t.text.size() > 1 && t.text.back() == '1')
        for (std::string const & name : names)
            if (t.text.size() == name.size() + 1 && t.text.compare(0, name.size(), name) == 0) return name;
    return std::string(t.text);
}

class Writer {
public:
    void at(Token const & t) {
        std::string const name = t.file.empty() ? memory_ : std::string(t.file);
        if (!placed_ || name != file_ || t.line < line_ || t.line > line_ + 8) {
            out_ += "\n#line " + std::to_string(t.line) + " \"" + name + "\"\n";
            file_ = name;
            line_ = t.line;
            placed_ = true;
            return;
        }
        while (line_ < t.line) {
            out_ += '\n';
            ++line_;
        }
    }
    void token(Token const & t) {
        at(t);
        out_ += ' ';
        out_ += t.kind == Token::String ? "\"" + std::string(t.text) + "\"" : scalarOf(t);
    }
    void tokens(TokenList const & all, size_t begin, size_t end) {
        for (size_t i = begin; i < end && i < all.size(); ++i)
            if (all[i].kind != Token::End) token(all[i]);
    }
    void run(std::vector<Token> const & all) {
        for (Token const & t : all) token(t);
    }
    void text(std::string const & s) { out_ += s; }
    std::string const & result() const { return out_; }

private:
    std::string out_;
    std::string file_;
    std::string const memory_ = "memory";
    int line_ = 0;
    bool placed_ = false;
};

std::string placeOf(Token const & t) {
    return (t.file.empty() ? std::string("memory") : std::string(t.file)) + "(" + std::to_string(t.line) + ")";
}

// Registers a value takes: a register per scalar, vector, matrix column (row
// for row_major) and array element; struct members each of their own.
UINT registerCount(Parameter const & p, bool rowMajor) {
    if (p.elements) return p.children.empty() ? 0 : p.elements * registerCount(*p.children[0], rowMajor);
    if (p.cls == D3DXPC_STRUCT) {
        UINT total = 0;
        for (auto const & member : p.children) total += registerCount(*member, false);
        return total;
    }
    if (p.cls == D3DXPC_MATRIX_COLUMNS || p.cls == D3DXPC_MATRIX_ROWS) return rowMajor ? p.rows : p.columns;
    return 1;
}

// The name of a variable's type as written for structs and samplers; ""
// for an unnamed struct.
std::string typeName(TokenList const & tokens, SourcePiece const & v) {
    return v.typeAt == SourcePiece::kNone ? std::string() : std::string(tokens.textAt(v.typeAt));
}

// Float types throughout: Direct3D 9's constant registers hold int and bool
// values as floats, and one register file holds them all.
std::string typeText(TokenList const & tokens, SourcePiece const & v) {
    if (v.cls == D3DXPC_STRUCT) return typeName(tokens, v);
    if (v.cls == D3DXPC_SCALAR || (v.cls == D3DXPC_VECTOR && v.columns == 1)) return "float";
    if (v.cls == D3DXPC_VECTOR) return "float" + std::to_string(v.columns);
    return "float" + std::to_string(v.rows) + "x" + std::to_string(v.columns);
}

bool registerNumber(TokenList const & tokens, SourcePiece const & v, char kind, UINT & number) {
    if (v.registerAt == SourcePiece::kNone) return false;
    std::string const reg(tokens.textAt(v.registerAt));
    if (reg.size() < 2 || std::tolower(static_cast<unsigned char>(reg[0])) != kind) return false;
    for (size_t i = 1; i < reg.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(reg[i]))) return false;
    number = static_cast<UINT>(std::atoi(reg.c_str() + 1));
    return number < 4096;
}

void identifiersOf(std::string const & text, std::set<std::string, std::less<>> & out) {
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
            continue;
        }
        if (!word.empty() && !std::isdigit(static_cast<unsigned char>(word[0]))) out.insert(word);
        word.clear();
    }
}

// One parameter of a function: its tokens, its name, whether it is uniform.
struct FunctionParameter {
    size_t begin, end;
    std::string name;
    bool isUniform = false;
    // A parameter without a name gets one after this token (the front end
    // crashes on an entry's unnamed parameter); npos: it has one.
    size_t nameAfter = std::string::npos;
};

bool parameterModifier(std::string_view w) {
    return w == "in" || w == "out" || w == "inout" || w == "uniform" || w == "const" || w == "row_major" ||
           w == "column_major" || w == "centroid" || w == "linear" || w == "noperspective" ||
           w == "nointerpolation";
}

std::vector<FunctionParameter> parametersOf(TokenList const & tokens, SourcePiece const & f) {
    std::vector<FunctionParameter> out;
    size_t start = f.open + 1;
    int depth = 0, angles = 0;
    for (size_t i = f.open + 1; i <= f.close; ++i) {
        Token const & t = tokens[i];
        // vector<float, 2> and matrix<float, 2, 3>: their commas part no parameters.
        if (t.is("<") && i > 0 && tokens.kindAt(i - 1) == Token::Identifier && genericTypeWord(tokens.textAt(i - 1)))
            ++angles;
        if (t.is(">") && angles > 0) --angles;
        if (t.is("(") || t.is("[") || t.is("{")) ++depth;
        if ((t.is(")") || t.is("]") || t.is("}")) && i < f.close) --depth;
        if (!((t.is(",") && depth == 0 && angles == 0) || i == f.close)) continue;
        if (i > start) {
            FunctionParameter p{start, i, "", false};
            int words = 0;
            size_t last = start;
            for (size_t k = start; k < i; ++k) {
                Token const & w = tokens[k];
                if (w.is(":") || w.is("=") || w.is("[")) break;
                if (w.is("<")) {
                    while (k < i && !tokens[k].is(">")) ++k;
                    continue;
                }
                last = k;
                if (w.kind == Token::Identifier) {
                    if (w.text == "uniform") p.isUniform = true;
                    if (!parameterModifier(w.text)) ++words;
                    p.name = w.text;
                }
            }
            if (words == 1 && !(i - start == 1 && tokens[start].text == "void")) {
                p.name = "fx_unnamed" + std::to_string(out.size());
                p.nameAfter = last;
            }
            if (!(p.end - p.begin == 1 && tokens[p.begin].text == "void")) out.push_back(p);
        }
        start = i + 1;
    }
    return out;
}

// A declaration of statics and constants cut into its type and declarators.
struct Declarator {
    size_t begin, end;     // the declarator's tokens
    size_t name;           // its name's token
    size_t init = 0;       // first token of its initialiser; 0: none
};

bool splitDeclaration(TokenList const & tokens, SourcePiece const & piece, size_t & typeEnd,
                      std::vector<Declarator> & out) {
    size_t end = piece.end;
    if (end > piece.begin && tokens[end - 1].is(";")) --end;
    // The first name: the identifier before the first of = , ; [ : at depth 0.
    typeEnd = piece.begin;
    for (size_t i = piece.begin; i < end; ++i) {
        Token const & t = tokens[i];
        if (t.is("=") || t.is(",") || t.is("[") || t.is(":") || t.is("<")) break;
        if (t.kind == Token::Identifier) typeEnd = i;
    }
    if (typeEnd == piece.begin) return false;
    size_t from = typeEnd;
    int depth = 0;
    Declarator d{from, 0, from};
    for (size_t i = from; i <= end; ++i) {
        Token const & t = tokens[i];
        if (i < end && (t.is("(") || t.is("[") || t.is("{"))) ++depth;
        if (i < end && (t.is(")") || t.is("]") || t.is("}"))) --depth;
        if (i < end && depth == 0 && t.is("=") && !d.init) d.init = i + 1;
        if (i == end || (depth == 0 && t.is(","))) {
            d.end = i;
            if (tokens[d.begin].kind != Token::Identifier) return false;
            out.push_back(d);
            d = Declarator{i + 1, 0, i + 1};
        }
    }
    return !out.empty();
}

// Names the tokens assign to (not members of that name): a name, then
// indexes and members, then an assignment; or ++ / -- either side. And
// names read whole, not indexed (`whole`).
void assignedNames(TokenList const & tokens, size_t begin, size_t end, std::set<std::string_view> & assigned,
                   std::set<std::string_view> & whole) {
    static char const * const ops[] = {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "++", "--"};
    // The ']' of each '[', matched once: indices nested in indices are
    // passed over in one step.
    std::vector<size_t> closing(end > begin ? end - begin : 0, end);
    std::vector<size_t> open;
    for (size_t i = begin; i < end; ++i) {
        std::string_view t = tokens.textAt(i);
        if (t == "[") {
            open.push_back(i);
        } else if (t == "]" && !open.empty()) {
            closing[open.back() - begin] = i;
            open.pop_back();
        }
    }
    for (size_t i = begin; i < end; ++i) {
        if (tokens.kindAt(i) != Token::Identifier) continue;
        if (i > begin && tokens.textAt(i - 1) == ".") continue;
        std::string_view name = tokens.textAt(i);
        if (i + 1 < end && tokens.textAt(i + 1) != "[") whole.insert(name);
        if (i > begin && (tokens.textAt(i - 1) == "++" || tokens.textAt(i - 1) == "--")) {
            assigned.insert(name);
            continue;
        }
        // What follows the name's indices and members.
        size_t k = i + 1;
        while (k < end) {
            std::string_view t = tokens.textAt(k);
            if (t == "[") k = closing[k - begin];
            else if (t == "." && k + 1 < end && tokens.kindAt(k + 1) == Token::Identifier) ++k;
            else break;
            ++k;
        }
        if (k >= end || tokens.kindAt(k) != Token::Punct) continue;
        for (char const * o : ops)
            if (tokens.textAt(k) == o) assigned.insert(name);
    }
}

// Words a statement or an expression starts with that name no type.
bool statementStarter(std::string_view w) {
    return w == "return" || w == "else" || w == "do" || w == "case" || w == "if" || w == "while" || w == "for" ||
           w == "switch" || w == "in" || w == "out" || w == "inout";
}

// The type word of a parameter: its first word that is no modifier.
std::string_view typeWordOf(TokenList const & tokens, FunctionParameter const & p) {
    for (size_t k = p.begin; k < p.end; ++k)
        if (tokens.kindAt(k) == Token::Identifier && !parameterModifier(tokens.textAt(k))) return tokens.textAt(k);
    return {};
}

bool kindlessSampler(std::string_view type) {
    std::string lower(type);
    for (char & c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "sampler" || lower == "samplerstate";
}

// A global sampler's type as the front end spells it, from its parameter
// type (the effect takes `Sampler2D` as it takes `sampler2D`); "" for the
// kind-less sampler, whose kind comes from its use.
std::string samplerSpelling(D3DXPARAMETER_TYPE type) {
    switch (type) {
    case D3DXPT_SAMPLER1D: return "sampler1D";
    case D3DXPT_SAMPLER2D: return "sampler2D";
    case D3DXPT_SAMPLER3D: return "sampler3D";
    case D3DXPT_SAMPLERCUBE: return "samplerCUBE";
    default: return "";
    }
}

// Kinds of samplers declared without one, from their use: a name read by
// texCUBE is a cube, by tex3D a volume, by tex1D one-dimensional; a name
// passed to a function takes the kind that function's parameter takes.
class SamplerKinds {
public:
    SamplerKinds(TokenList const & tokens, std::vector<SourcePiece const *> const & code) : tokens_(tokens) {
        // Every name passed whole to a call, with the callee and its place;
        // brackets matched with a stack in one pass.
        for (SourcePiece const * f : code) {
            struct Open {
                std::string_view callee;
                size_t index;
            };
            std::vector<Open> open;
            for (size_t i = f->open; i < f->end; ++i) {
                std::string_view t = tokens.textAt(i);
                Token::Kind kind = tokens.kindAt(i);
                if (kind == Token::Punct && (t == "(" || t == "[" || t == "{")) {
                    bool call = t == "(" && i > 0 && tokens.kindAt(i - 1) == Token::Identifier;
                    open.push_back({call ? tokens.textAt(i - 1) : std::string_view(), 0});
                } else if (kind == Token::Punct && (t == ")" || t == "]" || t == "}")) {
                    if (!open.empty()) open.pop_back();
                } else if (kind == Token::Punct && t == "," && !open.empty()) {
                    ++open.back().index;
                } else if (kind == Token::Identifier && !open.empty() && !open.back().callee.empty() &&
                           (tokens.textAt(i - 1) == "(" || tokens.textAt(i - 1) == ",") &&
                           (tokens.textAt(i + 1) == ")" || tokens.textAt(i + 1) == ",")) {
                    uses_.push_back({f, open.back().callee, open.back().index, t});
                }
            }
            std::vector<FunctionParameter> const params = parametersOf(tokens, *f);
            for (size_t k = 0; k < params.size(); ++k)
                if (kindlessSampler(typeWordOf(tokens, params[k]))) {
                    parameters_[f].push_back({params[k].name, k});
                    kindless_ = true;
                }
        }
        // A parameter passed on takes the kind of the one it is passed to;
        // a few rounds reach through the calls real shaders nest.
        for (int round = 0; round < 16 && kindless_; ++round) {
            bool changed = false;
            for (Use const & u : uses_) {
                auto own = parameters_.find(u.in);
                if (own == parameters_.end()) continue;
                for (auto const & named : own->second) {
                    if (named.first != u.argument) continue;
                    std::string & kind = kinds_[{std::string(tokens.textAt(u.in->nameAt)), named.second}];
                    std::string const found = kindOfCall(u.callee, u.index);
                    if (kind.empty() && !found.empty()) {
                        kind = found;
                        changed = true;
                    }
                }
            }
            if (!changed) break;
        }
    }

    // The kind of a global sampler named `name`.
    std::string global(std::string_view name) const {
        for (Use const & u : uses_)
            if (u.argument == name && !isParameterOf(u.in, name)) {
                std::string kind = kindOfCall(u.callee, u.index);
                if (!kind.empty()) return kind;
            }
        return "sampler2D";
    }

    // The type parameter `k` of `f` takes, "" when it has a kind of its own.
    std::string parameter(SourcePiece const & f, size_t k) const {
        auto own = parameters_.find(&f);
        if (own == parameters_.end()) return {};
        bool listed = false;
        for (auto const & named : own->second) listed = listed || named.second == k;
        if (!listed) return {};
        auto kind = kinds_.find({std::string(tokens_.textAt(f.nameAt)), k});
        return kind == kinds_.end() || kind->second.empty() ? "sampler2D" : kind->second;
    }

private:
    struct Use {
        SourcePiece const * in;
        std::string_view callee;
        size_t index;
        std::string_view argument;
    };

    std::string kindOfCall(std::string_view callee, size_t index) const {
        if (callee.substr(0, 7) == "texCUBE") return index == 0 ? "samplerCUBE" : "";
        if (callee.substr(0, 5) == "tex3D") return index == 0 ? "sampler3D" : "";
        if (callee.substr(0, 5) == "tex1D") return index == 0 ? "sampler1D" : "";
        if (callee.substr(0, 5) == "tex2D") return index == 0 ? "sampler2D" : "";
        auto kind = kinds_.find({std::string(callee), index});
        return kind == kinds_.end() ? std::string() : kind->second;
    }

    bool isParameterOf(SourcePiece const * f, std::string_view name) const {
        auto own = parameters_.find(f);
        if (own == parameters_.end()) return false;
        for (auto const & named : own->second)
            if (named.first == name) return true;
        return false;
    }

    TokenList const & tokens_;
    std::vector<Use> uses_;
    // Each function's kind-less sampler parameters: name and place.
    std::map<SourcePiece const *, std::vector<std::pair<std::string, size_t>>> parameters_;
    bool kindless_ = false;
    std::map<std::pair<std::string, size_t>, std::string> kinds_;
};

// Whether an argument of a compile matches a uniform parameter's type word:
// a constructor of that type, a parameter of that shape, or a literal number
// of that kind.
bool argumentFits(Model const & model, std::string const & argument, std::string_view type) {
    size_t const open = argument.find('(');
    if (open != std::string::npos) return open > 0 && argument.compare(0, open, type) == 0;
    bool const number = !argument.empty() && argument.find_first_not_of("0123456789.eEfh+-") == std::string::npos;
    if (number) {
        bool const integer = argument.find_first_not_of("0123456789+-") == std::string::npos;
        return integer ? type == "int" || type == "uint" || type == "dword" || type == "bool"
                       : type == "float" || type == "half" || type == "double";
    }
    size_t const found = model.parameterNames.find(argument, [&](size_t i) -> std::string_view {
        return model.parameters[i]->name;
    });
    if (found == NameIndex::kNone) return false;
    Parameter const & p = *model.parameters[found];
    std::string base = p.type == D3DXPT_BOOL ? "bool" : p.type == D3DXPT_INT ? "int" : "float";
    std::string shape = base;
    if (p.cls == D3DXPC_VECTOR) shape += std::to_string(p.columns);
    if (p.cls == D3DXPC_MATRIX_ROWS || p.cls == D3DXPC_MATRIX_COLUMNS)
        shape += std::to_string(p.rows) + "x" + std::to_string(p.columns);
    return type == shape;
}

// Words of an argument given to a uniform parameter, with reserved names renamed.
std::string argumentText(std::string const & text) {
    std::string out, word;
    for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
            continue;
        }
        out += word.empty() || std::isdigit(static_cast<unsigned char>(word[0])) ? word : rewrittenName(word);
        word.clear();
        if (i < text.size()) out += c;
    }
    return out;
}

}  // namespace

bool shaderSource(TokenList const & tokens, Model const & model, std::string const & entry,
                  std::vector<std::string> const & arguments, bool pixel, std::string & source,
                  std::string & compileEntry, std::string & error) {
    // What each piece declares, by name.
    std::multimap<std::string, SourcePiece const *, std::less<>> declares;
    std::map<SourcePiece const *, std::pair<size_t, std::vector<Declarator>>> declarations;
    for (SourcePiece const & piece : model.source) {
        if (piece.kind != SourcePiece::Verbatim) {
            declares.insert({std::string(tokens.textAt(piece.nameAt)), &piece});
            continue;
        }
        if (piece.begin + 1 < piece.end && tokens.textAt(piece.begin) == "struct") {
            if (tokens.kindAt(piece.begin + 1) == Token::Identifier)
                declares.insert({std::string(tokens.textAt(piece.begin + 1)), &piece});
            continue;
        }
        auto & d = declarations[&piece];
        if (!splitDeclaration(tokens, piece, d.first, d.second)) {
            declarations.erase(&piece);
            // Unknown form: kept whenever anything is.
            declares.insert({std::string(), &piece});
            continue;
        }
        for (Declarator const & one : d.second) declares.insert({std::string(tokens.textAt(one.name)), &piece});
    }
    // The entry: of its overloads with a body, the one whose uniform
    // parameters the compile's arguments fit best (their count first, then
    // their types); the last declared on a tie, as without overloads.
    auto entryAt = declares.equal_range(entry);
    SourcePiece const * entryPiece = nullptr;
    size_t definitions = 0;
    int best = -1;
    for (auto it = entryAt.first; it != entryAt.second; ++it) {
        SourcePiece const & f = *it->second;
        if (f.kind != SourcePiece::Function) continue;
        if (f.close + 1 < f.end && !tokens[f.close + 1].is(";")) ++definitions;
        else if (f.close + 1 < f.end) continue;   // a prototype
        int score = 0;
        size_t argument = 0;
        for (FunctionParameter const & p : parametersOf(tokens, f)) {
            if (!p.isUniform) continue;
            if (argument < arguments.size() && argumentFits(model, arguments[argument], typeWordOf(tokens, p)))
                ++score;
            ++argument;
        }
        if (argument == arguments.size()) score += 1000;
        if (score >= best) {
            best = score;
            entryPiece = &f;
        }
    }
    if (!entryPiece) {
        error = "error: the entry '" + entry + "' is not a function of the effect\n";
        return false;
    }

    // What the entry reaches: names used, the pieces declaring them, theirs.
    std::set<std::string, std::less<>> used;
    std::set<SourcePiece const *> reached;
    std::vector<std::string> pending{entry, std::string()};
    for (std::string const & a : arguments) {
        std::set<std::string, std::less<>> words;
        identifiersOf(a, words);
        pending.insert(pending.end(), words.begin(), words.end());
    }
    while (!pending.empty()) {
        std::string name = std::move(pending.back());
        pending.pop_back();
        if (!used.insert(name).second) continue;
        auto range = declares.equal_range(name);
        for (auto it = range.first; it != range.second; ++it) {
            SourcePiece const & piece = *it->second;
            if (!reached.insert(&piece).second) continue;
            if (piece.kind == SourcePiece::Variable) {
                if (piece.typeAt != SourcePiece::kNone) pending.emplace_back(tokens.textAt(piece.typeAt));
                continue;
            }
            for (size_t i = piece.begin; i < piece.end; ++i)
                if (tokens.kindAt(i) == Token::Identifier && !used.count(tokens.textAt(i)))
                    pending.emplace_back(tokens.textAt(i));
        }
    }
    std::vector<SourcePiece const *> code;
    for (SourcePiece const & piece : model.source)
        if (piece.kind == SourcePiece::Function && reached.count(&piece)) code.push_back(&piece);
    // HLSL has no functions inside functions (the front end takes them, and
    // fails on them as entries): a type, a name and '(' in a body declare one.
    for (SourcePiece const * f : code) {
        size_t body = f->close + 1;
        while (body < f->end && !tokens[body].is("{")) ++body;
        for (size_t i = body + 2; i + 1 < f->end; ++i) {
            if (tokens.textAt(i + 1) != "(" || tokens.kindAt(i) != Token::Identifier ||
                tokens.kindAt(i - 1) != Token::Identifier || statementStarter(tokens.textAt(i - 1)))
                continue;
            error = placeOf(tokens[i]) + ": error: '" + std::string(tokens.textAt(i)) +
                    "' is declared inside the function '" + std::string(tokens.textAt(f->nameAt)) + "'\n";
            return false;
        }
    }

    // Registers: explicit ones first, then the rest in declaration order.
    auto nameOf = [&](SourcePiece const & v) { return tokens.textAt(v.nameAt); };
    auto parameterName = [&](size_t i) -> std::string_view { return model.parameters[i]->name; };
    UINT const limit = pixel ? 224 : 256;
    std::vector<bool> constantTaken(limit, false), samplerTaken(16, false);
    std::map<SourcePiece const *, UINT> assigned;
    auto countOf = [&](SourcePiece const & v) {
        size_t const found = model.parameterNames.find(nameOf(v), parameterName);
        return found == NameIndex::kNone
                   ? 1u
                   : std::max(1u, registerCount(*model.parameters[found], v.majority == SourcePiece::RowMajor));
    };
    for (int explicitPass = 1; explicitPass >= 0; --explicitPass) {
        for (SourcePiece const & v : model.source) {
            if (v.kind != SourcePiece::Variable || !reached.count(&v)) continue;
            bool sampler = v.type >= D3DXPT_SAMPLER && v.type <= D3DXPT_SAMPLERCUBE;
            bool numeric = v.cls == D3DXPC_STRUCT || v.type == D3DXPT_FLOAT || v.type == D3DXPT_INT ||
                           v.type == D3DXPT_BOOL;
            if (!sampler && !numeric) continue;
            std::vector<bool> & taken = sampler ? samplerTaken : constantTaken;
            UINT count = sampler ? std::max(1u, v.elements) : countOf(v);
            UINT number = 0;
            bool given = registerNumber(tokens, v, sampler ? 's' : 'c', number);
            if (explicitPass != (given ? 1 : 0)) continue;
            if (!given) {
                UINT run = 0;
                for (number = 0; number < taken.size(); ++number) {
                    run = taken[number] ? 0 : run + 1;
                    if (run == count) break;
                }
                number = number + 1 - count;
            }
            if (number + count > taken.size() || number + count < number) {
                error = placeOf(tokens[v.begin]) + ": error: '" + std::string(nameOf(v)) + "' does not fit in the " +
                        (sampler ? "samplers" : "constant registers") + " of a " + (pixel ? "pixel" : "vertex") +
                        " shader\n";
                return false;
            }
            for (UINT r = number; r < number + count; ++r) taken[r] = true;
            assigned[&v] = number;
        }
    }

    // Names whose values the entry sets before it runs: parameters the code
    // assigns to (the shader's own copy), then statics whose initialisers
    // call functions or read such names (the front end cannot run them
    // before the entry).
    std::set<std::string, std::less<>> late;
    std::string starts;
    std::set<std::string_view> assignedTo, readWhole;
    for (SourcePiece const * f : code) assignedNames(tokens, f->begin, f->end, assignedTo, readWhole);
    for (SourcePiece const & v : model.source) {
        if (v.kind != SourcePiece::Variable || !assigned.count(&v)) continue;
        if (v.type >= D3DXPT_SAMPLER && v.type <= D3DXPT_SAMPLERCUBE) continue;
        std::string_view name = nameOf(v);
        // A whole array, handed to the entry or to a function, is read from
        // a copy too: the translator cannot pass constant registers as an
        // array value.
        bool passedWhole = v.elements && (readWhole.count(name) ||
                                          std::find(arguments.begin(), arguments.end(), name) != arguments.end());
        if (!assignedTo.count(name) && !passedWhole) continue;
        late.emplace(name);
        std::string own = rewrittenName(std::string(name));
        if (!v.elements) starts += " " + own + " = fxu_" + own + ";";
        for (UINT e = 0; e < v.elements; ++e) {
            std::string index = "[" + std::to_string(e) + "]";
            starts += " " + own + index + " = fxu_" + own + index + ";";
        }
    }
    std::set<std::pair<SourcePiece const *, size_t>> moved;
    for (SourcePiece const & piece : model.source) {
        auto d = declarations.find(&piece);
        if (d == declarations.end() || !reached.count(&piece)) continue;
        for (size_t k = 0; k < d->second.second.size(); ++k) {
            Declarator const & one = d->second.second[k];
            if (!one.init || tokens.textAt(one.init) == "{") continue;
            bool move = false;
            for (size_t i = one.init; i < one.end && !move; ++i) {
                if (tokens.kindAt(i) != Token::Identifier) continue;
                std::string_view w = tokens.textAt(i);
                if (late.count(w)) move = true;
                auto range = declares.equal_range(w);
                for (auto it = range.first; it != range.second; ++it)
                    move = move || (it->second->kind == SourcePiece::Function && tokens.textAt(i + 1) == "(");
            }
            if (!move) continue;
            moved.insert({&piece, k});
            late.emplace(tokens.textAt(one.name));
        }
    }

    Writer w;
    std::deque<std::string> made;
    RewriteNeeds needs;
    FormNeeds formNeeds;
    // Tokens [begin, end) rewritten, after `before` (kept when `keep` says so).
    // Unnamed parameters' names go after the tokens `named` holds.
    std::map<size_t, std::string> named;
    // Tokens written as other text: kind-less sampler parameters as the kind their use needs.
    std::map<size_t, std::string> retyped;
    SamplerKinds const samplerKinds(tokens, code);
    auto rewritten = [&](size_t begin, size_t end, std::vector<std::pair<size_t, size_t>> const & before = {},
                         bool (*keep)(Token const &) = nullptr, bool global = false) {
        ShaderTokens piece;
        piece.made = &made;
        piece.global = global;
        auto add = [&](size_t from, size_t to) {
            to = std::min(to, tokens.size());
            if (from < to) piece.tokens.reserve(piece.tokens.size() + (to - from));
            auto name = named.lower_bound(from);
            for (size_t i = from; i < to; ++i) {
                auto other = retyped.find(i);
                if (other != retyped.end()) piece.tokens.push_back(piece.make(tokens[i], Token::Identifier, other->second));
                else if (tokens.kindAt(i) != Token::End && (!keep || keep(tokens[i]))) piece.tokens.push_back(tokens[i]);
                if (name == named.end() || name->first != i) continue;
                piece.tokens.push_back(piece.make(tokens[i], Token::Identifier, name->second));
                ++name;
            }
        };
        for (auto const & range : before) add(range.first, range.second);
        add(begin, end);
        rewriteForms(piece, formNeeds);
        rewriteShaderTokens(piece, needs);
        return std::move(piece.tokens);
    };
    Writer body;
    std::string initialisers;
    for (SourcePiece const & piece : model.source) {
        if (piece.kind != SourcePiece::Function || !reached.count(&piece)) continue;
        std::vector<FunctionParameter> const params = parametersOf(tokens, piece);
        for (size_t k = 0; k < params.size(); ++k) {
            FunctionParameter const & p = params[k];
            if (p.nameAfter != std::string::npos) named[p.nameAfter] = p.name;
            std::string const kind = samplerKinds.parameter(piece, k);
            for (size_t i = p.begin; i < p.end && !kind.empty(); ++i)
                if (tokens.kindAt(i) == Token::Identifier && !parameterModifier(tokens.textAt(i))) {
                    retyped[i] = kind;
                    break;
                }
        }
    }
    // Functions called before their definition (their prototype came
    // first) are declared before the function calling them.
    std::multimap<std::string_view, SourcePiece const *> functionsNamed;
    for (SourcePiece const * f : code) functionsNamed.insert({tokens.textAt(f->nameAt), f});
    std::set<std::string_view> declaredFunctions;
    auto declareCalled = [&](SourcePiece const & caller) {
        declaredFunctions.insert(tokens.textAt(caller.nameAt));
        for (size_t i = caller.close + 1; i + 1 < caller.end; ++i) {
            if (tokens.kindAt(i) != Token::Identifier || tokens.textAt(i + 1) != "(") continue;
            std::string_view name = tokens.textAt(i);
            auto range = functionsNamed.equal_range(name);
            if (range.first == range.second || !declaredFunctions.insert(name).second) continue;
            for (auto it = range.first; it != range.second; ++it) {
                SourcePiece const & f = *it->second;
                size_t open = f.close + 1;
                while (open < f.end && !tokens[open].is("{")) ++open;
                if (f.staticBefore) body.text(" static");
                body.run(rewritten(f.begin, open));
                body.text(";");
            }
        }
    };
    for (SourcePiece const & piece : model.source) {
        if (!reached.count(&piece)) continue;
        auto d = declarations.find(&piece);
        if (piece.kind == SourcePiece::Function) declareCalled(piece);
        if (piece.kind != SourcePiece::Variable && d == declarations.end()) {
            if (piece.staticBefore && piece.begin < piece.end) body.at(tokens[piece.begin]);
            if (piece.staticBefore) body.text("static ");
            body.run(rewritten(piece.begin, piece.end));
            if (piece.semicolonAfter) body.text(";");
            continue;
        }
        if (piece.kind != SourcePiece::Variable) {
            // Each declarator a declaration of its own; a moved one without
            // its initialiser (nor const), which the entry runs instead.
            size_t typeEnd = d->second.first;
            for (size_t k = 0; k < d->second.second.size(); ++k) {
                Declarator const & one = d->second.second[k];
                bool late = moved.count({&piece, k}) != 0;
                if (piece.staticBefore) body.text(" static");
                auto notConst = [](Token const & t) { return t.text != "const"; };
                body.run(rewritten(one.begin, late ? one.init - 1 : one.end, {{piece.begin, typeEnd}},
                                   late ? +notConst : nullptr, true));
                body.text(";");
                if (late) {
                    Writer init;
                    init.run(rewritten(one.name, one.end));
                    initialisers += init.result() + ";";
                }
            }
            continue;
        }
        bool sampler = piece.type >= D3DXPT_SAMPLER && piece.type <= D3DXPT_SAMPLERCUBE;
        bool numeric = piece.cls == D3DXPC_STRUCT || piece.type == D3DXPT_FLOAT || piece.type == D3DXPT_INT ||
                       piece.type == D3DXPT_BOOL;
        auto reg = assigned.find(&piece);
        if ((!sampler && !numeric) || reg == assigned.end()) continue;
        if (piece.cls == D3DXPC_STRUCT && piece.typeAt == SourcePiece::kNone) continue;
        body.at(tokens[piece.begin]);
        // A static or struct of the parameter's name, one an array and the
        // other not: HLSL refuses the redefinition, and the front end ends
        // the process on it.
        if (auto same = needs.globalNames.find(nameOf(piece));
            same != needs.globalNames.end() && same->second != (piece.elements != 0) && needs.error.empty())
            needs.error = placeOf(tokens[piece.nameAt]) + ": error: redefinition of '" + std::string(nameOf(piece)) + "'\n";
        std::string const name = rewrittenName(std::string(nameOf(piece)));
        std::string const majority = piece.majorityText();
        std::string array = piece.elements ? "[" + std::to_string(piece.elements) + "]" : "";
        std::string type = sampler ? samplerSpelling(static_cast<D3DXPARAMETER_TYPE>(piece.type)) : typeText(tokens, piece);
        if (piece.cls == D3DXPC_MATRIX_ROWS || piece.cls == D3DXPC_MATRIX_COLUMNS) {
            // A matrix with a dimension of 1 is the vector (or scalar) of its numbers.
            int size = piece.rows * piece.columns;
            if (piece.rows == 1 || piece.columns == 1) {
                type = size == 1 ? "float" : "float" + std::to_string(size);
                needs.oneDimension[name] = {piece.rows, piece.columns};
            } else if (!piece.elements) {
                needs.matrices[name] = {static_cast<int>(piece.rows), static_cast<int>(piece.columns)};
            }
        }
        if (sampler && type.empty()) type = samplerKinds.global(nameOf(piece));
        if (piece.cls == D3DXPC_STRUCT) type = rewrittenName(type);
        if (sampler) {
            body.text(" " + type + " " + name + array + " : register(s" + std::to_string(reg->second) + ");");
        } else if (late.count(nameOf(piece))) {
            body.text(" " + majority + " " + type + " fxu_" + name + array + " : register(c" +
                      std::to_string(reg->second) + "); static " + majority + " " + type + " " + name + array + ";");
        } else {
            body.text(" " + majority + " " + type + " " + name + array + " : register(c" +
                      std::to_string(reg->second) + ");");
        }
    }
    starts += initialisers;

    compileEntry = entry;
    std::vector<FunctionParameter> params = parametersOf(tokens, *entryPiece);
    size_t uniforms = 0;
    for (FunctionParameter const & p : params) uniforms += p.isUniform ? 1 : 0;
    if (uniforms != arguments.size() && definitions > 1) {
        error = placeOf(tokens[entryPiece->nameAt]) + ": error: no overload of '" + entry + "' takes " +
                std::to_string(arguments.size()) + " uniform argument" + (arguments.size() == 1 ? "" : "s") +
                ", as the compile gives\n";
        return false;
    }
    if (uniforms != arguments.size()) {
        error = placeOf(tokens[entryPiece->nameAt]) + ": error: '" + entry + "' takes " + std::to_string(uniforms) +
                " uniform argument" + (uniforms == 1 ? "" : "s") + ", the compile gives " +
                std::to_string(arguments.size()) + "\n";
        return false;
    }
    // An overloaded entry is compiled through a wrapper of its own name,
    // whose call the front end resolves among the overloads.
    if (uniforms || !starts.empty() || definitions > 1) {
        // RET entry_fx(varying parameters) : SEMANTIC { starts; return entry(..., literal, ...); }
        compileEntry = entry + "_fx";
        body.at(tokens[entryPiece->begin]);
        bool returns = true;
        std::vector<Token> head;
        for (Token const & t : rewritten(entryPiece->begin, entryPiece->nameAt)) {
            if (t.kind == Token::Identifier && (t.text == "inline" || t.text == "static")) continue;
            if (t.text == "void") returns = false;
            head.push_back(t);
        }
        body.run(head);
        body.text(" " + compileEntry + "(");
        std::string call = entry + "(";
        size_t argument = 0;
        bool firstVarying = true;
        for (size_t k = 0; k < params.size(); ++k) {
            FunctionParameter const & p = params[k];
            if (k) call += ", ";
            if (p.isUniform) {
                std::string const a = argumentText(arguments[argument++]);
                bool word = !a.empty() && std::all_of(a.begin(), a.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                });
                call += word ? a : "(" + a + ")";
                continue;
            }
            call += rewrittenName(p.name);
            if (!firstVarying) body.text(",");
            firstVarying = false;
            body.run(rewritten(p.begin, p.end));
        }
        body.text(")");
        size_t open = entryPiece->close + 1;
        while (open < entryPiece->end && !tokens[open].is("{")) ++open;
        body.run(rewritten(entryPiece->close + 1, open));
        body.text(std::string(" {") + starts + " " + (returns ? "return " : "") + call + "); }\n");
    }
    if (!needs.error.empty()) {
        error = needs.error;
        return false;
    }
    w.text(rewriteHelpers(needs));
    w.text(formHelpers(formNeeds));
    w.text(body.result());
    source = w.result();
    return true;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
