// ID3DXEffect over a parsed effect file: handles, parameter values,
// techniques, and passes that set their states on the device and name the
// parameter values for the frame log.
#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/effect_failures.h"
#include "d3dx9/effect/effect_parser.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

const IID IID_ID3DXEffect = {0x5d3d9a01u, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x0a, 0x00, 0x01}};
const IID IID_ID3DXEffectPool = {0x5d3d9a02u, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x0a, 0x00, 0x02}};

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

template <typename T>
D3DXHANDLE handleOf(T const * object) {
    return static_cast<D3DXHANDLE>(static_cast<void const *>(object));
}

template <typename T>
T * objectOf(D3DXHANDLE handle) {
    return static_cast<T *>(const_cast<void *>(static_cast<void const *>(handle)));
}

bool sameNoCase(std::string const & a, std::string const & b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

DWORD floatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

DWORD dwordOf(double value) {
    if (std::isnan(value)) return 0;
    value = std::max(-2147483648.0, std::min(4294967295.0, value));
    return value < 0 ? static_cast<DWORD>(static_cast<INT>(value)) : static_cast<DWORD>(value);
}

DWORD storeInt(D3DXPARAMETER_TYPE type, INT value) {
    if (type == D3DXPT_FLOAT) return floatBits(static_cast<float>(value));
    if (type == D3DXPT_BOOL) return value ? TRUE : FALSE;
    return static_cast<DWORD>(value);
}

INT loadInt(D3DXPARAMETER_TYPE type, DWORD stored) {
    if (type == D3DXPT_FLOAT) {
        float f = loadFloat(type, stored);
        if (std::isnan(f)) return 0;
        return static_cast<INT>(std::max(-2147483648.0f, std::min(2147483520.0f, f)));
    }
    if (type == D3DXPT_BOOL) return stored ? TRUE : FALSE;
    return static_cast<INT>(stored);
}

// The one leaf a scalar, vector or matrix call works on: the parameter
// itself, or the first element of an array.
Parameter * numericLeaf(Parameter * p) {
    if (!p) return nullptr;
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
    if (!p->elements) return false;
    for (auto & child : p->children) {
        if (!child->isLeaf() || !child->isNumeric()) return false;
        out.push_back(child.get());
    }
    return true;
}

void writeMatrix(Parameter & leaf, D3DXMATRIX const & m, bool transpose) {
    for (UINT r = 0; r < leaf.rows && r < 4; ++r)
        for (UINT c = 0; c < leaf.columns && c < 4; ++c)
            leaf.numbers[r * leaf.columns + c] = storeFloat(leaf.type, transpose ? m.m[c][r] : m.m[r][c]);
}

void readMatrix(Parameter const & leaf, D3DXMATRIX & m, bool transpose) {
    std::memset(&m, 0, sizeof(m));
    for (UINT r = 0; r < leaf.rows && r < 4; ++r)
        for (UINT c = 0; c < leaf.columns && c < 4; ++c)
            (transpose ? m.m[c][r] : m.m[r][c]) = loadFloat(leaf.type, leaf.numbers[r * leaf.columns + c]);
}

void writeVector(Parameter & leaf, D3DXVECTOR4 const & vector) {
    float const v[4] = {vector.x, vector.y, vector.z, vector.w};
    for (size_t i = 0; i < leaf.numbers.size() && i < 4; ++i) leaf.numbers[i] = storeFloat(leaf.type, v[i]);
}

D3DXVECTOR4 readVector(Parameter const & leaf) {
    float v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < leaf.numbers.size() && i < 4; ++i) v[i] = loadFloat(leaf.type, leaf.numbers[i]);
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
        if (!leaf->isNumeric()) return D3DERR_INVALIDCALL;
        for (DWORD & n : leaf->numbers) {
            if (i >= count) return D3D_OK;
            visit(*leaf, n, i++);
        }
    }
    return D3D_OK;
}

// The bytes of a value as GetValue gives them: 32-bit numbers, object pointers.
void serialize(Parameter & p, std::vector<BYTE> & out) {
    std::vector<Parameter *> leaves;
    p.collectLeaves(leaves);
    for (Parameter * leaf : leaves) {
        if (leaf->isNumeric()) {
            size_t at = out.size();
            out.resize(at + leaf->numbers.size() * 4);
            if (!leaf->numbers.empty()) std::memcpy(out.data() + at, leaf->numbers.data(), leaf->numbers.size() * 4);
        } else {
            void const * pointer = leaf->isTexture() ? static_cast<void const *>(leaf->texture)
                                   : leaf->type == D3DXPT_STRING ? static_cast<void const *>(leaf->string.c_str())
                                                                 : nullptr;
            size_t at = out.size();
            out.resize(at + sizeof(pointer));
            std::memcpy(out.data() + at, &pointer, sizeof(pointer));
        }
    }
}

// The effect whose pass names the values that draws record.
Effect const *& snapshotOwner() {
    static Effect const * owner = nullptr;
    return owner;
}

}  // namespace

// ---------------------------------------------------------------- pool

HRESULT EffectPool::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_ID3DXEffectPool) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<ID3DXEffectPool *>(this);
    return S_OK;
}

ULONG EffectPool::AddRef() { return ++refs_; }

ULONG EffectPool::Release() {
    ULONG remaining = --refs_;
    if (remaining == 0) delete this;
    return remaining;
}

std::shared_ptr<Parameter> EffectPool::share(std::shared_ptr<Parameter> const & p) {
    auto found = shared_.find(p->name);
    if (found == shared_.end()) {
        shared_[p->name] = p;
        return p;
    }
    return found->second->sameLayout(*p) ? found->second : nullptr;
}

EffectPool * poolOf(ID3DXEffectPool * pool) { return dynamic_cast<EffectPool *>(pool); }

// ---------------------------------------------------------------- effect

Effect::Effect(IDirect3DDevice9 * device, Model model, EffectPool * pool)
    : device_(device), pool_(pool), model_(std::move(model)) {
    device_->AddRef();
    if (pool_) pool_->AddRef();
    for (auto & p : model_.parameters) registerHandles(*p);
    for (auto & t : model_.techniques) {
        handles_[t.get()] = Kind::Technique;
        for (auto & a : t->annotations) registerHandles(*a);
        for (auto & pass : t->passes) {
            handles_[pass.get()] = Kind::Pass;
            for (auto & a : pass->annotations) registerHandles(*a);
        }
    }
    current_ = model_.techniques.empty() ? nullptr : model_.techniques[0].get();
}

Effect::~Effect() {
    withdrawSnapshot();
    for (auto & saved : saved_)
        if (saved.second.object) saved.second.object->Release();
    model_ = Model();
    if (pool_) pool_->Release();
    device_->Release();
}

void Effect::registerHandles(Parameter & p) {
    handles_[&p] = Kind::Parameter;
    for (auto & child : p.children) registerHandles(*child);
    for (auto & a : p.annotations) registerHandles(*a);
}

HRESULT Effect::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_ID3DXEffect) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<ID3DXEffect *>(this);
    return S_OK;
}

ULONG Effect::AddRef() { return ++refs_; }

ULONG Effect::Release() {
    ULONG remaining = --refs_;
    if (remaining == 0) delete this;
    return remaining;
}

// ---------------------------------------------------------------- handles

Parameter * Effect::topLevel(std::string const & name) {
    for (auto & p : model_.parameters)
        if (p->name == name) return p.get();
    return nullptr;
}

// "name", "s.member", "array[2]", "s.array[1].member".
Parameter * Effect::parameterByPath(std::string const & path) {
    Parameter * current = nullptr;
    size_t i = 0;
    for (;;) {
        size_t end = path.find_first_of(".[", i);
        std::string name = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (!current) {
            current = topLevel(name);
        } else {
            Parameter * member = nullptr;
            if (current->cls == D3DXPC_STRUCT && !current->elements)
                for (auto & child : current->children)
                    if (child->name == name) member = child.get();
            current = member;
        }
        if (!current) return nullptr;
        i = end;
        while (i != std::string::npos && path[i] == '[') {
            size_t close = path.find(']', i);
            if (close == std::string::npos || close == i + 1) return nullptr;
            std::string digits = path.substr(i + 1, close - i - 1);
            if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                digits.size() > 9)
                return nullptr;
            size_t index = static_cast<size_t>(std::atol(digits.c_str()));
            if (!current->elements || index >= current->children.size()) return nullptr;
            current = current->children[index].get();
            i = close + 1 < path.size() ? close + 1 : std::string::npos;
        }
        if (i == std::string::npos) return current;
        if (path[i] != '.') return nullptr;
        ++i;
    }
}

Parameter * Effect::parameter(D3DXHANDLE handle) {
    if (!handle) return nullptr;
    auto found = handles_.find(handle);
    if (found != handles_.end()) return found->second == Kind::Parameter ? objectOf<Parameter>(handle) : nullptr;
    return parameterByPath(handle);
}

Technique * Effect::technique(D3DXHANDLE handle) {
    if (!handle) return nullptr;
    auto found = handles_.find(handle);
    if (found != handles_.end()) return found->second == Kind::Technique ? objectOf<Technique>(handle) : nullptr;
    for (auto & t : model_.techniques)
        if (t->name == handle) return t.get();
    return nullptr;
}

Pass * Effect::findPass(D3DXHANDLE handle) {
    if (!handle) return nullptr;
    auto found = handles_.find(handle);
    if (found != handles_.end()) return found->second == Kind::Pass ? objectOf<Pass>(handle) : nullptr;
    if (current_)
        for (auto & pass : current_->passes)
            if (pass->name == handle) return pass.get();
    return nullptr;
}

std::vector<std::unique_ptr<Parameter>> * Effect::annotationsOf(D3DXHANDLE object) {
    if (!object) return nullptr;
    auto found = handles_.find(object);
    if (found != handles_.end()) {
        switch (found->second) {
        case Kind::Parameter: return &objectOf<Parameter>(object)->annotations;
        case Kind::Technique: return &objectOf<Technique>(object)->annotations;
        case Kind::Pass: return &objectOf<Pass>(object)->annotations;
        }
    }
    if (Parameter * p = parameterByPath(object)) return &p->annotations;
    if (Technique * t = technique(object)) return &t->annotations;
    return nullptr;
}

HRESULT Effect::GetDesc(D3DXEFFECT_DESC * desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Creator = nullptr;
    desc->Parameters = static_cast<UINT>(model_.parameters.size());
    desc->Techniques = static_cast<UINT>(model_.techniques.size());
    desc->Functions = model_.functions;
    return D3D_OK;
}

HRESULT Effect::GetParameterDesc(D3DXHANDLE handle, D3DXPARAMETER_DESC * desc) {
    Parameter * p = parameter(handle);
    if (!p || !desc) return D3DERR_INVALIDCALL;
    desc->Name = p->name.empty() ? nullptr : p->name.c_str();
    desc->Semantic = p->semantic.empty() ? nullptr : p->semantic.c_str();
    desc->Class = p->cls;
    desc->Type = p->type;
    desc->Rows = p->rows;
    desc->Columns = p->columns;
    desc->Elements = p->elements;
    desc->Annotations = static_cast<UINT>(p->annotations.size());
    desc->StructMembers = (p->cls == D3DXPC_STRUCT && !p->elements) ? static_cast<UINT>(p->children.size()) : 0;
    desc->Flags = p->flags;
    desc->Bytes = p->byteSize();
    return D3D_OK;
}

HRESULT Effect::GetTechniqueDesc(D3DXHANDLE handle, D3DXTECHNIQUE_DESC * desc) {
    Technique * t = technique(handle);
    if (!t || !desc) return D3DERR_INVALIDCALL;
    desc->Name = t->name.empty() ? nullptr : t->name.c_str();
    desc->Passes = static_cast<UINT>(t->passes.size());
    desc->Annotations = static_cast<UINT>(t->annotations.size());
    return D3D_OK;
}

HRESULT Effect::GetPassDesc(D3DXHANDLE handle, D3DXPASS_DESC * desc) {
    Pass * pass = findPass(handle);
    if (!pass || !desc) return D3DERR_INVALIDCALL;
    desc->Name = pass->name.empty() ? nullptr : pass->name.c_str();
    desc->Annotations = static_cast<UINT>(pass->annotations.size());
    desc->pVertexShaderFunction = pass->vertexShaderTokens[0] ? pass->vertexShaderTokens : nullptr;
    desc->pPixelShaderFunction = pass->pixelShaderTokens[0] ? pass->pixelShaderTokens : nullptr;
    return D3D_OK;
}

D3DXHANDLE Effect::GetParameter(D3DXHANDLE parent, UINT index) {
    if (!parent) return index < model_.parameters.size() ? handleOf(model_.parameters[index].get()) : nullptr;
    Parameter * p = parameter(parent);
    if (!p || index >= p->children.size()) return nullptr;
    return handleOf(p->children[index].get());
}

D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) {
    if (!name) return nullptr;
    if (!parent) return handleOf(parameterByPath(name));
    Parameter * p = parameter(parent);
    if (!p || p->cls != D3DXPC_STRUCT || p->elements) return nullptr;
    for (auto & child : p->children)
        if (child->name == name) return handleOf(child.get());
    return nullptr;
}

D3DXHANDLE Effect::GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) {
    if (!semantic) return nullptr;
    if (!parent) {
        for (auto & p : model_.parameters)
            if (sameNoCase(p->semantic, semantic)) return handleOf(p.get());
        return nullptr;
    }
    Parameter * p = parameter(parent);
    if (!p || p->cls != D3DXPC_STRUCT || p->elements) return nullptr;
    for (auto & child : p->children)
        if (sameNoCase(child->semantic, semantic)) return handleOf(child.get());
    return nullptr;
}

D3DXHANDLE Effect::GetAnnotation(D3DXHANDLE object, UINT index) {
    auto * list = annotationsOf(object);
    return (list && index < list->size()) ? handleOf((*list)[index].get()) : nullptr;
}

D3DXHANDLE Effect::GetAnnotationByName(D3DXHANDLE object, LPCSTR name) {
    auto * list = annotationsOf(object);
    if (!list || !name) return nullptr;
    for (auto & a : *list)
        if (a->name == name) return handleOf(a.get());
    return nullptr;
}

D3DXHANDLE Effect::GetTechnique(UINT index) {
    return index < model_.techniques.size() ? handleOf(model_.techniques[index].get()) : nullptr;
}

D3DXHANDLE Effect::GetTechniqueByName(LPCSTR name) {
    if (!name) return nullptr;
    for (auto & t : model_.techniques)
        if (t->name == name) return handleOf(t.get());
    return nullptr;
}

D3DXHANDLE Effect::GetPass(D3DXHANDLE handle, UINT index) {
    Technique * t = technique(handle);
    return (t && index < t->passes.size()) ? handleOf(t->passes[index].get()) : nullptr;
}

D3DXHANDLE Effect::GetPassByName(D3DXHANDLE handle, LPCSTR name) {
    Technique * t = technique(handle);
    if (!t || !name) return nullptr;
    for (auto & pass : t->passes)
        if (pass->name == name) return handleOf(pass.get());
    return nullptr;
}

// ---------------------------------------------------------------- values

HRESULT Effect::SetValue(D3DXHANDLE handle, LPCVOID data, UINT bytes) {
    Parameter * p = parameter(handle);
    if (!p || !data) return D3DERR_INVALIDCALL;
    std::vector<Parameter *> leaves;
    p->collectLeaves(leaves);
    BYTE const * in = static_cast<BYTE const *>(data);
    size_t left = bytes;
    for (Parameter * leaf : leaves) {
        if (leaf->isNumeric()) {
            size_t count = std::min(leaf->numbers.size(), left / 4);
            if (count) std::memcpy(leaf->numbers.data(), in, count * 4);
            in += count * 4;
            left -= count * 4;
            if (count < leaf->numbers.size()) break;
            continue;
        }
        if (left < sizeof(void *)) break;
        void * pointer = nullptr;
        std::memcpy(&pointer, in, sizeof(pointer));
        if (leaf->isTexture()) leaf->setTexture(static_cast<IDirect3DBaseTexture9 *>(pointer));
        else if (leaf->type == D3DXPT_STRING) leaf->string = pointer ? static_cast<char const *>(pointer) : "";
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
    if (bytes < value.size()) return D3DERR_INVALIDCALL;
    if (!value.empty()) std::memcpy(data, value.data(), value.size());
    return D3D_OK;
}

HRESULT Effect::SetBool(D3DXHANDLE handle, BOOL value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf) return D3DERR_INVALIDCALL;
    leaf->numbers[0] = storeInt(leaf->type, value ? TRUE : FALSE);
    return D3D_OK;
}

HRESULT Effect::GetBool(D3DXHANDLE handle, BOOL * value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !value) return D3DERR_INVALIDCALL;
    *value = loadFloat(leaf->type, leaf->numbers[0]) != 0.0f ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Effect::SetInt(D3DXHANDLE handle, INT value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf) return D3DERR_INVALIDCALL;
    leaf->numbers[0] = storeInt(leaf->type, value);
    return D3D_OK;
}

HRESULT Effect::GetInt(D3DXHANDLE handle, INT * value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !value) return D3DERR_INVALIDCALL;
    *value = loadInt(leaf->type, leaf->numbers[0]);
    return D3D_OK;
}

HRESULT Effect::SetFloat(D3DXHANDLE handle, FLOAT value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf) return D3DERR_INVALIDCALL;
    leaf->numbers[0] = storeFloat(leaf->type, value);
    return D3D_OK;
}

HRESULT Effect::GetFloat(D3DXHANDLE handle, FLOAT * value) {
    Parameter * leaf = numericLeaf(parameter(handle));
    if (!leaf || !value) return D3DERR_INVALIDCALL;
    *value = loadFloat(leaf->type, leaf->numbers[0]);
    return D3D_OK;
}

HRESULT Effect::SetFloatArray(D3DXHANDLE handle, const FLOAT * values, UINT count) {
    Parameter * p = parameter(handle);
    if (!p || (!values && count)) return D3DERR_INVALIDCALL;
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
    if (!p || !p->isLeaf() || p->type != D3DXPT_STRING || !string) return D3DERR_INVALIDCALL;
    p->string = string;
    return D3D_OK;
}

HRESULT Effect::GetString(D3DXHANDLE handle, LPCSTR * string) {
    Parameter * p = parameter(handle);
    if (!p || !p->isLeaf() || p->type != D3DXPT_STRING || !string) return D3DERR_INVALIDCALL;
    *string = p->string.c_str();
    return D3D_OK;
}

HRESULT Effect::SetTexture(D3DXHANDLE handle, LPDIRECT3DBASETEXTURE9 texture) {
    Parameter * p = parameter(handle);
    if (!p || !p->isLeaf() || !p->isTexture()) return D3DERR_INVALIDCALL;
    p->setTexture(texture);
    return D3D_OK;
}

HRESULT Effect::GetTexture(D3DXHANDLE handle, LPDIRECT3DBASETEXTURE9 * texture) {
    Parameter * p = parameter(handle);
    if (!p || !p->isLeaf() || !p->isTexture() || !texture) return D3DERR_INVALIDCALL;
    *texture = p->texture;
    if (p->texture) p->texture->AddRef();
    return D3D_OK;
}

// ---------------------------------------------------------------- techniques

HRESULT Effect::GetPool(LPD3DXEFFECTPOOL * pool) {
    if (!pool) return D3DERR_INVALIDCALL;
    *pool = pool_;
    if (pool_) pool_->AddRef();
    return D3D_OK;
}

HRESULT Effect::SetTechnique(D3DXHANDLE handle) {
    Technique * t = technique(handle);
    if (!t || begun_) return D3DERR_INVALIDCALL;
    current_ = t;
    return D3D_OK;
}

D3DXHANDLE Effect::GetCurrentTechnique() { return handleOf(current_); }

bool Effect::valid(Technique const & t) {
    for (auto const & pass : t.passes) {
        for (Assignment const & a : pass->assignments) {
            StateInfo state;
            if (!describeState(a.state, a.index, state)) continue;
            if (state.kind != StateKind::VertexShader && state.kind != StateKind::PixelShader) continue;
            std::string profile = a.profile;
            if (!a.parameter.empty())
                if (Parameter * p = parameterByPath(a.parameter)) profile = p->shaderProfile;
            if (!profile.empty() && !profileSupported(device_, profile)) return false;
        }
    }
    return true;
}

HRESULT Effect::ValidateTechnique(D3DXHANDLE handle) {
    Technique * t = technique(handle);
    if (!t) return D3DERR_INVALIDCALL;
    return valid(*t) ? D3D_OK : E_FAIL;
}

HRESULT Effect::FindNextValidTechnique(D3DXHANDLE handle, D3DXHANDLE * next) {
    if (!next) return D3DERR_INVALIDCALL;
    *next = nullptr;
    size_t start = 0;
    if (handle) {
        Technique * t = technique(handle);
        if (!t) return D3DERR_INVALIDCALL;
        while (model_.techniques[start].get() != t) ++start;
        ++start;
    }
    for (size_t i = start; i < model_.techniques.size(); ++i) {
        if (valid(*model_.techniques[i])) {
            *next = handleOf(model_.techniques[i].get());
            return D3D_OK;
        }
    }
    return E_FAIL;
}

// ---------------------------------------------------------------- passes

bool Effect::resolve(Assignment const & a, StateInfo const & state, DWORD & value) {
    if (!a.parameter.empty()) {
        Parameter * p = parameterByPath(a.parameter);
        if (p && a.element >= 0)
            p = (p->elements && static_cast<size_t>(a.element) < p->children.size()) ? p->children[a.element].get()
                                                                                      : nullptr;
        if (!p || !p->isLeaf() || !p->isNumeric()) return false;
        if (state.isFloat) value = floatBits(loadFloat(p->type, p->numbers[0]));
        else value = static_cast<DWORD>(loadInt(p->type, p->numbers[0]));
        return true;
    }
    if (a.hasNumber) {
        value = state.isFloat ? floatBits(static_cast<float>(a.number)) : dwordOf(a.number);
        return true;
    }
    return stateValueFromNames(state, a.names, value);
}

void Effect::apply(Assignment const & a, bool onlyParameterValues) {
    if (onlyParameterValues && a.parameter.empty()) return;
    StateInfo state;
    if (!describeState(a.state, a.index, state)) return;
    DWORD value = 0;
    Parameter * p = a.parameter.empty() ? nullptr : parameterByPath(a.parameter);
    switch (state.kind) {
    case StateKind::Render:
        if (resolve(a, state, value)) device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state.type), value);
        break;
    case StateKind::TextureStage:
        if (resolve(a, state, value))
            device_->SetTextureStageState(a.index, static_cast<D3DTEXTURESTAGESTATETYPE>(state.type), value);
        break;
    case StateKind::Sampler:
        if (resolve(a, state, value))
            device_->SetSamplerState(a.index, static_cast<D3DSAMPLERSTATETYPE>(state.type), value);
        break;
    case StateKind::Texture:
        if (a.isNull) device_->SetTexture(a.index, nullptr);
        else if (p && p->isLeaf() && p->isTexture()) device_->SetTexture(a.index, p->texture);
        break;
    case StateKind::SamplerObject:
        if (!p || !p->isLeaf() || !p->isSampler()) break;
        for (Assignment const & s : p->samplerStates) {
            StateInfo inner;
            if (!describeState(s.state, 0, inner)) continue;
            Parameter * t = s.parameter.empty() ? nullptr : parameterByPath(s.parameter);
            if (inner.kind == StateKind::Texture) {
                if (s.isNull) device_->SetTexture(a.index, nullptr);
                else if (t && t->isLeaf() && t->isTexture()) device_->SetTexture(a.index, t->texture);
            } else if (inner.kind == StateKind::Sampler && resolve(s, inner, value)) {
                device_->SetSamplerState(a.index, static_cast<D3DSAMPLERSTATETYPE>(inner.type), value);
            }
        }
        break;
    case StateKind::Transform:
        if (p && p->isLeaf() && p->isNumeric()) {
            D3DXMATRIX m;
            readMatrix(*p, m, false);
            for (UINT i = 0; i < 4; ++i)
                if (i >= p->rows || i >= p->columns) m.m[i][i] = 1.0f;
            device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state.type), &m);
        }
        break;
    case StateKind::VertexShader:
        if (a.isNull) device_->SetVertexShader(nullptr);
        break;
    case StateKind::PixelShader:
        if (a.isNull) device_->SetPixelShader(nullptr);
        break;
    }
}

void Effect::collectKeys(Assignment const & a, DWORD flags, std::vector<StateKey> & keys) {
    StateInfo state;
    if (!describeState(a.state, a.index, state)) return;
    bool samplers = !(flags & D3DXFX_DONOTSAVESAMPLERSTATE);
    bool shaders = !(flags & D3DXFX_DONOTSAVESHADERSTATE);
    switch (state.kind) {
    case StateKind::Render: keys.push_back({state.kind, 0, state.type}); break;
    case StateKind::TextureStage: keys.push_back({state.kind, a.index, state.type}); break;
    case StateKind::Sampler:
        if (samplers) keys.push_back({state.kind, a.index, state.type});
        break;
    case StateKind::Texture:
        if (samplers) keys.push_back({state.kind, a.index, 0});
        break;
    case StateKind::SamplerObject: {
        Parameter * p = a.parameter.empty() ? nullptr : parameterByPath(a.parameter);
        if (!samplers || !p || !p->isLeaf() || !p->isSampler()) break;
        for (Assignment const & s : p->samplerStates) {
            StateInfo inner;
            if (!describeState(s.state, 0, inner)) continue;
            if (inner.kind == StateKind::Texture) keys.push_back({StateKind::Texture, a.index, 0});
            if (inner.kind == StateKind::Sampler) keys.push_back({StateKind::Sampler, a.index, inner.type});
        }
        break;
    }
    case StateKind::Transform: keys.push_back({state.kind, 0, state.type}); break;
    case StateKind::VertexShader:
    case StateKind::PixelShader:
        if (shaders && a.isNull) keys.push_back({state.kind, 0, 0});
        break;
    }
}

void Effect::saveStates(DWORD flags) {
    std::vector<StateKey> keys;
    for (auto const & pass : current_->passes)
        for (Assignment const & a : pass->assignments) collectKeys(a, flags, keys);
    for (StateKey const & key : keys) {
        if (saved_.count(key)) continue;
        SavedState saved;
        HRESULT hr = E_FAIL;
        switch (key.kind) {
        case StateKind::Render:
            hr = device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(key.type), &saved.value);
            break;
        case StateKind::TextureStage:
            hr = device_->GetTextureStageState(key.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(key.type),
                                               &saved.value);
            break;
        case StateKind::Sampler:
            hr = device_->GetSamplerState(key.stage, static_cast<D3DSAMPLERSTATETYPE>(key.type), &saved.value);
            break;
        case StateKind::Texture: {
            IDirect3DBaseTexture9 * texture = nullptr;
            hr = device_->GetTexture(key.stage, &texture);
            saved.object = texture;
            break;
        }
        case StateKind::Transform:
            hr = device_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(key.type), &saved.matrix);
            break;
        case StateKind::VertexShader: {
            IDirect3DVertexShader9 * shader = nullptr;
            hr = device_->GetVertexShader(&shader);
            saved.object = shader;
            break;
        }
        case StateKind::PixelShader: {
            IDirect3DPixelShader9 * shader = nullptr;
            hr = device_->GetPixelShader(&shader);
            saved.object = shader;
            break;
        }
        case StateKind::SamplerObject: break;
        }
        if (SUCCEEDED(hr)) saved_[key] = saved;
        else if (saved.object) saved.object->Release();
    }
}

void Effect::restoreStates() {
    for (auto & entry : saved_) {
        StateKey const & key = entry.first;
        SavedState & saved = entry.second;
        switch (key.kind) {
        case StateKind::Render:
            device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(key.type), saved.value);
            break;
        case StateKind::TextureStage:
            device_->SetTextureStageState(key.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(key.type), saved.value);
            break;
        case StateKind::Sampler:
            device_->SetSamplerState(key.stage, static_cast<D3DSAMPLERSTATETYPE>(key.type), saved.value);
            break;
        case StateKind::Texture:
            device_->SetTexture(key.stage, static_cast<IDirect3DBaseTexture9 *>(saved.object));
            break;
        case StateKind::Transform:
            device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(key.type), &saved.matrix);
            break;
        case StateKind::VertexShader:
            device_->SetVertexShader(static_cast<IDirect3DVertexShader9 *>(saved.object));
            break;
        case StateKind::PixelShader:
            device_->SetPixelShader(static_cast<IDirect3DPixelShader9 *>(saved.object));
            break;
        case StateKind::SamplerObject: break;
        }
        if (saved.object) saved.object->Release();
    }
    saved_.clear();
}

void Effect::publishSnapshot() {
    if (!d3d9::logging()) {
        withdrawSnapshot();
        return;
    }
    auto snapshot = std::make_shared<testing::d3d9::EffectSnapshot>();
    snapshot->effect = static_cast<ID3DXEffect const *>(this);
    snapshot->technique = current_->name;
    snapshot->pass = pass_;
    for (auto const & p : model_.parameters) {
        if (p->isShader() || p->isSampler()) continue;
        testing::d3d9::EffectParameterValue value;
        value.name = p->name;
        value.semantic = p->semantic;
        serialize(*p, value.bytes);
        snapshot->parameters.push_back(std::move(value));
    }
    std::shared_ptr<testing::d3d9::EffectSnapshot const> frozen = snapshot;
    d3d9::setEffectSnapshotSource([frozen] { return frozen; });
    snapshotOwner() = this;
}

void Effect::withdrawSnapshot() {
    if (snapshotOwner() != this) return;
    d3d9::setEffectSnapshotSource(nullptr);
    snapshotOwner() = nullptr;
}

HRESULT Effect::Begin(UINT * passes, DWORD flags) {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::Begin);
    if (FAILED(scripted)) return scripted;
    if (!current_ || begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    if (!(flags & D3DXFX_DONOTSAVESTATE)) saveStates(flags);
    if (passes) *passes = static_cast<UINT>(current_->passes.size());
    return D3D_OK;
}

HRESULT Effect::BeginPass(UINT pass) {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::BeginPass);
    if (FAILED(scripted)) return scripted;
    if (!begun_ || passOpen_ || pass >= current_->passes.size()) return D3DERR_INVALIDCALL;
    passOpen_ = true;
    pass_ = pass;
    for (Assignment const & a : current_->passes[pass]->assignments) apply(a, false);
    publishSnapshot();
    return D3D_OK;
}

HRESULT Effect::CommitChanges() {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::CommitChanges);
    if (FAILED(scripted)) return scripted;
    if (!passOpen_) return D3DERR_INVALIDCALL;
    // States that take a parameter's value follow it.
    for (Assignment const & a : current_->passes[pass_]->assignments) apply(a, true);
    publishSnapshot();
    return D3D_OK;
}

HRESULT Effect::EndPass() {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::EndPass);
    if (FAILED(scripted)) return scripted;
    if (!passOpen_) return D3DERR_INVALIDCALL;
    passOpen_ = false;
    withdrawSnapshot();
    return D3D_OK;
}

HRESULT Effect::End() {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::End);
    if (FAILED(scripted)) return scripted;
    if (!begun_) return D3DERR_INVALIDCALL;
    if (passOpen_) {
        passOpen_ = false;
        withdrawSnapshot();
    }
    restoreStates();
    begun_ = false;
    return D3D_OK;
}

HRESULT Effect::GetDevice(LPDIRECT3DDEVICE9 * device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

// The effect keeps nothing in the default pool.
HRESULT Effect::OnLostDevice() { return D3D_OK; }
HRESULT Effect::OnResetDevice() { return D3D_OK; }

std::vector<testing::d3dx9::StateAssignment> Effect::describe(std::vector<Assignment> const & assignments) {
    std::vector<testing::d3dx9::StateAssignment> out;
    for (Assignment const & a : assignments) {
        testing::d3dx9::StateAssignment s;
        s.state = a.state;
        s.index = a.index;
        s.value = a.text;
        s.parameter = a.parameter;
        s.profile = a.profile;
        s.entry = a.entry;
        StateInfo state;
        DWORD value = 0;
        if (describeState(a.state, a.index, state)) {
            switch (state.kind) {
            case StateKind::Render:
            case StateKind::TextureStage:
            case StateKind::Sampler: s.applied = resolve(a, state, value); break;
            case StateKind::Texture: s.applied = a.isNull || !a.parameter.empty(); break;
            case StateKind::SamplerObject:
            case StateKind::Transform: s.applied = !a.parameter.empty(); break;
            case StateKind::VertexShader:
            case StateKind::PixelShader: s.applied = a.isNull; break;
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
