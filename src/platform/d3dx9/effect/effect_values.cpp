// The effect's parameter values: setting and reading them as numbers,
// vectors, matrices, strings and textures.
#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/effect_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace d3dx9 {
namespace effect {

// Copies the float's bytes into a DWORD rather than converting the value, so the result is the
// float's bit pattern; for example, 1.0f gives 0x3F800000.
DWORD floatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Turns one stored 32-bit number into an INT according to the leaf's type. A float is truncated
// toward zero, so 3.7 gives 3 and -3.7 gives -3. A bool gives TRUE for any nonzero word. Any other
// type has its bits taken as they are.
INT loadInt(D3DXPARAMETER_TYPE type, DWORD stored) {
    if (type == D3DXPT_FLOAT) {
        float f = loadFloat(type, stored);
        if (std::isnan(f)) return 0;
        // 2147483520 is the largest float below 2^31. Clamping first keeps the cast in range,
        // because converting a float outside INT's range is undefined. NaN is already handled
        // above and gives 0.
        return static_cast<INT>(std::max(-2147483648.0f, std::min(2147483520.0f, f)));
    }
    if (type == D3DXPT_BOOL) return stored ? TRUE : FALSE;
    return static_cast<INT>(stored);
}

// Leaf numbers are row-major with a stride of `columns`, so for a 3x4 leaf the cell (2,1) is
// number 2*4+1 = 9. The memset leaves every cell outside the leaf's shape at 0, including the
// whole fourth row of a 3x4 leaf, so the result is not padded with identity values.
void readMatrix(Parameter const & leaf, D3DXMATRIX & m, bool transpose) {
    std::memset(&m, 0, sizeof(m));
    for (UINT r = 0; r < leaf.rows && r < 4; ++r)
        for (UINT c = 0; c < leaf.columns && c < 4; ++c)
            (transpose ? m.m[c][r] : m.m[r][c]) = loadFloat(leaf.type, leaf.numbers()[r * leaf.columns + c]);
}

// Appends to `out` without clearing it, one entry per leaf in collectLeaves order. A numeric leaf
// gives its raw 32-bit words. Any other leaf gives one pointer-sized entry: the texture pointer,
// the string's characters, or null. For example, a float3 followed by a texture takes 12 + 8 bytes
// on a 64-bit build.
void serialize(Parameter & p, std::vector<BYTE> & out) {
    std::vector<Parameter *> leaves;
    p.collectLeaves(leaves);
    for (Parameter * leaf : leaves) {
        if (leaf->isNumeric()) {
            size_t at = out.size();
            out.resize(at + leaf->numbers().size() * 4);
            // The empty check keeps memcpy from being given the data() of an empty vector.
            if (!leaf->numbers().empty()) std::memcpy(out.data() + at, leaf->numbers().data(), leaf->numbers().size() * 4);
        } else {
            void const * pointer = leaf->isTexture() ? static_cast<void const *>(leaf->texture())
                                   : leaf->type == D3DXPT_STRING ? static_cast<void const *>(leaf->string().c_str())
                                                                 : nullptr;
            size_t at = out.size();
            // Non-numeric leaves take sizeof(void *) bytes here, so the layout depends on the
            // build's pointer width. SetValue reads the same widths back.
            out.resize(at + sizeof(pointer));
            std::memcpy(out.data() + at, &pointer, sizeof(pointer));
        }
    }
}

namespace {

// Mirrors loadInt. For a float leaf the INT is converted to float, so magnitudes above 2^24 lose
// precision: 16777217 is stored as 16777216.
DWORD storeInt(D3DXPARAMETER_TYPE type, INT value) {
    if (type == D3DXPT_FLOAT) return floatBits(static_cast<float>(value));
    if (type == D3DXPT_BOOL) return value ? TRUE : FALSE;
    return static_cast<DWORD>(value);
}

// The one leaf a scalar, vector or matrix call works on: the parameter
// itself, or the first element of an array.
Parameter * numericLeaf(Parameter * p) {
    if (!p) return nullptr;
    // An array resolves to its first element. A struct, or an array whose first element is not a
    // numeric leaf, fails at the check below.
    if (p->elements && !p->children.empty()) p = p->children[0].get();
    return (p->isLeaf() && p->isNumeric()) ? p : nullptr;
}

// Array elements that are numeric leaves (a leaf counts as one element).
bool numericElements(Parameter * p, std::vector<Parameter *> & out) {
    if (!p) return false;
    if (p->isLeaf()) {
        if (!p->isNumeric()) return false;
        out.push_back(p);
        return true;
    }
    // A non-leaf that is not an array, such as a struct, is rejected. A false return may leave
    // some children already pushed into `out`, but callers use the list only on success.
    if (!p->elements) return false;
    for (auto & child : p->children) {
        if (!child->isLeaf() || !child->isNumeric()) return false;
        out.push_back(child.get());
    }
    return true;
}

// Only cells inside both the leaf's shape and 4x4 are written; all other numbers of the leaf are
// left as they were.
void writeMatrix(Parameter & leaf, D3DXMATRIX const & m, bool transpose) {
    for (UINT r = 0; r < leaf.rows && r < 4; ++r)
        for (UINT c = 0; c < leaf.columns && c < 4; ++c)
            leaf.numbers()[r * leaf.columns + c] = storeFloat(leaf.type, transpose ? m.m[c][r] : m.m[r][c]);
}

void writeVector(Parameter & leaf, D3DXVECTOR4 const & vector) {
    // Copies at most min(size, 4) numbers. A float2 leaf takes only x and y, and a 4x4 leaf gets
    // only its first row.
    float const v[4] = {vector.x, vector.y, vector.z, vector.w};
    for (size_t i = 0; i < leaf.numbers().size() && i < 4; ++i) leaf.numbers()[i] = storeFloat(leaf.type, v[i]);
}

D3DXVECTOR4 readVector(Parameter const & leaf) {
    float v[4] = {0, 0, 0, 0};
    // Components the leaf lacks read as 0, so a float2 holding (1,2) gives (1,2,0,0).
    for (size_t i = 0; i < leaf.numbers().size() && i < 4; ++i) v[i] = loadFloat(leaf.type, leaf.numbers()[i]);
    return D3DXVECTOR4(v[0], v[1], v[2], v[3]);
}

// Walks the first `count` numbers of a parameter's leaves in order, calling
// visit(leaf, number, position); a leaf that is not numeric fails the call.
template <typename Visit>
HRESULT visitNumbers(Parameter * p, UINT count, Visit visit) {
    std::vector<Parameter *> leaves;
    p->collectLeaves(leaves);
    UINT i = 0;
    for (Parameter * leaf : leaves) {
        // A texture or string leaf stops the walk with an error, but numbers in earlier leaves
        // have already been visited, and for a set call they are already written.
        if (!leaf->isNumeric()) return D3DERR_INVALIDCALL;
        for (DWORD & n : leaf->numbers()) {
            // Stopping at `count` lets a call cover only a prefix. If the parameter holds fewer
            // than `count` numbers, the call still succeeds and the caller's remaining values are
            // not touched.
            if (i >= count) return D3D_OK;
            visit(*leaf, n, i++);
        }
    }
    return D3D_OK;
}

}  // namespace

// ---------------------------------------------------------------- values

HRESULT Effect::SetValue(D3DXHANDLE handle, LPCVOID data, UINT bytes) {
    // Copies raw bytes into the leaves in order, using the same layout serialize produces. A short
    // buffer is not an error: copying just stops and the call returns D3D_OK.
    Parameter * p = parameter(handle);
    if (!p || !data) return D3DERR_INVALIDCALL;
    std::vector<Parameter *> leaves;
    p->collectLeaves(leaves);
    BYTE const * in = static_cast<BYTE const *>(data);
    size_t left = bytes;
    for (Parameter * leaf : leaves) {
        if (leaf->isNumeric()) {
            size_t count = std::min(leaf->numbers().size(), left / 4);
            if (count) std::memcpy(leaf->numbers().data(), in, count * 4);
            in += count * 4;
            left -= count * 4;
            // A leaf filled only in part ends the copy. For example, 10 bytes into a float4 copies
            // two numbers (10/4 = 2), leaves the rest unchanged and skips every later leaf.
            if (count < leaf->numbers().size()) break;
            continue;
        }
        // A pointer is read only when the full pointer width remains.
        if (left < sizeof(void *)) break;
        void * pointer = nullptr;
        std::memcpy(&pointer, in, sizeof(pointer));
        if (leaf->isTexture()) leaf->setTexture(static_cast<IDirect3DBaseTexture9 *>(pointer));
        else if (leaf->type == D3DXPT_STRING) leaf->details().string = pointer ? static_cast<char const *>(pointer) : "";
        in += sizeof(pointer);
        left -= sizeof(pointer);
    }
    return D3D_OK;
}

HRESULT Effect::GetValue(D3DXHANDLE handle, LPVOID data, UINT bytes) {
    Parameter * p = parameter(handle);
    if (!p || !data) return D3DERR_INVALIDCALL;
    std::vector<BYTE> value;
    serialize(*p, value);
    // The whole value is built first, so a buffer that is too small fails without writing
    // anything.
    if (bytes < value.size()) return D3DERR_INVALIDCALL;
    if (!value.empty()) std::memcpy(data, value.data(), value.size());
    return D3D_OK;
}

HRESULT Effect::SetBool(D3DXHANDLE handle, BOOL value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf) return D3DERR_INVALIDCALL;
    // The BOOL is normalized to TRUE/FALSE, then storeInt stores it in the leaf's own type, so a
    // float leaf receives 1.0f or 0.0f.
    leaf->numbers()[0] = storeInt(leaf->type, value ? TRUE : FALSE);
    return D3D_OK;
}

HRESULT Effect::GetBool(D3DXHANDLE handle, BOOL * value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !value) return D3DERR_INVALIDCALL;
    *value = loadFloat(leaf->type, leaf->numbers()[0]) != 0.0f ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Effect::SetInt(D3DXHANDLE handle, INT value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf) return D3DERR_INVALIDCALL;
    leaf->numbers()[0] = storeInt(leaf->type, value);
    return D3D_OK;
}

HRESULT Effect::GetInt(D3DXHANDLE handle, INT * value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !value) return D3DERR_INVALIDCALL;
    *value = loadInt(leaf->type, leaf->numbers()[0]);
    return D3D_OK;
}

HRESULT Effect::SetFloat(D3DXHANDLE handle, FLOAT value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf) return D3DERR_INVALIDCALL;
    leaf->numbers()[0] = storeFloat(leaf->type, value);
    return D3D_OK;
}

HRESULT Effect::GetFloat(D3DXHANDLE handle, FLOAT * value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !value) return D3DERR_INVALIDCALL;
    *value = loadFloat(leaf->type, leaf->numbers()[0]);
    return D3D_OK;
}

HRESULT Effect::SetFloatArray(D3DXHANDLE handle, const FLOAT * values, UINT count) {
    Parameter * p = parameter(handle);
    // A null array is accepted only with a zero count.
    if (!p || (!values && count)) return D3DERR_INVALIDCALL;
    // The values run across leaf boundaries in order, so one call can fill several array elements
    // or struct members.
    return visitNumbers(p, count,
                        [values](Parameter & leaf, DWORD & n, UINT i) { n = storeFloat(leaf.type, values[i]); });
}

HRESULT Effect::GetFloatArray(D3DXHANDLE handle, FLOAT * values, UINT count) {
    Parameter * p = parameter(handle);
    if (!p || (!values && count)) return D3DERR_INVALIDCALL;
    return visitNumbers(p, count,
                        [values](Parameter & leaf, DWORD & n, UINT i) { values[i] = loadFloat(leaf.type, n); });
}

HRESULT Effect::SetVector(D3DXHANDLE handle, const D3DXVECTOR4 * vector) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !vector) return D3DERR_INVALIDCALL;
    writeVector(*leaf, *vector);
    return D3D_OK;
}

HRESULT Effect::GetVector(D3DXHANDLE handle, D3DXVECTOR4 * vector) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !vector) return D3DERR_INVALIDCALL;
    *vector = readVector(*leaf);
    return D3D_OK;
}

HRESULT Effect::SetVectorArray(D3DXHANDLE handle, const D3DXVECTOR4 * vectors, UINT count) {
    std::vector<Parameter *> elements;
    // A plain leaf counts as one element, so `count` may be at most 1 for it.
    if (!numericElements(parameter(handle), elements) || count > elements.size() || (!vectors && count))
        return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < count; ++e) writeVector(*elements[e], vectors[e]);
    return D3D_OK;
}

HRESULT Effect::GetVectorArray(D3DXHANDLE handle, D3DXVECTOR4 * vectors, UINT count) {
    std::vector<Parameter *> elements;
    if (!numericElements(parameter(handle), elements) || count > elements.size() || (!vectors && count))
        return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < count; ++e) vectors[e] = readVector(*elements[e]);
    return D3D_OK;
}

// On an array this writes only the first element; SetMatrixArray writes the others.
HRESULT Effect::SetMatrix(D3DXHANDLE handle, const D3DXMATRIX * matrix) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !matrix) return D3DERR_INVALIDCALL;
    writeMatrix(*leaf, *matrix, false);
    return D3D_OK;
}

HRESULT Effect::GetMatrix(D3DXHANDLE handle, D3DXMATRIX * matrix) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !matrix) return D3DERR_INVALIDCALL;
    readMatrix(*leaf, *matrix, false);
    return D3D_OK;
}

HRESULT Effect::SetMatrixArray(D3DXHANDLE handle, const D3DXMATRIX * matrices, UINT count) {
    std::vector<Parameter *> elements;
    if (!numericElements(parameter(handle), elements) || count > elements.size() || (!matrices && count))
        return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < count; ++e) writeMatrix(*elements[e], matrices[e], false);
    return D3D_OK;
}

HRESULT Effect::GetMatrixArray(D3DXHANDLE handle, D3DXMATRIX * matrices, UINT count) {
    std::vector<Parameter *> elements;
    if (!numericElements(parameter(handle), elements) || count > elements.size() || (!matrices && count))
        return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < count; ++e) readMatrix(*elements[e], matrices[e], false);
    return D3D_OK;
}

// With transpose, leaf cell (r,c) takes m.m[c][r], so the leaf's first row receives the matrix's
// first column.
HRESULT Effect::SetMatrixTranspose(D3DXHANDLE handle, const D3DXMATRIX * matrix) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !matrix) return D3DERR_INVALIDCALL;
    writeMatrix(*leaf, *matrix, true);
    return D3D_OK;
}

HRESULT Effect::GetMatrixTranspose(D3DXHANDLE handle, D3DXMATRIX * matrix) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !matrix) return D3DERR_INVALIDCALL;
    readMatrix(*leaf, *matrix, true);
    return D3D_OK;
}

HRESULT Effect::SetString(D3DXHANDLE handle, LPCSTR string) {
    Parameter * p = parameter(handle);
    // Only a single string leaf is accepted; an array of strings fails.
    if (!p || !p->isLeaf() || p->type != D3DXPT_STRING || !string) return D3DERR_INVALIDCALL;
    p->details().string = string;
    return D3D_OK;
}

HRESULT Effect::GetString(D3DXHANDLE handle, LPCSTR * string) {
    Parameter * p = parameter(handle);
    if (!p || !p->isLeaf() || p->type != D3DXPT_STRING || !string) return D3DERR_INVALIDCALL;
    *string = p->string().c_str();
    return D3D_OK;
}

HRESULT Effect::SetTexture(D3DXHANDLE handle, LPDIRECT3DBASETEXTURE9 texture) {
    Parameter * p = parameter(handle);
    // Only a single texture leaf is accepted.
    if (!p || !p->isLeaf() || !p->isTexture()) return D3DERR_INVALIDCALL;
    p->setTexture(texture);
    return D3D_OK;
}

HRESULT Effect::GetTexture(D3DXHANDLE handle, LPDIRECT3DBASETEXTURE9 * texture) {
    Parameter * p = parameter(handle);
    if (!p || !p->isLeaf() || !p->isTexture() || !texture) return D3DERR_INVALIDCALL;
    *texture = p->texture();
    // The caller receives its own reference and must Release it. A parameter with no texture gives
    // a null pointer and still returns D3D_OK.
    if (p->texture()) p->texture()->AddRef();
    return D3D_OK;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
