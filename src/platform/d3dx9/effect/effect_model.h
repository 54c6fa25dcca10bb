#pragma once
// What an effect file declares: parameters (with their values), techniques
// and passes. Built by the effect parser, owned by the effect (shared
// parameters by the pool).
#include <d3dx9.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

struct Parameter;

// A number of a constant expression. Integer literals and int and bool
// values stay integers through arithmetic, as HLSL keeps them: 7 / 2 is 3.
struct Value {
    double number = 0.0;
    bool integer = false;
};

// `a op b` for op one of + - * / % < (<<) > (>>) & | ^, into out (which may
// be a or b). Integers wrap at 32 bits; the bitwise operators take numbers
// as integers. False for a division or a remainder by zero.
bool combineValues(char op, Value a, Value b, Value & out);
Value negated(Value v);
// `~v`, of v as an integer.
Value complemented(Value v);

// One step of an array index that names parameters (`vs[Bones - 1]`), in
// postfix order.
struct IndexStep {
    enum Op : std::uint8_t { Number, Parameter, Negate, Add, Subtract, Multiply, Divide, Modulo };
    Op op = Number;
    double number = 0.0;
    std::string parameter;
    bool integer = false;   // of a Number
};

// The value of index steps, `valueOf(name)` giving a parameter's Value. A
// division by zero gives 0, and sets *byZero when it is given.
template <typename ValueOf>
Value evaluateIndex(std::vector<IndexStep> const & steps, ValueOf const & valueOf, bool * byZero = nullptr) {
    std::vector<Value> stack;
    for (IndexStep const & s : steps) {
        if (s.op == IndexStep::Number || s.op == IndexStep::Parameter) {
            stack.push_back(s.op == IndexStep::Number ? Value{s.number, s.integer} : valueOf(s.parameter));
            continue;
        }
        if (stack.empty()) return {};
        Value const b = stack.back();
        if (s.op == IndexStep::Negate) {
            stack.back() = negated(b);
            continue;
        }
        stack.pop_back();
        if (stack.empty()) return {};
        Value & a = stack.back();
        char const op = s.op == IndexStep::Add        ? '+'
                        : s.op == IndexStep::Subtract ? '-'
                        : s.op == IndexStep::Multiply ? '*'
                        : s.op == IndexStep::Divide   ? '/'
                                                      : '%';
        if (!combineValues(op, a, b, a)) {
            if (byZero) *byZero = true;
            a = Value{0.0, a.integer && b.integer};
        }
    }
    return stack.empty() ? Value{} : stack.back();
}

// `State[index] = value;` in a pass or a sampler_state block.
struct Assignment {
    std::string state;
    UINT index = 0;
    std::string text;   // value tokens joined by spaces
    std::string parameter;   // referenced parameter, "" if none
    int element = -1;   // p[element]
    // p[index] with an index that names parameters: computed whenever the
    // pass begins, element is then -1.
    std::vector<IndexStep> elementSteps;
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

struct ParameterDetails;

// A parameter's numbers, as a leaf stores them.
template <typename T>
struct NumberSpan {
    T * first = nullptr;
    size_t count = 0;
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T * data() const { return first; }
    T * begin() const { return first; }
    T * end() const { return first + count; }
    T & operator[](size_t i) const { return first[i]; }
};

// Struct members or array elements, held apart: a leaf, which has none,
// pays one pointer for them.
class ParameterList {
public:
    using List = std::vector<std::unique_ptr<Parameter>>;
    using Item = std::unique_ptr<Parameter>;

    size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    Item & operator[](size_t i) { return (*list_)[i]; }
    Item const & operator[](size_t i) const { return (*list_)[i]; }
    Item * begin() { return list_ ? list_->data() : nullptr; }
    Item * end() { return list_ ? list_->data() + list_->size() : nullptr; }
    Item const * begin() const { return list_ ? list_->data() : nullptr; }
    Item const * end() const { return list_ ? list_->data() + list_->size() : nullptr; }
    void reserve(size_t count);
    void push_back(Item item);

private:
    std::unique_ptr<List> list_;
};

// One node of a parameter tree: a leaf (scalar, vector, matrix, string,
// texture, sampler, shader), a struct with members, or an array with
// elements. Leaves hold their value; the address of a node is its handle.
// A large effect is mostly plain numeric parameters, so what only some
// parameters have (a semantic, annotations, a string, texture, sampler or
// shader value) is kept apart and made when first set.
struct Parameter {
    Parameter() = default;
    Parameter(Parameter const &) = delete;
    Parameter & operator=(Parameter const &) = delete;
    ~Parameter();

    std::string name;
    D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    UINT rows = 1;
    UINT columns = 1;
    UINT elements = 0;
    DWORD flags = 0;
    // Struct members, or array elements when elements > 0.
    ParameterList children;

    bool isLeaf() const { return cls != D3DXPC_STRUCT && elements == 0; }
    bool isNumeric() const { return type == D3DXPT_BOOL || type == D3DXPT_INT || type == D3DXPT_FLOAT; }
    bool isTexture() const { return type >= D3DXPT_TEXTURE && type <= D3DXPT_TEXTURECUBE; }
    bool isSampler() const { return type >= D3DXPT_SAMPLER && type <= D3DXPT_SAMPLERCUBE; }
    bool isShader() const { return type == D3DXPT_PIXELSHADER || type == D3DXPT_VERTEXSHADER; }
    UINT componentCount() const { return rows * columns; }
    // Bytes of the whole value as GetValue reads it.
    UINT byteSize() const;
    // Leaves in declaration order (the node itself for a leaf).
    void collectLeaves(std::vector<Parameter *> & out);
    // Same type, shape and member names: what a shared parameter must match.
    bool sameLayout(Parameter const & other) const;

    // Leaf values: rows * columns 32-bit numbers (BOOL, INT or float) in row
    // order, zero until set; none for other nodes. Made once the shape is
    // set, which then stays as it is.
    void makeNumbers();
    NumberSpan<DWORD> numbers() { return {numberData(), numberCount()}; }
    NumberSpan<DWORD const> numbers() const {
        return {const_cast<Parameter *>(this)->numberData(), numberCount()};
    }

    // What only some parameters have; empty values when it was never made.
    std::string const & semantic() const;
    std::vector<std::unique_ptr<Parameter>> const & annotations() const;
    std::string const & string() const;
    IDirect3DBaseTexture9 * texture() const;
    std::vector<Assignment> const & samplerStates() const;
    std::string const & shaderProfile() const;
    std::string const & shaderEntry() const;
    std::vector<std::string> const & shaderArguments() const;
    // The part to change, made on first use.
    ParameterDetails & details();
    void setTexture(IDirect3DBaseTexture9 * value);

private:
    size_t numberCount() const { return isLeaf() && isNumeric() ? componentCount() : 0; }
    DWORD * numberData() { return numberCount() > kNumbersInPlace ? numbersApart_ : numbersInPlace_; }

    // A vector's numbers are held in place, a matrix's apart.
    static constexpr size_t kNumbersInPlace = 4;
    union {
        DWORD numbersInPlace_[kNumbersInPlace];
        DWORD * numbersApart_ = nullptr;   // until makeNumbers(): a parameter refused as too large frees nothing
    };
    std::unique_ptr<ParameterDetails> details_;
};

struct ParameterDetails {
    ParameterDetails() = default;
    ParameterDetails(ParameterDetails const &) = delete;
    ParameterDetails & operator=(ParameterDetails const &) = delete;
    ~ParameterDetails();

    std::string semantic;
    std::vector<std::unique_ptr<Parameter>> annotations;
    std::string string;
    IDirect3DBaseTexture9 * texture = nullptr;   // one reference held
    std::vector<Assignment> samplerStates;
    std::string shaderProfile;
    std::string shaderEntry;
    std::vector<std::string> shaderArguments;
};

// Names to positions in a list its owner keeps (the effect's parameters),
// found by hash. A slot holds the name's hash beside the position, so a
// lookup reads a name only where the hashes agree, and the table grows
// without reading names. The owner gives the names: nameOf(position).
class NameIndex {
public:
    static constexpr size_t kNone = ~size_t(0);

    template <typename NameOf>
    size_t find(std::string_view name, NameOf const & nameOf) const {
        if (slots_.empty()) return kNone;
        std::uint32_t const hash = hashOf(name);
        size_t const mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot const & s = slots_[i];
            if (!s.position) return kNone;
            if (s.hash == hash && nameOf(size_t(s.position - 1)) == name) return s.position - 1;
        }
    }
    // Adds a name or moves it to another position.
    template <typename NameOf>
    void set(std::string_view name, size_t position, NameOf const & nameOf) {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        std::uint32_t const hash = hashOf(name);
        size_t const mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot & s = slots_[i];
            if (s.position && !(s.hash == hash && nameOf(size_t(s.position - 1)) == name)) continue;
            if (!s.position) ++count_;
            s = {static_cast<std::uint32_t>(position + 1), hash};
            return;
        }
    }

private:
    struct Slot {
        std::uint32_t position;   // plus one; 0: empty
        std::uint32_t hash;
    };
    static std::uint32_t hashOf(std::string_view name);
    void grow();

    std::vector<Slot> slots_;   // a power of two of them, at most three quarters used
    size_t count_ = 0;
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
    // A shader taken from an array by an index that names parameters: the
    // assignment, and a shader for each element (null for NULL or asm). The
    // pass chooses when it begins, and the shader above is the one it chose.
    struct Choice {
        using Shaders = std::vector<std::shared_ptr<EffectShader>>;
        Assignment const * assignment = nullptr;
        std::shared_ptr<Shaders const> shaders;   // one list for every pass that chooses from an array
    };
    Choice vertexChoice;
    Choice pixelChoice;
};

struct Technique {
    std::string name;
    std::vector<std::unique_ptr<Parameter>> annotations;
    std::vector<std::unique_ptr<Pass>> passes;
};

// A piece of the effect's text as its shaders are compiled from it: tokens
// taken as they are (functions, structs, typedefs, static variables), or one
// declarator of a parameter, which the compile text declares its own way.
// A large effect has a piece for each declarator, so a piece names tokens by
// their index (an effect has fewer than 2^32 of them) rather than copying text.
struct SourcePiece {
    enum Kind : std::uint8_t { Verbatim, Variable, Function };
    enum Majority : std::uint8_t { NoMajority, RowMajor, ColumnMajor };
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);

    std::uint32_t begin = 0;   // tokens [begin, end)
    std::uint32_t end = 0;
    // The token of its name: a variable's (its first token), a function's.
    std::uint32_t nameAt = 0;
    // Variable: the token of its type's name for structs and samplers (kNone:
    // an unnamed struct), of an explicit register ("c4", "s1"; kNone: none).
    std::uint32_t typeAt = kNone;
    std::uint32_t registerAt = kNone;
    UINT elements = 0;
    // Function: '(' and ')' of its parameter list.
    std::uint32_t open = 0;
    std::uint32_t close = 0;
    Kind kind = Verbatim;
    // Variable: its type and shape, `row_major` / `column_major`.
    std::uint8_t cls = D3DXPC_SCALAR;
    std::uint8_t type = D3DXPT_VOID;
    std::uint8_t rows = 1;
    std::uint8_t columns = 1;
    Majority majority = NoMajority;
    // Verbatim: "static " written before the tokens, ";" after them.
    bool staticBefore = false;
    bool semicolonAfter = false;

    char const * majorityText() const {
        return majority == RowMajor ? "row_major" : majority == ColumnMajor ? "column_major" : "";
    }
};

struct Model {
    // In blocks: a large effect's list grows without copying.
    std::deque<std::shared_ptr<Parameter>> parameters;
    // Positions in parameters by name. An effect pool may put its own
    // parameter of the same name in a position; the index stays right.
    NameIndex parameterNames;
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
