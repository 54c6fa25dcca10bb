// The text a pass's shader is compiled from. The front end reads HLSL, not
// effects: techniques, sampler_state blocks, textures, strings, annotations
// and initial values of parameters are left out (the effect keeps their
// meaning), parameters the shader uses get the registers the effect framework
// would give them, and a literal given to a uniform parameter is passed by a
// wrapper entry. #line directives keep the file and line of every token.
#include "d3dx9/effect/effect_shaders.h"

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
};

std::vector<FunctionParameter> parametersOf(TokenList const & tokens, SourcePiece const & f) {
    std::vector<FunctionParameter> out;
    size_t start = f.open + 1;
    int depth = 0;
    for (size_t i = f.open + 1; i <= f.close; ++i) {
        Token const & t = tokens[i];
        if (t.is("(") || t.is("[") || t.is("{")) ++depth;
        if ((t.is(")") || t.is("]") || t.is("}")) && i < f.close) --depth;
        if (!((t.is(",") && depth == 0) || i == f.close)) continue;
        if (i > start) {
            FunctionParameter p{start, i, "", false};
            for (size_t k = start; k < i; ++k) {
                Token const & w = tokens[k];
                if (w.is(":") || w.is("=") || w.is("[")) break;
                if (w.kind == Token::Identifier) {
                    if (w.text == "uniform") p.isUniform = true;
                    p.name = w.text;
                }
            }
            if (!(p.end - p.begin == 1 && tokens[p.begin].text == "void")) out.push_back(p);
        }
        start = i + 1;
    }
    return out;
}

}  // namespace

bool shaderSource(TokenList const & tokens, Model const & model, std::string const & entry,
                  std::vector<std::string> const & arguments, bool pixel, std::string & source,
                  std::string & compileEntry, std::string & error) {
    // Functions by name, and what the entry reaches.
    std::multimap<std::string, SourcePiece const *, std::less<>> functions;
    for (SourcePiece const & piece : model.source)
        if (piece.kind == SourcePiece::Function) functions.insert({std::string(tokens.textAt(piece.nameAt)), &piece});
    auto entryAt = functions.find(entry);
    if (entryAt == functions.end()) {
        error = "error: the entry '" + entry + "' is not a function of the effect\n";
        return false;
    }
    SourcePiece const & entryPiece = *entryAt->second;
    std::set<std::string, std::less<>> used;
    for (std::string const & a : arguments) identifiersOf(a, used);
    std::vector<std::string> pending{entry};
    std::set<std::string> visited;
    while (!pending.empty()) {
        std::string name = pending.back();
        pending.pop_back();
        if (!visited.insert(name).second) continue;
        auto range = functions.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            for (size_t i = it->second->begin; i < it->second->end; ++i) {
                Token const & t = tokens[i];
                if (t.kind != Token::Identifier) continue;
                std::string const word(t.text);
                used.insert(word);
                if (functions.count(word) && !visited.count(word)) pending.push_back(word);
            }
    }
    // Statics and constants may be computed from parameters.
    for (SourcePiece const & piece : model.source)
        if (piece.kind == SourcePiece::Verbatim)
            for (size_t i = piece.begin; i < piece.end; ++i)
                if (tokens[i].kind == Token::Identifier) used.emplace(tokens[i].text);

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
            if (v.kind != SourcePiece::Variable || !used.count(nameOf(v))) continue;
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

    Writer w;
    for (SourcePiece const & piece : model.source) {
        if (piece.kind != SourcePiece::Variable) {
            if (piece.staticBefore && piece.begin < piece.end) w.at(tokens[piece.begin]);
            if (piece.staticBefore) w.text("static ");
            w.tokens(tokens, piece.begin, piece.end);
            if (piece.semicolonAfter) w.text(";");
            continue;
        }
        bool sampler = piece.type >= D3DXPT_SAMPLER && piece.type <= D3DXPT_SAMPLERCUBE;
        bool numeric = piece.cls == D3DXPC_STRUCT || piece.type == D3DXPT_FLOAT || piece.type == D3DXPT_INT ||
                       piece.type == D3DXPT_BOOL;
        if ((!sampler && !numeric) || (piece.cls == D3DXPC_STRUCT && piece.typeAt == SourcePiece::kNone)) continue;
        w.at(tokens[piece.begin]);
        std::string const name(nameOf(piece));
        std::string const majority = piece.majorityText();
        auto reg = assigned.find(&piece);
        std::string array = piece.elements ? "[" + std::to_string(piece.elements) + "]" : "";
        if (sampler) {
            std::string type = typeName(tokens, piece);
            if (type == "sampler" || type == "Sampler") type = "sampler2D";
            w.text(" " + type + " " + name + array);
            if (reg != assigned.end()) w.text(" : register(s" + std::to_string(reg->second) + ")");
            w.text(";");
        } else if (reg != assigned.end()) {
            w.text(" " + majority + " " + typeText(tokens, piece) + " " + name + array + " : register(c" +
                   std::to_string(reg->second) + ");");
        } else {
            // Not a register of this shader; declared for code it never calls.
            w.text(" static " + majority + " " + typeText(tokens, piece) + " " + name + array + ";");
        }
    }

    compileEntry = entry;
    std::vector<FunctionParameter> params = parametersOf(tokens, entryPiece);
    size_t uniforms = 0;
    for (FunctionParameter const & p : params) uniforms += p.isUniform ? 1 : 0;
    if (uniforms != arguments.size()) {
        error = placeOf(tokens[entryPiece.nameAt]) + ": error: '" + entry + "' takes " + std::to_string(uniforms) +
                " uniform argument" + (uniforms == 1 ? "" : "s") + ", the compile gives " +
                std::to_string(arguments.size()) + "\n";
        return false;
    }
    if (uniforms) {
        // RET entry_fx(varying parameters) : SEMANTIC { return entry(..., literal, ...); }
        compileEntry = entry + "_fx";
        w.at(tokens[entryPiece.begin]);
        bool returns = true;
        for (size_t i = entryPiece.begin; i < entryPiece.nameAt; ++i) {
            Token const & t = tokens[i];
            if (t.kind == Token::Identifier && (t.text == "inline" || t.text == "static" || t.text == "precise"))
                continue;
            if (t.text == "void") returns = false;
            w.text(" " + scalarOf(t));
        }
        w.text(" " + compileEntry + "(");
        std::string call = entry + "(";
        size_t argument = 0;
        bool firstVarying = true;
        for (size_t k = 0; k < params.size(); ++k) {
            FunctionParameter const & p = params[k];
            if (k) call += ", ";
            if (p.isUniform) {
                call += "(" + arguments[argument++] + ")";
                continue;
            }
            call += p.name;
            if (!firstVarying) w.text(",");
            firstVarying = false;
            for (size_t i = p.begin; i < p.end; ++i)
                w.text(" " + (tokens[i].kind == Token::String ? "\"" + std::string(tokens[i].text) + "\"" : scalarOf(tokens[i])));
        }
        w.text(")");
        size_t body = entryPiece.close + 1;
        while (body < entryPiece.end && !tokens[body].is("{")) w.text(" " + scalarOf(tokens[body++]));
        w.text(std::string(" { ") + (returns ? "return " : "") + call + "); }\n");
    }
    source = w.result();
    return true;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
