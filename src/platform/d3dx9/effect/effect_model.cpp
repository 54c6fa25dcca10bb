// Parameter trees of effects.
#include "d3dx9/effect/effect_model.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace platform {
namespace d3dx9 {
namespace effect {

Parameter::~Parameter() {
    // The shape tells again whether the union holds a pointer, so it must not change after
    // makeNumbers. A 4x4 matrix (16 numbers) frees its array; a float4 keeps its numbers in place.
    if (numberCount() > kNumbersInPlace) delete[] numbersApart_;
}

ParameterDetails::~ParameterDetails() {
    // This pairs with the AddRef in setTexture.
    if (texture) texture->Release();
}

void ParameterList::reserve(size_t count) {
    // The vector is made only on the first reserve or push_back. Until then size is 0 and begin
    // and end are both null.
    if (!list_) list_ = std::make_unique<List>();
    list_->reserve(count);
}

void ParameterList::push_back(Item item) {
    if (!list_) list_ = std::make_unique<List>();
    list_->push_back(std::move(item));
}

void Parameter::makeNumbers() {
    if (numberCount() > kNumbersInPlace) {
        // The trailing () zero-fills the array, as the loop does for in-place numbers, so a new
        // 3x4 matrix reads as twelve zeros.
        numbersApart_ = new DWORD[numberCount()]();
    } else {
        for (DWORD & n : numbersInPlace_) n = 0;
    }
}

namespace {

template <typename T>
T const & none() {
    // There is one static empty value per type, returned by reference whenever details were never
    // made, so reading never allocates.
    static T const empty;
    return empty;
}

}  // namespace

std::string const & Parameter::semantic() const { return details_ ? details_->semantic : none<std::string>(); }

std::vector<std::unique_ptr<Parameter>> const & Parameter::annotations() const {
    return details_ ? details_->annotations : none<std::vector<std::unique_ptr<Parameter>>>();
}

std::string const & Parameter::string() const { return details_ ? details_->string : none<std::string>(); }

IDirect3DBaseTexture9 * Parameter::texture() const { return details_ ? details_->texture : nullptr; }

std::vector<Assignment> const & Parameter::samplerStates() const {
    return details_ ? details_->samplerStates : none<std::vector<Assignment>>();
}

std::string const & Parameter::shaderProfile() const {
    return details_ ? details_->shaderProfile : none<std::string>();
}

std::string const & Parameter::shaderEntry() const { return details_ ? details_->shaderEntry : none<std::string>(); }

std::vector<std::string> const & Parameter::shaderArguments() const {
    return details_ ? details_->shaderArguments : none<std::vector<std::string>>();
}

ParameterDetails & Parameter::details() {
    // Only this accessor creates details; the const getters above never do.
    if (!details_) details_ = std::make_unique<ParameterDetails>();
    return *details_;
}

UINT Parameter::byteSize() const {
    if (!isLeaf()) {
        UINT total = 0;
        // A node's size is the sum of its leaves. With 8-byte pointers, a struct of a float3 and a
        // texture gives 12 + 8 = 20 bytes.
        for (auto const & child : children) total += child->byteSize();
        return total;
    }
    if (isNumeric()) return componentCount() * 4;
    return static_cast<UINT>(sizeof(void *));
}

void Parameter::setTexture(IDirect3DBaseTexture9 * value) {
    // Clearing the texture of a parameter that has no details does nothing and allocates nothing.
    if (!value && !details_) return;
    IDirect3DBaseTexture9 *& texture = details().texture;
    // The new texture is AddRef'd before the old one is released, so setting the same texture
    // again cannot drop its last reference.
    if (value) value->AddRef();
    if (texture) texture->Release();
    texture = value;
}

void Parameter::collectLeaves(std::vector<Parameter *> & out) {
    if (isLeaf()) {
        out.push_back(this);
        return;
    }
    for (auto & child : children) child->collectLeaves(out);
}

bool Parameter::sameLayout(Parameter const & other) const {
    if (cls != other.cls || type != other.type || rows != other.rows || columns != other.columns ||
        elements != other.elements || children.size() != other.children.size())
        return false;
    for (size_t i = 0; i < children.size(); ++i) {
        // Members are compared in order by name and then recursively by layout. The nodes' own
        // names are not compared.
        if (children[i]->name != other.children[i]->name) return false;
        if (!children[i]->sameLayout(*other.children[i])) return false;
    }
    return true;
}

std::uint32_t NameIndex::hashOf(std::string_view name) {
    // The hash is cut to 32 bits to fit a slot.
    return static_cast<std::uint32_t>(std::hash<std::string_view>()(name));
}

void NameIndex::grow() {
    // The table doubles, starting at 16 slots. Old slots are placed again by their stored hash
    // with linear probing; the mask works because the size stays a power of two.
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2, Slot{0, 0});
    old.swap(slots_);
    size_t const mask = slots_.size() - 1;
    for (Slot const & s : old) {
        if (!s.position) continue;
        size_t i = s.hash & mask;
        while (slots_[i].position) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

namespace {

// An integer as HLSL holds it: 32 bits, wrapping.
std::int32_t wrapped(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int32_t integerOf(double v) {
    // Doubles past 64 bits: their low 32 bits are zero in any case.
    if (std::isnan(v) || v <= -9.2e18 || v >= 9.2e18) return 0;
    return wrapped(static_cast<std::int64_t>(v));
}

}  // namespace

bool combineValues(char op, Value a, Value b, Value & out) {
    bool const bitwise = op == '<' || op == '>' || op == '&' || op == '|' || op == '^';
    // The bitwise operators force integers even on floats, so 2.5 & 3 gives 2. Sums and products
    // are taken in 64 bits and then wrapped: 65536 * 65536 gives 0.
    if (bitwise || (a.integer && b.integer)) {
        std::int64_t const x = integerOf(a.number), y = integerOf(b.number);
        std::int64_t r = 0;
        switch (op) {
        case '+': r = x + y; break;
        case '-': r = x - y; break;
        case '*': r = x * y; break;
        case '/':
        case '%':
            if (y == 0) return false;
            // In 64 bits, -2147483648 / -1 gives 2147483648, which wraps back to -2147483648
            // without trapping.
            r = op == '/' ? x / y : x % y;
            break;
        // The shift count keeps only its low 5 bits, so 1 << 33 gives 2. '>' shifts the signed
        // 32-bit value, so the sign is kept.
        case '<': r = static_cast<std::int64_t>(static_cast<std::uint32_t>(x) << (y & 31)); break;
        case '>': r = static_cast<std::int32_t>(x) >> (y & 31); break;
        case '&': r = x & y; break;
        case '|': r = x | y; break;
        default: r = x ^ y; break;
        }
        out = Value{static_cast<double>(wrapped(r)), true};
        return true;
    }
    double const x = a.number, y = b.number;
    double r = 0.0;
    switch (op) {
    case '+': r = x + y; break;
    case '-': r = x - y; break;
    case '*': r = x * y; break;
    default:
        if (y == 0.0) return false;
        // A float remainder keeps the sign of x: 7.5 % 2 gives 1.5, and -7.5 % 2 gives -1.5.
        r = op == '/' ? x / y : std::fmod(x, y);
        break;
    }
    out = Value{r, false};
    return true;
}

Value negated(Value v) {
    if (!v.integer) return Value{-v.number, false};
    // Negation wraps, so -(-2147483648) stays -2147483648.
    return Value{static_cast<double>(wrapped(-static_cast<std::int64_t>(integerOf(v.number)))), true};
}

// The result is always an integer, even from a float: ~2.9 becomes ~2, which is -3.
Value complemented(Value v) { return Value{static_cast<double>(~integerOf(v.number)), true}; }

DWORD storeFloat(D3DXPARAMETER_TYPE type, float value) {
    DWORD stored = 0;
    if (type == D3DXPT_FLOAT) {
        std::memcpy(&stored, &value, sizeof(stored));
    } else if (type == D3DXPT_BOOL) {
        stored = value != 0.0f ? TRUE : FALSE;
    } else {
        // Out-of-range and NaN values clamp rather than overflow the conversion.
        double v = std::isnan(value) ? 0.0 : static_cast<double>(value);
        // Values are clamped to the INT range and then truncated: 3e9 stores 2147483647, and -1.5
        // stores -1.
        v = v < -2147483648.0 ? -2147483648.0 : (v > 2147483647.0 ? 2147483647.0 : v);
        INT i = static_cast<INT>(v);
        std::memcpy(&stored, &i, sizeof(stored));
    }
    return stored;
}

float loadFloat(D3DXPARAMETER_TYPE type, DWORD stored) {
    if (type == D3DXPT_FLOAT) {
        float value;
        std::memcpy(&value, &stored, sizeof(value));
        return value;
    }
    // Any nonzero stored BOOL reads back as 1.0.
    if (type == D3DXPT_BOOL) return stored ? 1.0f : 0.0f;
    INT i;
    std::memcpy(&i, &stored, sizeof(i));
    return static_cast<float>(i);
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
