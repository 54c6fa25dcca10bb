#pragma once
// What an effect file declares: parameters (with their values), techniques
// and passes. Built by the effect parser, owned by the effect (shared
// parameters by the pool).
#include <d3dx9.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

struct Parameter;

// `State[index] = value;` in a pass or a sampler_state block.
struct Assignment {
    std::string state;
    UINT index = 0;
    std::string text;   // value tokens joined by spaces
    std::string parameter;   // referenced parameter, "" if none
    int element = -1;   // p[element]
    std::string profile;   // compile target profile, "" if none
    std::string entry;
    std::vector<std::string> arguments;   // compile ... entry(arguments), each as text
    bool isNull = false;   // NULL / null
    // Constant value when the value is a number, a boolean or a list of
    // names joined by '|' (resolved against the state's names when applied).
    std::vector<std::string> names;
    bool hasNumber = false;
    double number = 0.0;
    int line = 0;
};

// One node of a parameter tree: a leaf (scalar, vector, matrix, string,
// texture, sampler, shader), a struct with members, or an array with
// elements. Leaves hold their value; the address of a node is its handle.
struct Parameter {
    ~Parameter();

    std::string name;
    std::string semantic;
    D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    UINT rows = 1;
    UINT columns = 1;
    UINT elements = 0;
    DWORD flags = 0;
    // Struct members, or array elements when elements > 0.
    std::vector<std::unique_ptr<Parameter>> children;
    std::vector<std::unique_ptr<Parameter>> annotations;

    // Leaf values: rows * columns 32-bit numbers (BOOL, INT or float) in row order.
    std::vector<DWORD> numbers;
    std::string string;
    IDirect3DBaseTexture9 * texture = nullptr;   // one reference held
    std::vector<Assignment> samplerStates;
    std::string shaderProfile;
    std::string shaderEntry;
    std::vector<std::string> shaderArguments;

    bool isLeaf() const { return cls != D3DXPC_STRUCT && elements == 0; }
    bool isNumeric() const { return type == D3DXPT_BOOL || type == D3DXPT_INT || type == D3DXPT_FLOAT; }
    bool isTexture() const { return type >= D3DXPT_TEXTURE && type <= D3DXPT_TEXTURECUBE; }
    bool isSampler() const { return type >= D3DXPT_SAMPLER && type <= D3DXPT_SAMPLERCUBE; }
    bool isShader() const { return type == D3DXPT_PIXELSHADER || type == D3DXPT_VERTEXSHADER; }
    UINT componentCount() const { return rows * columns; }
    // Bytes of the whole value as GetValue reads it.
    UINT byteSize() const;
    void setTexture(IDirect3DBaseTexture9 * value);
    // Leaves in declaration order (the node itself for a leaf).
    void collectLeaves(std::vector<Parameter *> & out);
    // Same type, shape and member names: what a shared parameter must match.
    bool sameLayout(Parameter const & other) const;
};

struct EffectShader;

struct Pass {
    std::string name;
    std::vector<std::unique_ptr<Parameter>> annotations;
    std::vector<Assignment> assignments;
    // Version token and end token of the pass's shaders (version 0: none).
    DWORD vertexShaderTokens[2] = {0, 0x0000FFFF};
    DWORD pixelShaderTokens[2] = {0, 0x0000FFFF};
    // The compiled shaders the pass sets, null when it sets none.
    std::shared_ptr<EffectShader> vertexShader;
    std::shared_ptr<EffectShader> pixelShader;
};

struct Technique {
    std::string name;
    std::vector<std::unique_ptr<Parameter>> annotations;
    std::vector<std::unique_ptr<Pass>> passes;
};

// A piece of the effect's text as its shaders are compiled from it: tokens
// taken as they are (functions, structs, typedefs, static variables), or one
// declarator of a parameter, which the compile text declares its own way.
struct SourcePiece {
    enum Kind { Verbatim, Variable, Function };
    Kind kind = Verbatim;
    size_t begin = 0;   // tokens [begin, end)
    size_t end = 0;
    std::string prefix;   // text before the tokens
    std::string suffix;   // and after them
    std::string name;
    // Variable: its type and shape, `row_major` / `column_major`, an explicit
    // register ("c4", "s1"), and the type's name for structs and samplers.
    D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    UINT rows = 1;
    UINT columns = 1;
    UINT elements = 0;
    std::string typeName;
    std::string majority;
    std::string reg;
    // Function: the tokens of its name, '(' and ')' of its parameter list.
    size_t nameAt = 0;
    size_t open = 0;
    size_t close = 0;
};

struct Model {
    std::vector<std::shared_ptr<Parameter>> parameters;
    std::vector<std::unique_ptr<Technique>> techniques;
    UINT functions = 0;
    // A piece for each declarator of a large effect: grown without copying.
    std::deque<SourcePiece> source;
};

// Numbers as a leaf stores them.
DWORD storeFloat(D3DXPARAMETER_TYPE type, float value);
float loadFloat(D3DXPARAMETER_TYPE type, DWORD stored);

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
